/*
 * Turns device time stamps into two sample rates and their quotient, the speaker rate over the
 * microphone rate. SRE_Update closes an interval on one device and blends its rate into an average
 * whose weight for new values shrinks as intervals accumulate; ClkRatioEstimator_Estimate reads
 * both averages and smooths their quotient in the same manner. A stored 0 means that nothing has
 * been measured yet. ClkRatioEstimator_Init has to run first, and no update or estimate may follow
 * ClkRatioEstimator_Free, which deletes both estimators.
 */
#include "media_processor/audio_device/ClkRatioEstimator.h"

#include "media_processor/audio_device/AecStats.h"

namespace {

// The weight of a new interval falls from 0.5 to 0.0045, so the average settles fast and then
// resists jitter. At count 5, a rate of 48000 and a measurement of 48010 give 48005.
double SreAlpha(uint64_t count) {
  if (count < 10) return 0.5;
  if (count < 20) return 0.25;
  if (count < 30) return 0.125;
  if (count < 40) return 0.075;
  if (count < 50) return 0.035;
  if (count < 100) return 0.0125;
  if (count < 300) return 0.0075;
  return 0.0045;
}

float RatioBeta(int frames) {
  if (frames < 50) return 0.5f;
  if (frames < 100) return 0.35f;
  if (frames < 200) return 0.25f;
  if (frames < 300) return 0.125f;
  if (frames < 500) return 0.075f;
  return 0.0045f;
}

}  // namespace

void SRE_Init(SRE* sre, platform::audio::Direction direction) {
  sre->count = 0;
  sre->havePrevious = 0;
  sre->rate.store(0);
  // Device times carry monotonic nanoseconds.
  sre->secondsPerTick = 1e-9;
  sre->previousStamp = {};
  sre->previousHostTime = 0;
  sre->direction = direction;
}

void SRE_Update(SRE* sre, uint32_t deviceId) {
  auto backend = platform::audio::GetAudioBackend();
  platform::audio::DeviceTime now;
  if (!backend || !backend->CurrentTime(deviceId, sre->direction, &now)) return;
  if (sre->havePrevious == 0) {
    sre->previousStamp = now;
    sre->previousHostTime = now.hostNs;
    sre->havePrevious = 1;
    return;
  }
  double elapsed = sre->secondsPerTick * static_cast<double>(now.hostNs - sre->previousHostTime);
  double advanced = now.sampleTime - sre->previousStamp.sampleTime;
  // Returning before the stamp is replaced lets short intervals add up: calls 30 ms apart are
  // measured on the fourth, at 120 ms.
  if (elapsed <= 0.1) return;
  // The first full interval only moves the stamp; the first rate comes from the second one and is
  // stored unblended.
  if (sre->count > 0) {
    double measured = advanced / elapsed;
    double rate = sre->rate.load();
    double alpha = SreAlpha(sre->count);
    sre->rate.store(rate == 0 ? measured : (1 - alpha) * rate + alpha * measured);
  }
  sre->previousStamp = now;
  sre->previousHostTime = now.hostNs;
  sre->count += 1;
}

void SRE_GetRate(SRE* sre, double* out) {
  double rate = sre->rate.load();
  if (rate != 0) *out = rate;
}

void ClkRatioEstimator_Init(ClkRatioEstimator* estimator) {
  estimator->mic = new SRE;
  SRE_Init(estimator->mic, platform::audio::Direction::Input);
  estimator->spk = new SRE;
  SRE_Init(estimator->spk, platform::audio::Direction::Output);
  estimator->nominal = 1.0f;
  estimator->frames = 0;
  estimator->ratio = 0;
  estimator->scale = 0;
}

void ClkRatioEstimator_Free(ClkRatioEstimator* estimator) {
  delete estimator->mic;
  delete estimator->spk;
  estimator->mic = nullptr;
  estimator->spk = nullptr;
}

void ClkRatioEstimator_UpdateMic(ClkRatioEstimator* estimator, uint32_t deviceId) {
  SRE_Update(estimator->mic, deviceId);
}

void ClkRatioEstimator_UpdateSpk(ClkRatioEstimator* estimator, uint32_t deviceId) {
  SRE_Update(estimator->spk, deviceId);
}

float ClkRatioEstimator_Estimate(ClkRatioEstimator* estimator, CAEC* aec) {
  estimator->frames += 1;
  double micRate = 1.0;
  double spkRate = 1.0;
  SRE_GetRate(estimator->mic, &micRate);
  SRE_GetRate(estimator->spk, &spkRate);
  float now = static_cast<float>(spkRate / micRate);
  float beta = RatioBeta(estimator->frames);
  // Seeding the unset average with the first quotient keeps the blend from having to climb up from
  // 0.
  if (estimator->ratio == 0) estimator->ratio = now;
  estimator->ratio = (1 - beta) * estimator->ratio + beta * now;
  AecStats stats{0, 1.0, 0, 0};
  AecGetStats(aec, &stats);
  float reported = static_cast<float>(stats.scale);
  if (estimator->scale == 0) estimator->scale = reported;
  estimator->scale = (1 - beta) * estimator->scale + beta * reported;
  if (estimator->frames >= 500 && estimator->ratio > 0.985f && estimator->ratio < 1.015f) {
    return estimator->ratio;
  }
  return now;
}

float ClkRatioEstimator_GetScale(ClkRatioEstimator* estimator) { return estimator->scale; }

float ClkRatioEstimator_GetRatio(ClkRatioEstimator* estimator) { return estimator->ratio; }
