/*
 * Reduces each frame to one number, the peakedness of its prediction residual, and answers from
 * the mean of recent ones. ResidualCrest_Detect drives the rest: it decimates the frame, feeds the
 * autocorrelation to LevinsonDurbin and filters the same low-rate samples with the resulting
 * coefficients. The state carries filter histories, past crests and a silence countdown from call
 * to call, so it must be initialised first and given frames in order.
 */
#include "media_processor/algorithm/audio/aec/common/ResidualCrest.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "media_processor/algorithm/audio/aec/common/DetectorTables.h"

namespace {

constexpr int kCrestTaps = 205;
constexpr int kCrestAverage = 8;
constexpr int kCrestHistory = 50;
constexpr double kCrestThreshold = 3.7;

}  // namespace

// The zeroed crests count in the mean until real ones replace them: a first frame with crest 5
// averages only 5 / 8 = 0.625.
void ResidualCrest_Init(ResidualCrestState* state) { std::memset(state, 0, sizeof(*state)); }

void ResidualCrest_Decimate(ResidualCrestState* state, const int16_t* samples, float* lowRate) {
  float u[kCrestTaps - 1 + RESIDUAL_CREST_FRAME];
  std::memcpy(u, state->decimatorHistory, sizeof(state->decimatorHistory));
  for (int i = 0; i < RESIDUAL_CREST_FRAME; ++i) u[kCrestTaps - 1 + i] = samples[i];
  for (int m = 0; m < RESIDUAL_CREST_LOW_FRAME; ++m) {
    float y = 0.0f;
    // Output m is aligned to input sample 6 * m of this frame. For m = 0 the filter reaches back
    // to u[0], the oldest of the 204 saved samples.
    const float* newest = u + kCrestTaps - 1 + 6 * m;
    for (int k = 0; k < kCrestTaps; ++k) y += kResidualCrestDecimator[k] * newest[-k];
    lowRate[m] = y;
  }
  std::memcpy(state->decimatorHistory, u + RESIDUAL_CREST_FRAME, sizeof(state->decimatorHistory));
}

double LevinsonDurbin(const float* r, int32_t order, float* lpc, float* reflection, double* error) {
  double E = r[0];
  for (int i = 0; i <= order; ++i) lpc[i] = reflection[i] = 0.0f;
  // The test on E also covers silence: with r[0] = 0 the loop never runs, so nothing is divided by
  // zero.
  for (int i = 1; i <= order && E > 0.0; ++i) {
    double acc = 0.0;
    for (int j = 1; j < i; ++j) acc += double(lpc[j]) * r[i - j];
    const double k = (r[i] - acc) / E;
    // The update mixes lpc[j] with lpc[i - j], so it needs the values from before this pass. The
    // array's fixed size bounds the order a caller may pass.
    float previous[RESIDUAL_CREST_ORDER + 1];
    std::memcpy(previous, lpc, sizeof(float) * size_t(i));
    lpc[i] = float(k);
    reflection[i] = float(k);
    for (int j = 1; j < i; ++j) lpc[j] = float(previous[j] - k * previous[i - j]);
    E *= (1.0 - k * k);
  }
  if (error != nullptr) *error = E;
  return E;
}

int32_t ResidualCrest_Detect(ResidualCrestState* state, const int16_t* samples) {
  float y[20 + RESIDUAL_CREST_LOW_FRAME];
  std::memcpy(y, state->lowRateHistory, sizeof(state->lowRateHistory));
  float* low = y + 20;
  ResidualCrest_Decimate(state, samples, low);

  float r[RESIDUAL_CREST_ORDER + 1];
  for (int l = 0; l <= RESIDUAL_CREST_ORDER; ++l) {
    double sum = 0.0;
    for (int n = 0; n + l < RESIDUAL_CREST_LOW_FRAME; ++n) sum += double(low[n]) * low[n + l];
    r[l] = float(sum);
  }
  r[0] *= 1.001f;
  float lpc[RESIDUAL_CREST_ORDER + 1], reflection[RESIDUAL_CREST_ORDER + 1];
  LevinsonDurbin(r, RESIDUAL_CREST_ORDER, lpc, reflection, nullptr);

  double peak = 0.0, energy = 0.0;
  for (int n = 0; n < RESIDUAL_CREST_LOW_FRAME; ++n) {
    double e = low[n];
    // The coefficients are subtracted here, the opposite sign convention to LpcFromAutocorr. At n
    // = 0 this reads back to low[-18], inside the 20 samples kept from the previous frame.
    for (int k = 1; k <= RESIDUAL_CREST_ORDER; ++k) e -= double(lpc[k]) * low[n - k];
    peak = std::max(peak, e * e);
    energy += e * e;
  }
  std::memcpy(state->lowRateHistory, low + RESIDUAL_CREST_LOW_FRAME - 20, sizeof(state->lowRateHistory));

  // A silent residual has no crest factor: it counts as 0 and vetoes the answer for as
  // long as it is among the averaged frames.
  float crest = 0.0f;
  // 0.00625 is 1 / 160, making this peak over RMS: a constant magnitude gives 1, a single impulse
  // sqrt(160), about 12.6.
  if (energy > 0.0) crest = float(std::sqrt(peak) / std::sqrt(0.00625 * energy));
  else state->silentLeft = kCrestAverage;
  std::memmove(state->crestHistory, state->crestHistory + 1, sizeof(float) * (kCrestHistory - 1));
  state->crestHistory[kCrestHistory - 1] = crest;

  // Tested before the countdown, so the silent frame and the seven after it answer 0.
  const bool vetoed = state->silentLeft > 0;
  if (state->silentLeft > 0) state->silentLeft -= 1;
  if (vetoed) return 0;
  double sum = 0.0;
  for (int i = kCrestHistory - kCrestAverage; i < kCrestHistory; ++i) sum += state->crestHistory[i];
  return sum / kCrestAverage > kCrestThreshold ? 1 : 0;
}
