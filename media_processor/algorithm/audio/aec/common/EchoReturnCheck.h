#pragma once
// Watches the echo return at low frequencies (bins 12..39) and asks for a new echo-delay
// search when a loud far end is heard and poorly cancelled, as after a change of the
// echo path. One state per echo canceller, its frame pipeline's thread only.
#include <cstdint>

struct EchoReturnState {
  float outputLevel;  // smoothed energy of the processed output
  float secondLevel;  // smoothed, weighted energy of the second spectrum
  float lastExcess;   // the output's excess over the noise, last frame
  float lastSecond;
};

// Every value 0.1.
void EchoReturnCheck_Init(EchoReturnState* state);
// spectra[0]: the processed output spectrum, spectra[1]: the second spectrum (960
// interleaved bins each). erlAverage follows the echo-return loss of qualifying frames;
// countdown is set to 150 (frames of delay search) when one qualifies. delayHint: a
// negative value keeps the last second level, a positive one the last output excess.
// Returns the new hold: 10 (then counting down) while the loss stays near its average.
int32_t EchoReturnCheck(const float* const* spectra, const float* noisePsd, float* erlAverage, int32_t farTalk,
                        int32_t* countdown, int32_t previous, float delayHint, EchoReturnState* state);
