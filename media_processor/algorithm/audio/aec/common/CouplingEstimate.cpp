/*
 * Tracks, per region and microphone, what share of the far end's power returns as echo. Each
 * update smooths far-end and echo power, then adjusts the couplings from their ratio in regions
 * where the far end is loud. Where the linear filter cancels well both couplings follow that
 * ratio; elsewhere only couplingSlow moves. Coupling_Init must run first, since envelopes,
 * trackers and couplings carry over between calls.
 */
#include "media_processor/algorithm/audio/aec/common/CouplingEstimate.h"

#include <algorithm>
#include <cmath>

#include "media_processor/algorithm/audio/aec/common/AecAssert.h"

namespace {

constexpr float kCouplingStart = 16.0f;
constexpr float kCouplingMax = 32.0f;
constexpr float kCouplingFarLoud = 10.0f;   // times the tracked far-end floor
constexpr float kCouplingGoodReturn = 6.0f;  // microphone power over residual power
constexpr int32_t kCouplingConverged = 100;

// Peaks are taken at once, falls followed at the release rate.
float CouplingEnvelope(float envelope, float value, float release) {
  // With a release of about 0.1175, an envelope of 10 meeting a value of 2 falls to about 9.06.
  return value > envelope ? value : envelope + release * (value - envelope);
}

}  // namespace

void Coupling_Init(CouplingEstimate* c) {
  AEC_ASSERT(c != NULL);
  for (int i = 0; i < ADAPTIVE_FILTER_BANDS; ++i) {
    c->farEnv[i] = 0;
    MinTracker_Init(100, 2.0614585e12f, 2.0614583f, 0.25f, &c->farTrackers[i]);
    c->hold[i] = 0;
    for (int m = 0; m < ADAPTIVE_FILTER_SLOTS; ++m) {
      c->echoEnv[m][i] = 0;
      c->coupling[m][i] = kCouplingStart;
      c->couplingSlow[m][i] = kCouplingStart;
    }
  }
  c->farSum = 0;
  c->release = float(1.0 - std::exp(-0.125));
  c->slowRelease = c->release;
  c->stepUp = std::pow(10.0f, 0.004f);
  c->minCoupling = 0.005f;
  c->converged = 0;
}

int32_t Coupling_Update(const float* bandFar, const float (*bandEcho)[ADAPTIVE_FILTER_BANDS], int32_t micCount,
                        const int32_t* mics, const float (*bandMic)[ADAPTIVE_FILTER_BANDS],
                        const float (*bandResid)[ADAPTIVE_FILTER_BANDS], CouplingEstimate* c) {
  AEC_ASSERT(c != NULL && bandFar != NULL && bandEcho != NULL && bandMic != NULL && bandResid != NULL);
  AEC_ASSERT(micCount >= 0 && micCount <= ADAPTIVE_FILTER_SLOTS && (micCount == 0 || mics != NULL));
  int32_t count = 0;
  for (int i = 0; i < ADAPTIVE_FILTER_BANDS; ++i) {
    MinTracker_Update(&c->farTrackers[i], bandFar[i]);
    c->farEnv[i] = CouplingEnvelope(c->farEnv[i], bandFar[i], c->release);
    for (int n = 0; n < micCount; ++n) {
      const int m = mics[n];
      AEC_ASSERT(m >= 0 && m < ADAPTIVE_FILTER_SLOTS);
      const float echo = i >= 3 ? 2.0f * bandEcho[m][i] : bandEcho[m][i];
      c->echoEnv[m][i] = CouplingEnvelope(c->echoEnv[m][i], echo, c->release);
    }
    // A quiet region keeps its couplings, while hold drops by one per call and reaches 0 after
    // five.
    if (!(bandFar[i] > kCouplingFarLoud * c->farTrackers[i].ShortSmooth)) {
      if (c->hold[i] > 0) c->hold[i] -= 1;
      continue;
    }
    c->hold[i] = 5;
    for (int n = 0; n < micCount; ++n) {
      const int m = mics[n];
      const float ratio = c->echoEnv[m][i] / (1e-7f + c->farEnv[i]);
      // The strict comparison sends a region with both powers 0 to the unreliable branch.
      if (bandMic[m][i] > kCouplingGoodReturn * bandResid[m][i]) {
        // The filter removes the echo well: its estimate measures the coupling.
        if (i == 1) ++c->converged;
        const float d = std::clamp(ratio, c->minCoupling, kCouplingMax);
        // A coupling of 16 with a ratio of 1 moves to 13. couplingSlow is set level with it, so a
        // later unreliable stretch drifts from the measured value.
        c->coupling[m][i] += 0.2f * (d - c->coupling[m][i]);
        c->couplingSlow[m][i] = c->coupling[m][i];
        if (i > 0) ++count;
      } else {
        // The estimate is unreliable: allow for four times as much, rising slowly.
        const float d = std::clamp(4.0f * ratio, c->minCoupling, kCouplingMax);
        // With a ratio of 1 the target is 4: a value of 1 creeps up to 1.0015, while 16 drops to
        // 14.8.
        const float rate = d > c->couplingSlow[m][i] ? 0.0005f : 0.1f;
        c->couplingSlow[m][i] += rate * (d - c->couplingSlow[m][i]);
      }
    }
  }
  c->farSum = 0;
  for (int i = 0; i < ADAPTIVE_FILTER_BANDS; ++i) c->farSum += bandFar[i];
  // converged is never lowered here, so once it passes 100 the count is returned from then on,
  // even when it is 0.
  return c->converged <= kCouplingConverged ? 2 : count;
}
