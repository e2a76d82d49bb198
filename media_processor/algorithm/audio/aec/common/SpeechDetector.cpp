/*
 * Decides per frame whether near-end speech is present, by comparing the error spectrum with the
 * estimated residual echo. SpeechDetector_Update reduces the bins to a few sums, thins out
 * isolated bins of snr, and passes the resulting flags through counters kept in the record, so
 * that decisions neither start on one frame nor stop on one. SpeechDetector_Init must come first:
 * it checks the region table and zeroes the counters.
 */
#include "media_processor/algorithm/audio/aec/common/SpeechDetector.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "media_processor/algorithm/audio/aec/common/AdaptiveFilter.h"
#include "media_processor/algorithm/audio/aec/common/AecAssert.h"

namespace {

constexpr float kLevelScale = 2.1701392e-6f;  // 1 / 460800
constexpr int kTalkCountMax = 10;
constexpr int kTalkHangover = 50;
constexpr int kSilenceLimit = 25;
constexpr int kHoldTimerLimit = 40;
constexpr int kGainHangover = 55;

// A bin of the speech mask survives only where enough of its neighbours are set.
struct MaskRange {
  // needed is counted in a window of 2 * half + 1 bins centred on the bin, such as 12 of 17 in the
  // first range. The last window reaches bin 512, so the mask must extend that far.
  int first, last, half, needed;
};
constexpr MaskRange kMaskRanges[] = {{24, 159, 8, 12}, {160, 319, 16, 16}, {320, 479, 33, 33}};

}  // namespace

// The parameter carries the table's name: the failure texts name it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
void SpeechDetector_CheckRegions(const int* ParsPartTab) {
  for (int region_index = 0; region_index < ADAPTIVE_FILTER_BANDS; ++region_index) {
    AEC_ASSERT(ParsPartTab[region_index]<=NUMBER_OF_BANDS);
    AEC_ASSERT(ParsPartTab[region_index]>0);
  }
}
#pragma GCC diagnostic pop

void SpeechDetector_Init(SpeechDetector* This) {
  AEC_ASSERT(This != NULL);
  SpeechDetector_CheckRegions(ParsPartTab);
  std::memset(This, 0, sizeof(*This));
}

void SpeechDetector_Update(float* errorPower, const float* residualEcho, const float* deemphasis,
                           const float* noiseWeight, int32_t echoState, int32_t binCount,
                           const AudioCoreTuning* tuning, SpeechDetector* This) {
  AEC_ASSERT(tuning != NULL);
  // Clears these bins in the caller's array, not in a copy.
  errorPower[0] = errorPower[1] = 0.0f;
  for (int k = binCount; k < NUMBER_OF_BANDS; ++k) errorPower[k] = 0.0f;

  float weighted = 0.0f, total = 0.0f;
  float regionSum[ADAPTIVE_FILTER_BANDS] = {};
  int start = LOW_BIN;
  for (int j = 0; j < ADAPTIVE_FILTER_BANDS; ++j) {
    const int end = std::min(ParsPartTab[j], int(binCount));
    for (int k = start; k < end; ++k) {
      weighted += deemphasis[k] * errorPower[k];
      const float s = errorPower[k] >= residualEcho[k] ? errorPower[k] : 0.0f;
      This->snr[k] = s * noiseWeight[k];
      total += This->snr[k];
      // The region sums ask for more than snr does. Power 50 over echo 10 with weight 1 counts in
      // total, but adds nothing here because it is below 80.
      const float t = errorPower[k] >= 8.0f * residualEcho[k] ? errorPower[k] : 0.0f;
      if (This->snr[k] > 40.0f) regionSum[j] += t;
    }
    start = ParsPartTab[j];
  }

  const float high = regionSum[4] + regionSum[5];
  // Rises at once and then loses three quarters of the gap per frame: 100 followed by silence
  // gives 25, then 6.25.
  This->highBandLevel = high > This->highBandLevel ? high : 0.25f * This->highBandLevel + 0.75f * high;
  const float strong = std::max(0.0f, regionSum[1] - tuning->highBandWeight * This->highBandLevel);

  // The mask is taken whole before any bin is cleared.
  uint8_t mask[NUMBER_OF_BANDS];
  for (int k = 0; k < NUMBER_OF_BANDS; ++k) mask[k] = This->snr[k] > 0.0f ? 1 : 0;
  for (const MaskRange& range : kMaskRanges) {
    int count = 0;
    for (int i = range.first - range.half; i <= range.first + range.half; ++i) count += mask[i];
    for (int k = range.first; k <= range.last; ++k) {
      // Slides the count along by adding the bin that enters and dropping the one that leaves: at
      // k = 25, bin 33 comes in and bin 16 goes out.
      if (k > range.first) count += mask[k + range.half] - mask[k - range.half - 1];
      if (count < range.needed) This->snr[k] = 0.0f;
    }
  }

  // total was summed before the mask cleared any bins, so the flags do not depend on that
  // thinning.
  This->speechFlag = total > 6.0f * float(binCount - 2);
  This->loudFlag = total > 11.0f * float(binCount - 2);
  if (echoState != 2) This->level = std::sqrt(weighted * kLevelScale);

  const float threshold = tuning->speechThreshold * (echoState == 1 ? 1.0f : 3.0f);
  This->strongRegion = strong > threshold;
  const bool talk = strong > threshold && echoState != 2;
  if (echoState == 2) This->speechFlag = This->loudFlag = 0;

  if (This->speechFlag && talk) This->talkCount = std::min(This->talkCount + 1, kTalkCountMax);
  else This->talkCount = std::max(This->talkCount - 1, 0);
  // The count gains or loses one per frame, so talk must lead by three frames before the hangover
  // starts.
  if (talk && This->talkCount >= 3) This->talkHangover = kTalkHangover;
  else This->talkHangover = std::max(This->talkHangover - 1, 0);
  This->nearEndTalk = This->speechFlag && This->talkHangover != 0;

  This->silenceCount = This->speechFlag ? 0 : This->silenceCount + 1;
  // The 26th frame in a row without speech ends all talk state at once.
  if (This->silenceCount > kSilenceLimit) This->nearEndTalk = This->talkCount = This->talkHangover = 0;

  // Once the timer has run out, this refills the hangover on every frame. Only loud input without
  // talk for more than 25 frames restarts the timer, and while that lasts the hangover can count
  // down to 0.
  if (++This->gainHoldTimer > kHoldTimerLimit) This->gainHangover = kGainHangover;
  if (talk) {
    This->gainHangover = kGainHangover;
    This->quietCount = 0;
  } else {
    This->gainHangover = std::max(This->gainHangover - 1, 0);
    if (++This->quietCount > kSilenceLimit && This->loudFlag) This->gainHoldTimer = 0;
  }
  // With the gate switched off, the hangover is held full whatever was decided above.
  if (tuning->gateSwitch == 0) This->gainHangover = kGainHangover;
}
