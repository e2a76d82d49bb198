/*
 * Walks the bins region by region, holds each bin's echo power at its peak and turns the held
 * value into a residual estimate, while summing the raw power into one overall level.
 */
#include "media_processor/algorithm/audio/aec/common/EchoEnvelope.h"

#include <algorithm>
#include <iterator>

#include "media_processor/algorithm/audio/aec/common/AecAssert.h"

void EchoEnvelope_Init(EchoEnvelope* This) {
  AEC_ASSERT(This != NULL);
  std::fill(std::begin(This->envelope), std::end(This->envelope), 0.0f);
  std::fill(std::begin(This->estimate), std::end(This->estimate), 0.0f);
  static const float kGain[ADAPTIVE_FILTER_BANDS] = {0.1f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f};
  static const float kFloor[ADAPTIVE_FILTER_BANDS] = {1e8f, 1e8f, 1e8f, 1e8f, 1e6f, 1e6f};
  std::copy(std::begin(kGain), std::end(kGain), This->regionGain);
  std::copy(std::begin(kFloor), std::end(kFloor), This->regionFloor);
  This->echoLevel = 0.0f;
}

void EchoEnvelope_Update(const float* echoPower, const float* deemphasis, int32_t echoState, int32_t binCount,
                         EchoEnvelope* This) {
  float sum = 0.0f;
  int start = LOW_BIN;
  for (int j = 0; j < ADAPTIVE_FILTER_BANDS; ++j) {
    const float c = echoState == 2 ? 8.0f : echoState == 1 ? 0.0f : This->regionGain[j];
    // Regions past binCount become empty, and bins from binCount up keep their envelope and
    // estimate from earlier frames.
    const int end = std::min(ParsPartTab[j], int(binCount));
    for (int k = start; k < end; ++k) {
      float x = echoPower[k];
      // With 100 held, a power of 90 gives 70, not 90; the same 90 on the next frame exceeds 70
      // and is taken as it is.
      if (x <= This->envelope[k]) x = 0.7f * This->envelope[k];
      This->envelope[k] = x;
      // The floor is tested against the held value, so a residual outlasts its echo: with a floor
      // of 1e8, a peak of 2e8 passes at 1.4e8 and is dropped at 0.98e8.
      This->estimate[k] = x > This->regionFloor[j] ? c * x : 0.0f;
      sum += deemphasis[k] * echoPower[k];
    }
    start = ParsPartTab[j];
  }
  This->echoLevel = 2.0f * sum / float(NUMBER_OF_BANDS);
}
