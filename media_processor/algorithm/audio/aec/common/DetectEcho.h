#pragma once
// Echo delay detector: follows how the energy of five low bands (around 400, 800, 1200,
// 1600 and 2000 Hz) rises and falls on the microphone and on the far end, and reports the
// frame lag at which the two sides' fluctuations stay strongly correlated. Works on the
// 960-bin spectra of FrequencyTransform.h, one call per 20 ms frame.
//
// Each owner (one per echo canceller) keeps its own state and calls from one thread.
#include <cstdint>

struct DetectEchoState {
  float micFast[5], micSlow[5];
  float farFast[5], farSlow[5];
  float micFluctPower[5], farFluctPower[5];
  float micFluctRing[5][16];
  float micNormRing[5][16];
  float xcorr[5][16];
  float confirmedLag;  // the lag reported as stable
  float candidateLag;  // mean lag of the previous qualifying frame
  int32_t stableCount;
  int32_t ringIndex;  // write slot of the rings, counting down
  float farDelay[3][5];  // far band energies of the last three frames
};

// Clears the tracking; candidateLag, stableCount and farDelay keep what they hold (zero
// in a value-initialised state).
void DetectEcho_Init(DetectEchoState* state);
// sumPairs 0: only farA and micA are read; otherwise each side is A + B bin by bin.
// outDelay is the confirmed lag minus 3 frames.
void DetectEcho(const float* farA, const float* farB, const float* micA, const float* micB,
                uint32_t* outDetected, float* outDelay, int32_t sumPairs, DetectEchoState* state);
