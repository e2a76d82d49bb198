/*
 * Smooths the low-band energies of two spectra, removes the noise from the first and compares the
 * two in decibels. A loud far-end frame with a ratio under 20 dB restarts the search countdown and
 * moves the running average, against which the returned hold is then judged. The caller passes
 * each returned hold back in as the next previous value.
 */
#include "media_processor/algorithm/audio/aec/common/EchoReturnCheck.h"

#include <cmath>

#include "media_processor/algorithm/audio/aec/common/AecAssert.h"

namespace {

constexpr int kEchoReturnFirstBin = 12;
constexpr int kEchoReturnEndBin = 40;
constexpr int32_t kEchoReturnSearchFrames = 150;
constexpr float kEchoReturnTiny = 1e-12f;  // keeps the ratios finite on silence

}  // namespace

void EchoReturnCheck_Init(EchoReturnState* state) {
  AEC_ASSERT(state != NULL);
  *state = {0.1f, 0.1f, 0.1f, 0.1f};
}

int32_t EchoReturnCheck(const float* const* spectra, const float* noisePsd, float* erlAverage, int32_t farTalk,
                        int32_t* countdown, int32_t previous, float delayHint, EchoReturnState* state) {
  AEC_ASSERT(spectra != NULL && spectra[0] != NULL && spectra[1] != NULL && noisePsd != NULL);
  AEC_ASSERT(erlAverage != NULL && countdown != NULL && state != NULL);
  const float* output = spectra[0];
  const float* second = spectra[1];
  float n = 0, outputEnergy = 0, secondEnergy = 0;
  for (int k = kEchoReturnFirstBin; k < kEchoReturnEndBin; ++k) {
    n += noisePsd[k];
    outputEnergy += output[2 * k] * output[2 * k] + output[2 * k + 1] * output[2 * k + 1];
    secondEnergy += second[2 * k] * second[2 * k] + second[2 * k + 1] * second[2 * k + 1];
  }
  // A non-zero bin 0 of the second spectrum serves as a mark: it raises the weight of that energy
  // from 4 to 16 and keeps the frame from qualifying.
  const bool secondMarked = second[0] != 0.0f || second[1] != 0.0f;

  float& a0 = state->outputLevel;
  a0 = outputEnergy > a0 ? 0.5f * a0 + 0.5f * outputEnergy : 0.8f * a0 + 0.2f * outputEnergy;
  float a1 = 4.0f * secondEnergy;
  if (secondMarked) a1 *= 4.0f;
  state->secondLevel = a1 > state->secondLevel ? a1 : 0.9f * state->secondLevel + 0.1f * a1;
  a1 = state->secondLevel;

  float o = a0 - 10.0f * n;
  // The output must reach 30 times the noise to count: with n = 100, a level of 2900 leaves 1900
  // and is replaced by 0.001, while 3000 leaves 2000 and stays.
  if (o < 20.0f * n) o = 0.001f;
  // The held value is stored back below, so it stays frozen for as long as the hint remains beyond
  // its threshold.
  if (delayHint < -1.5f) a1 = state->lastSecond;
  else if (delayHint > 0.5f) o = state->lastExcess;

  const float erl = 10.0f * std::log10((o + kEchoReturnTiny) / (a1 + kEchoReturnTiny));
  const float snr = 10.0f * std::log10((o + kEchoReturnTiny) / (n + kEchoReturnTiny));
  const bool loud = 10.0f * std::log10(o + kEchoReturnTiny) > 100.0f || snr > 40.0f;
  if (loud && farTalk != 0 && erl < 20.0f && !secondMarked) {
    *countdown = kEchoReturnSearchFrames;
    // The average climbs quickly, sinks slowly when just below and a little faster when far below:
    // from 10, a loss of 12 gives 10.1, 8 gives 9.998 and 4 gives 9.94.
    float& average = *erlAverage;
    if (erl > average) average = 0.95f * average + 0.05f * erl;
    else if (erl > average - 3.0f) average = 0.999f * average + 0.001f * erl;
    else average = 0.99f * average + 0.01f * erl;
  }
  // The average already includes this frame. A fresh hold of 10 is decremented at once and
  // returned as 9.
  int32_t hold = erl > *erlAverage - 9.0f ? 10 : previous;
  if (hold > 0) --hold;
  state->lastExcess = o;
  state->lastSecond = a1;
  return hold;
}
