/*
 * Sets up and frees the state of an output limiter and turns a volume in dB into a linear gain.
 * LimiterLoss_Init derives sizes and smoothing factors from the sample rate and ends by selecting
 * 0 dB; LimiterLoss_SetVolume_dB can replace that gain later. A record needs LimiterLoss_Free
 * before a second Init, which overwrites the delay-line pointers.
 */
#include "media_processor/algorithm/audio/aec/common/LimiterLoss.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <cstdlib>

#include "media_processor/algorithm/audio/aec/common/AecAssert.h"

// Row 29 is 0 dB; from row 9 on the rows are whole decibels with gain 10^(dB/20).
const LimiterVolumeRow LimiterVolumeTable[LIMITER_VOLUME_ROWS] = {
    {-120, 0.0f}, {-50, 0.0031622776f}, {-43, 0.0070126154f}, {-37, 0.014025231f},
    {-34, 0.021037847f}, {-31, 0.028050462f}, {-28, 0.042075694f}, {-25, 0.056100924f},
    {-22, 0.084151387f}, {-20, 0.1f}, {-19, 0.112201845f}, {-18, 0.125892541f},
    {-17, 0.141253754f}, {-16, 0.158489319f}, {-15, 0.177827941f}, {-14, 0.199526231f},
    {-13, 0.223872114f}, {-12, 0.251188643f}, {-11, 0.281838293f}, {-10, 0.316227766f},
    {-9, 0.354813389f}, {-8, 0.398107171f}, {-7, 0.446683592f}, {-6, 0.501187234f},
    {-5, 0.562341325f}, {-4, 0.630957344f}, {-3, 0.707945784f}, {-2, 0.794328235f},
    {-1, 0.891250938f}, {0, 1.0f}, {1, 1.12201845f}, {2, 1.25892541f},
    {3, 1.41253754f}, {4, 1.58489319f}, {5, 1.77827941f}, {6, 1.99526231f},
    {7, 2.23872114f}, {8, 2.51188643f}, {9, 2.81838293f}, {10, 3.16227766f},
    {11, 3.54813389f}, {12, 3.98107171f}, {13, 4.46683592f}, {14, 5.01187234f},
    {15, 5.62341325f}, {16, 6.30957344f}, {17, 7.07945784f}, {18, 7.94328235f},
    {19, 8.91250938f}, {20, 10.0f}, {21, 11.2201845f},
};

void LimiterLoss_Init(int32_t rate, LimiterLoss* pThis) {
  AEC_ASSERT(pThis != NULL);
  pThis->sampleRate = rate;
  // A frame is 20 ms and the delay 4 ms: 48000 Hz gives 960 and 192 samples, 16000 Hz gives 320
  // and 64. At 44100 Hz the frame would be 882, which fails the multiple-of-8 check.
  pThis->FrameSize = rate * 960 / 48000;
  pThis->LimiterDelay = rate * 192 / 48000;
  AEC_ASSERT((pThis->FrameSize % 8) == 0);
  AEC_ASSERT((pThis->LimiterDelay % 4) == 0);
  pThis->delayLine1 = static_cast<int16_t*>(std::calloc(size_t(pThis->LimiterDelay), sizeof(int16_t)));
  pThis->delayLine2 = static_cast<int16_t*>(std::calloc(size_t(pThis->LimiterDelay), sizeof(int16_t)));
  pThis->gain1 = pThis->gain2 = 1.0f;
  // A 2 ms time constant counted in 4-sample steps: 24 steps at 48 kHz, so 1 - exp(-1/24), about
  // 0.041.
  pThis->attack = 1.0f - std::exp(-1.0f / (0.002f * float(rate) / 4.0f));
  std::fill(std::begin(pThis->state), std::end(pThis->state), 0.0f);
  pThis->holdFrames = int32_t(0.04f * float(rate) / float(pThis->FrameSize));
  // 20 ms counted in frames is one frame, so about 0.63 of the distance is covered per frame.
  pThis->release = 1.0f - std::exp(-1.0f / (0.02f * float(rate) / float(pThis->FrameSize)));
  pThis->gain3 = 1.0f;
  LimiterLoss_SetVolume_dB(0, pThis);
}

void LimiterLoss_SetVolume_dB(int32_t dB, LimiterLoss* l) {
  dB = std::clamp(dB, int32_t(-120), int32_t(21));
  // A level between two rows takes the louder one: -30 stops at -28 dB, row 6, gain 0.042. Only
  // -120 mutes; -119 already lands on the -50 dB row.
  int row = 0;
  while (row < LIMITER_VOLUME_ROWS - 1 && LimiterVolumeTable[row].dB < dB) ++row;
  l->volumeGain = LimiterVolumeTable[row].gain;
  l->volumeIndex = row;
}

void LimiterLoss_Free(LimiterLoss* l) {
  std::free(l->delayLine1);
  std::free(l->delayLine2);
  // Cleared so that a repeated call frees null, which does nothing.
  l->delayLine1 = l->delayLine2 = nullptr;
}
