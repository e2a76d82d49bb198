/*
 * Scores near-end activity from the residual, scores the microphones, and blends one microphone's
 * spectrum into another. TalkDetect and MicChoice both keep envelopes in groupEnv and a countdown
 * in active, with different meanings, so they need separate records. MicChoice starts the
 * countdown that MicCrossfade consumes, so both must get the same record, and MicCrossfade should
 * run once per frame because it does the decrement.
 */
#include "media_processor/algorithm/audio/aec/common/TalkDetect.h"

#include <algorithm>
#include <iterator>
#include <cmath>

#include "media_processor/algorithm/audio/aec/common/AdaptiveFilter.h"
#include "media_processor/algorithm/audio/aec/common/AecAssert.h"

namespace {

constexpr int kTalkGroups = 30;
constexpr int kTalkGroupBins = 8;
constexpr int kTalkFirstBin = 12;
constexpr int kChoiceGroups = 9;
constexpr int kChoiceGroupBins = 16;
constexpr int kChoiceFirstBin = 16;
constexpr int kFadeFirstGroupBin = 12;
constexpr int kFadeGroups = 58;  // of 16 bins, up to bin 939
constexpr int kFadeFrames = 35;
// Double talk is held for 6 frames (120 ms) after the residual last showed the near end:
// the tails of its syllables fall below the threshold while the far end talks, and far-end
// single talk mutes the output, so a shorter hold chops the talker's words.
constexpr int32_t kTalkHold = 6;

float GroupEnergy(const float* spectrum, int from, int count) {
  float sum = 0;
  for (int k = from; k < from + count; ++k) sum += spectrum[2 * k] * spectrum[2 * k] + spectrum[2 * k + 1] * spectrum[2 * k + 1];
  return sum;
}

float GroupSum(const float* values, int from, int count) {
  float sum = 0;
  for (int k = from; k < from + count; ++k) sum += values[k];
  return sum;
}

}  // namespace

// Thirty values are given, one per talk group; the other thirty elements are zero. TalkDetect
// scales them by groupTableWeight.
const float TalkDetect_GroupThresholds[TALK_DETECT_GROUPS] = {
    7e6f, 1.5e6f, 1.5e6f, 1e6f, 5e5f, 5e5f, 4e5f, 3e5f, 3e5f, 2e5f, 2e5f, 2e5f, 2e5f, 2e5f, 2e5f,
    2e5f, 2e5f,   2e5f,   2e5f, 2e5f, 2e5f, 2e5f, 2e5f, 2e5f, 2e5f, 2e5f, 2e5f, 2e5f, 2e5f, 2e5f};

void TalkDetect_Init(TalkDetectState* t) {
  AEC_ASSERT(t != NULL);
  std::fill(std::begin(t->groupEnv), std::end(t->groupEnv), 0.0f);
  t->attenuation = std::pow(10.0f, -0.08f);
  t->active = 0;
  t->choice = 0;
  t->threshold = 64.0f;
  t->lowMix = 0.01f;
  t->result = 0;
}

float TalkDetect(const float* residPow, const float* farPow, const float* noisePsd, const float* coupling,
                 const AudioCoreTuning* tuning, TalkDetectState* t) {
  AEC_ASSERT(t != NULL && residPow != NULL && farPow != NULL && noisePsd != NULL && coupling != NULL);
  AEC_ASSERT(tuning != NULL);
  float acc = 0;
  float lowSum = 0;
  int r = 0;
  for (int g = 0; g < kTalkGroups; ++g) {
    const int start = kTalkFirstBin + kTalkGroupBins * g;
    // Moves to the next region once the group starts at or past the current region's end, at most
    // one region per group. Beyond the last end, the index is limited so that the last coupling
    // stays in use.
    if (r < ADAPTIVE_FILTER_BANDS && start >= ParsPartTab[r]) ++r;
    float e = GroupSum(farPow, start, kTalkGroupBins);
    float x = GroupSum(residPow, start, kTalkGroupBins);
    const float n = GroupSum(noisePsd, start, kTalkGroupBins);
    // The low far end leaks into the higher groups through the loudspeaker's distortion.
    if (start == 20 || start == 28) lowSum += e;
    else if (start >= 36) e = t->lowMix * lowSum + e;
    if (tuning->switchA != 0) x -= 8.0f * n;
    else x -= TalkDetect_GroupThresholds[g] * tuning->groupTableWeight;
    // The envelope follows a rise at once and falls by 0.8 per frame, so echo that arrives after
    // the far end has dropped is still expected; ten frames later about a tenth remains. The
    // constant 10000 keeps the division defined, and the score small, when the far end is silent.
    t->groupEnv[g] = std::max(0.8f * t->groupEnv[g], e);
    acc += std::max(x, 0.0f) / (coupling[std::min(r, ADAPTIVE_FILTER_BANDS - 1)] * t->groupEnv[g] + 10000.0f);
  }
  const float limit = tuning->switchB != 0 ? t->threshold : 2.0f * t->threshold;
  // The trigger frame leaves active at 7, and the six frames after it count 6 down to 1, so the
  // flag drops in the seventh. A new trigger starts the hold again.
  if (acc > limit) t->active = kTalkHold + 2;  // counted down in this frame already
  if (t->active > 0) --t->active;
  t->result = acc;
  return acc;
}

// Each microphone's power above 20 times its noise is divided by four times the held power of the
// best one, over bins 16 to 159. The best microphone itself can reach at most 9 / 4 = 2.25,
// whereas one with twice its power in all nine groups comes to about 4.5. On a tie the lower index
// wins. A score of 2 or less leaves the choice and a running countdown as they are.
float MicChoice(const float* const* spectra, int32_t best, const NoisePSDState* noiseRecords, int32_t micCount,
                TalkDetectState* t) {
  AEC_ASSERT(t != NULL && spectra != NULL && noiseRecords != NULL);
  AEC_ASSERT(micCount >= 1 && micCount <= ADAPTIVE_FILTER_SLOTS && best >= 0 && best < micCount);
  float score[ADAPTIVE_FILTER_SLOTS] = {0, 0, 0};
  for (int g = 0; g < kChoiceGroups; ++g) {
    const int start = kChoiceFirstBin + kChoiceGroupBins * g;
    const float eb = GroupEnergy(spectra[best], start, kChoiceGroupBins);
    t->groupEnv[g] = std::max(0.8f * t->groupEnv[g], eb);
    for (int m = 0; m < micCount; ++m) {
      const float y = GroupEnergy(spectra[m], start, kChoiceGroupBins) -
                      20.0f * GroupSum(noiseRecords[m].noise, start, kChoiceGroupBins);
      score[m] += std::max(y, 0.0f) / (1.0f + 4.0f * t->groupEnv[g]);
    }
  }
  int winner = 0;
  for (int m = 1; m < micCount; ++m)
    if (score[m] > score[winner]) winner = m;
  if (score[winner] > 2.0f) {
    t->choice = winner;
    t->active = kFadeFrames;
  }
  t->result = score[winner];
  return score[winner];
}

namespace {

// |X|^2 / (1 + N) per bin below 12, then per 16-bin group up to bin 939.
void FadeWeights(const float* spectrum, const float* noise, float* low, float* groups) {
  for (int k = 0; k < kFadeFirstGroupBin; ++k) low[k] = GroupEnergy(spectrum, k, 1) / (1.0f + noise[k]);
  for (int g = 0; g < kFadeGroups; ++g) {
    const int start = kFadeFirstGroupBin + kChoiceGroupBins * g;
    groups[g] = GroupEnergy(spectrum, start, kChoiceGroupBins) / (1.0f + GroupSum(noise, start, kChoiceGroupBins));
  }
}

}  // namespace

void MicCrossfade(float* const* spectra, int32_t to, int32_t from, int32_t switchCount,
                  const NoisePSDState* noiseRecords, TalkDetectState* t) {
  AEC_ASSERT(t != NULL && spectra != NULL && noiseRecords != NULL);
  if (t->active <= 0 && switchCount <= 0) return;
  float d;
  // A running cross-fade takes precedence and replaces the caller's from with the chosen
  // microphone. Its strength stays at 1 while active counts from 35 to 20, then falls by 1/20 per
  // frame.
  if (t->active > 0) {
    from = t->choice;
    d = std::min(float(t->active) / 20.0f, 1.0f);
  } else {
    d = std::min(float(switchCount) / 30.0f, 1.0f);
  }
  AEC_ASSERT(to >= 0 && to < ADAPTIVE_FILTER_SLOTS && from >= 0 && from < ADAPTIVE_FILTER_SLOTS);
  const float e = 1.0f - d;
  float lowTo[kFadeFirstGroupBin], lowFrom[kFadeFirstGroupBin], groupsTo[kFadeGroups], groupsFrom[kFadeGroups];
  // The weights are signal-to-noise ratios taken from both spectra before the loop overwrites the
  // target.
  FadeWeights(spectra[to], noiseRecords[to].noise, lowTo, groupsTo);
  FadeWeights(spectra[from], noiseRecords[from].noise, lowFrom, groupsFrom);
  float* xTo = spectra[to];
  const float* xFrom = spectra[from];
  for (int k = 0; k < kFadeFirstGroupBin + kFadeGroups * kChoiceGroupBins; ++k) {
    const bool low = k < kFadeFirstGroupBin;
    const int g = low ? 0 : (k - kFadeFirstGroupBin) / kChoiceGroupBins;
    const float wTo = low ? lowTo[k] : groupsTo[g];
    const float wFrom = low ? lowFrom[k] : groupsFrom[g];
    const float h = 1.0f / (1.0f + wTo + wFrom);
    // With wTo = wFrom = 49.5 and d = 1, both factors are about 0.7, which keeps the power of two
    // unrelated signals. At d = 0.5 they become 0.85 and 0.35, and as d nears 0 the target passes
    // unchanged. Bins with little signal over noise in both microphones are attenuated.
    const float own = d * 1.414f * h * wTo + e;
    const float other = d * 1.414f * h * wFrom;
    // to == from mixes a microphone with itself: read both parts before writing.
    const float re = own * xTo[2 * k] + other * xFrom[2 * k];
    const float im = own * xTo[2 * k + 1] + other * xFrom[2 * k + 1];
    xTo[2 * k] = re;
    xTo[2 * k + 1] = im;
  }
  if (t->active > 0) --t->active;
}
