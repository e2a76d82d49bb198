/*
 * Turns the speech detector's per-bin measure into gains and writes each bin as a kept part plus
 * comfort noise. PostFilter_Apply first settles the profile, floor, ceiling and noise scale, then
 * walks the gain bands upwards, averaging the measure over neighbouring bins and smoothing it over
 * frames. The other two operations write noise alone and leave smoothed and strongHold as they
 * were. Each bin written takes two draws from the one seed, so the noise of a frame depends on how
 * many bins earlier calls covered.
 */
#include "media_processor/algorithm/audio/aec/common/PostFilter.h"

#include <algorithm>
#include <iterator>
#include <cmath>

#include "media_processor/algorithm/audio/aec/common/AecAssert.h"
#include "media_processor/algorithm/audio/aec/common/PostFilterTables.h"

namespace {

constexpr float kDrawScale = 1.0f / 32768.0f;
constexpr float kNoiseRatio = 0.01f;
constexpr int kNoiseFillBins = 880;

// Writes re, im of one bin: its kept part plus the next two noise draws at noiseScale.
inline void SetBin(float* spectrum, int k, float keep, float noiseScale, int16_t* seed) {
  const float n = noiseScale * kDrawScale;
  // Both draws are taken in this order even when noiseScale is 0, so switching the noise off does
  // not change the seed's sequence.
  const float r1 = PostFilter_NextNoise(seed);
  const float r2 = PostFilter_NextNoise(seed);
  spectrum[2 * k] = keep * spectrum[2 * k] + n * r1;
  spectrum[2 * k + 1] = keep * spectrum[2 * k + 1] + n * r2;
}

// One bin of noise alone.
inline void NoiseBin(float* spectrum, int k, float noiseScale, int16_t* seed) {
  const float n = noiseScale * kDrawScale;
  const float r1 = PostFilter_NextNoise(seed);
  const float r2 = PostFilter_NextNoise(seed);
  spectrum[2 * k] = n * r1;
  spectrum[2 * k + 1] = n * r2;
}

float NoiseScale(uint8_t strongSuppression, int32_t reducedNoise) {
  if (strongSuppression) return reducedNoise ? 0.1f : 1.0f;
  return reducedNoise ? 0.35f : 1.0f;
}

}  // namespace

// A linear congruential step modulo 65536. The product stays near 1.03e9 at most (32768 x 31321),
// within 32 bits. From seed 17666 the first draw is 11805, about 0.36 once scaled.
int16_t PostFilter_NextNoise(int16_t* seed) {
  *seed = static_cast<int16_t>(static_cast<uint16_t>(int32_t(*seed) * 31321 + 15467));
  return *seed;
}

void PostFilter_Init(PostFilter* This) {
  AEC_ASSERT(This != NULL);
  std::fill(std::begin(This->smoothed), std::end(This->smoothed), 0.0f);
  This->strongHold = 0;
  // About 0.426: the share of the gap closed per frame while the measure falls.
  This->release = 1.0f - std::exp(-0.5555555f);
  This->noiseRatio = kNoiseRatio;
  This->noiseSeed = POST_FILTER_NOISE_SEED;
  This->reducedNoise = 1;
  This->stageSwitch = 1;
  This->levelControl = 1;
}

void PostFilter_Apply(float* spectrum, const SpeechDetector* detector, const NoiseFloorState* noiseFloor,
                      const float* weight, int32_t echoState, int32_t gainHangover, float /*spareScale*/,
                      float gainScale, int32_t binCount, PostFilter* This, uint8_t strongSuppression) {
  // Floor C, ceiling E and the profile.
  if (detector->speechFlag != 0) This->strongHold = 5;
  const GainProfileRow* profile = HardGainProfile;
  float floor = 0.35f;
  if (This->strongHold > 0) {
    --This->strongHold;
    profile = SoftGainProfile;
    floor = 0.5f;
  }
  float ceiling = 1.0f;
  // Hangover values 0 to 4 override the soft profile and cap the gain, from 0 up to 0.8.
  if (gainHangover >= 0 && gainHangover < 5) {
    static const float kCeilings[5] = {0.0f, 0.41f, 0.51f, 0.64f, 0.8f};
    profile = HardGainProfile;
    floor = 0.35f;
    ceiling = kCeilings[gainHangover];
  }
  // Order matters: strong suppression replaces the floor chosen here, and the full-floors value
  // replaces both.
  if (This->reducedNoise == 0) floor = 1.0f;
  float noiseScale = NoiseScale(strongSuppression, This->reducedNoise);
  if (strongSuppression) floor = profile == HardGainProfile ? 0.1f : 0.25f;
  if (gainHangover == POST_FILTER_FULL_FLOORS) floor = noiseScale = 1.0f;
  // Scaled after the overrides, so gainScale acts on the noise as it does on the kept signal.
  noiseScale *= gainScale;

  This->noiseRatio = kNoiseRatio;
  float fill = 1.0f / std::sqrt(1.0f - kNoiseRatio * kNoiseRatio);
  if (This->comfortNoise == 0) fill = 0.0f;
  // Bins with speech get noise only at gainHangover 0, where the ceiling of 0 mutes the smoothed
  // bins.
  const float speechNoise = gainHangover == 0 ? 0.8f * fill : 0.0f;

  // Finds the band that holds the last bin: 320 bins give band 3, 960 give band 4.
  int lastBand = 0;
  while (lastBand < GAIN_BANDS - 1 && GainBandEdges[lastBand] < binCount) ++lastBand;
  spectrum[0] = spectrum[1] = spectrum[2] = spectrum[3] = 0.0f;

  const float* snr = detector->snr;
  const float* noiseAmp = noiseFloor->threshold;
  // A bin whose measure is zero keeps none of its signal and gets the full fill; echoState 2
  // treats every bin that way.
  auto bin = [&](int k, float gain) {
    const bool speech = snr[k] != 0.0f;
    const float w = echoState == 2 ? 0.0f : speech ? gainScale * gain : 0.0f;
    const float v = echoState == 2 ? fill : speech ? speechNoise : fill;
    SetBin(spectrum, k, weight[k] * w, weight[k] * v * noiseScale * noiseAmp[k], &This->noiseSeed);
  };

  int start = LOW_BIN;
  int smoothedEnd = binCount;
  for (int i = 0; i <= lastBand; ++i) {
    const int half = profile[i].window / 2;
    // Stopping half a window early keeps snr[k + half - 1] inside the array: with a window of 64
    // over 960 bins, the last smoothed bin is 927.
    const int bandEnd = i < GAIN_BANDS - 1 ? GainBandEdges[i] : NUMBER_OF_BANDS - half;
    const int end = std::min(bandEnd, int(binCount));
    // The window covers k - half to k + half - 1. It is summed afresh at each band start, as the
    // width can change there, then slid one bin at a time.
    float sum = 0.0f;
    if (half > 0)
      for (int m = start - half; m < start + half; ++m) sum += snr[m];
    for (int k = start; k < end; ++k) {
      if (half > 0 && k > start) sum += snr[k + half - 1] - snr[k - half - 1];
      const float a = half > 0 ? sum / float(profile[i].window) : snr[k];
      float& s = This->smoothed[k];
      // Rises at once and falls gradually: from 21 with a = 0 the next value is about 12.05.
      s = a > s ? a : s + This->release * (a - s);
      bin(k, std::min(profile[i].slope * s + floor, ceiling));
    }
    // Reached only when binCount exceeds 320; otherwise the bands have covered every bin and the
    // loop after them is empty.
    if (i == GAIN_BANDS - 1) smoothedEnd = end;
    start = GainBandEdges[i];
  }
  // The top bins, beyond the reach of the widest window, take the floor.
  for (int k = smoothedEnd; k < binCount; ++k) bin(k, floor);
}

void PostFilter_ComfortNoise(float* spectrum, const NoiseFloorState* noiseFloor, const float* weight,
                             int32_t binCount, PostFilter* This, uint8_t strongSuppression, float scale) {
  const float c = NoiseScale(strongSuppression, This->reducedNoise) * scale;
  This->noiseRatio = kNoiseRatio;
  spectrum[0] = spectrum[1] = spectrum[2] = spectrum[3] = 0.0f;
  for (int k = LOW_BIN; k < binCount; ++k)
    NoiseBin(spectrum, k, weight[k] * c * noiseFloor->threshold[k], &This->noiseSeed);
  std::fill(spectrum + 2 * binCount, spectrum + 2 * NUMBER_OF_BANDS, 0.0f);
}

void PostFilter_NoiseFill(float* spectrum, const NoiseFloorState* noiseFloor, PostFilter* This) {
  spectrum[0] = spectrum[1] = spectrum[2] = spectrum[3] = 0.0f;
  for (int k = LOW_BIN; k < kNoiseFillBins; ++k) NoiseBin(spectrum, k, noiseFloor->threshold[k], &This->noiseSeed);
  std::fill(spectrum + 2 * kNoiseFillBins, spectrum + 2 * NUMBER_OF_BANDS, 0.0f);
}
