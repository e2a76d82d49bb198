#pragma once
// Measures the clock ratio of the speaker and the microphone: one sample-rate estimator
// (SRE) per device compares how far the device clock advanced with the monotonic time
// that passed, over intervals just over 100 ms, and the estimator smooths the quotient
// of the two rates. The microphone estimator is updated on the capture queue, the
// speaker estimator on the render thread; Estimate reads both rates on the capture
// queue, so each rate is atomic. The device times come from the backend's lock-free
// time table, so the render thread's update never waits for a device query.
#include <atomic>
#include <cstdint>

#include "platform/audio/AudioBackend.h"

class CAEC;

struct SRE {
  uint64_t count;
  int havePrevious;
  std::atomic<double> rate;  // samples per second; 0 until measured
  double secondsPerTick;
  platform::audio::DeviceTime previousStamp;
  uint64_t previousHostTime;
  platform::audio::Direction direction;
};

struct ClkRatioEstimator {
  SRE* mic;
  SRE* spk;
  float nominal;
  int frames;
  float ratio;
  float scale;
};

void SRE_Init(SRE* sre, platform::audio::Direction direction = platform::audio::Direction::Output);
void SRE_Update(SRE* sre, uint32_t deviceId);
// Writes the rate once one has been measured; before that out keeps its value.
void SRE_GetRate(SRE* sre, double* out);

void ClkRatioEstimator_Init(ClkRatioEstimator* estimator);
void ClkRatioEstimator_Free(ClkRatioEstimator* estimator);
void ClkRatioEstimator_UpdateMic(ClkRatioEstimator* estimator, uint32_t deviceId);
void ClkRatioEstimator_UpdateSpk(ClkRatioEstimator* estimator, uint32_t deviceId);
// The smoothed ratio once it is settled near 1, else the raw quotient of this frame.
float ClkRatioEstimator_Estimate(ClkRatioEstimator* estimator, CAEC* aec);
float ClkRatioEstimator_GetScale(ClkRatioEstimator* estimator);
float ClkRatioEstimator_GetRatio(ClkRatioEstimator* estimator);
