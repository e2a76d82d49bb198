/*
 * Smooths each microphone's power above its noise, bin by bin, and turns the winners of the bins
 * into votes. The smoothed powers and the current choice carry over between calls, so Init must
 * run first and one result favours itself in the next.
 */
#include "media_processor/algorithm/audio/aec/common/BestMicSelector.h"

#include <cmath>
#include <cstring>

#include "media_processor/algorithm/audio/aec/common/AecAssert.h"

namespace {

constexpr int kSteps = 40;
constexpr int kFirstBin = 40;
constexpr int kMajority = 20;
constexpr float kNoiseMargin = 32.0f;

}  // namespace

void BestMicSelector_Init(BestMicSelector* selector) {
  AEC_ASSERT(selector != NULL);
  std::memset(selector->smoothed, 0, sizeof(selector->smoothed));
  selector->attack = 1.0f - std::exp(-0.28571427f);
  selector->release = std::pow(10.0f, -0.12f);
  selector->current = 0;
  selector->micCount = 2;
  selector->bias = 1.5f;
}

int32_t BestMicSelector_Select(const float* const* spectra, const NoisePSDState* noiseRecords,
                               BestMicSelector* selector) {
  if (selector->micCount == 1) {
    selector->current = 0;
    return 0;
  }
  int votes[3] = {0, 0, 0};
  for (int s = 0; s < kSteps; ++s) {
    const int k = kFirstBin + 2 * s;
    float best = 0.0f;
    // A bin whose smoothed powers are all zero casts no vote, so silence leaves the choice as it
    // is.
    int winner = -1;
    // The tables have room for three microphones, so micCount must not exceed 3.
    for (int m = 0; m < selector->micCount; ++m) {
      const float re = spectra[m][2 * k], im = spectra[m][2 * k + 1];
      float p = std::fmax(re * re + im * im - kNoiseMargin * noiseRecords[m].noise[k], 0.0f);
      if (m == selector->current) p *= selector->bias;
      float& smoothed = selector->smoothed[s][m];
      if (p > smoothed) smoothed += selector->attack * (p - smoothed);
      else smoothed *= selector->release;
      if (smoothed > best) {
        best = smoothed;
        winner = m;
      }
    }
    if (winner >= 0) ++votes[winner];
  }
  int leader = 0;
  for (int m = 1; m < selector->micCount; ++m)
    if (votes[m] > votes[leader]) leader = m;
  // Two microphones cannot both hold 21 of the 40 votes, so a tie never moves the choice.
  if (votes[leader] > kMajority) selector->current = leader;
  return selector->current;
}
