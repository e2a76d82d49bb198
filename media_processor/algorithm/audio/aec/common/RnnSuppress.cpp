/*
 * Cleans 480-sample frames by scaling their spectrum with 22 smoothed band gains.
 * rnn_suppress_frame drives the chain: the high-passed input goes through compute_frame_features,
 * which leaves the frame's spectrum, the spectrum one pitch period back and the features in the
 * state; compute_rnn turns the features into gains; pitch_filter reshapes the spectrum before the
 * gains are applied, and frame_synthesis overlap-adds the result. The stages pass data through
 * RnnState and reuse its working buffers, so they must run in this order.
 */
#include "media_processor/algorithm/audio/aec/common/RnnSuppress.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>

#include "media_processor/algorithm/audio/aec/common/AecAssert.h"
#include "media_processor/audio_device/AecDebugLog.h"

namespace {

// Band edges in units of 4 bins (200 Hz).
constexpr int kRnnBandEdges[RNN_BANDS] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 14, 16, 20, 24, 28, 34, 40, 48, 60, 78, 100};
constexpr float kRnnDctScale = 0.30151135f;  // sqrt(2 / 22)
constexpr float kRnnGainDecay = 0.92f;
// Bound on the summed energy of the 22 bands; a frame below it skips the network.
constexpr float kRnnSilence = 0.04f;
// Twice the 16-bit scale: a sample beyond it is clipping, and the network then sees a loud
// click rather than energies it never met in training, whose memory would outlast the frame.
constexpr float kRnnInputLimit = 65536.0f;

struct RnnSharedTables {
  FftPlanPtr plan;
  float window[RNN_WINDOW];
  float dct[RNN_BANDS * RNN_BANDS];
};

// Built once by the first creator, read-only afterwards.
const RnnSharedTables& RnnTablesInit() {
  // The static's initialiser runs once even when several threads create states together. The
  // tables are not deleted, so the plan pointers held by states stay valid until exit. A failed
  // plan stays null here and RnnState_Create tests for it.
  static const RnnSharedTables* tables = [] {
    auto* t = new RnnSharedTables;
    t->plan.reset(FftPlanCreate(RNN_WINDOW));
    for (int i = 0; i < RNN_FRAME; ++i) {
      const double s = std::sin(M_PI * (i + 0.5) / RNN_WINDOW);
      // The squares of window[i] and window[i + 480] add up to 1. The window is applied before the
      // forward transform and again after the inverse one, so with an unchanged spectrum the
      // overlap-add gives the input back.
      t->window[i] = float(std::sin(0.5 * M_PI * s * s));
      t->window[RNN_WINDOW - 1 - i] = t->window[i];
    }
    for (int i = 0; i < RNN_BANDS; ++i)
      for (int j = 0; j < RNN_BANDS; ++j) {
        float v = float(std::cos((i + 0.5) * j * M_PI / RNN_BANDS));
        // The constant column gets an extra sqrt(1/2), which together with kRnnDctScale makes the
        // transform orthonormal.
        if (j == 0) v *= 0.70710677f;
        t->dct[i * RNN_BANDS + j] = v;
      }
    return t;
  }();
  return *tables;
}

// Reads the next edge too, so band must not exceed RNN_BANDS - 2. Band 9 lies between edges 10 and
// 12 and spans 8 bins.
int RnnBandSpan(int band) { return 4 * (kRnnBandEdges[band + 1] - kRnnBandEdges[band]); }

// The 1/960 factor sits on this side, so the inverse must add none of its own. The input is real,
// hence bins 0 to 480 carry the whole spectrum.
void forward_transform(RnnState* s, RnnComplex* X, const float* in) {
  const float* w = RnnTablesInit().window;
  for (int i = 0; i < RNN_WINDOW; ++i) s->fftIn[i] = {in[i] * w[i] * (1.0f / RNN_WINDOW), 0.0f};
  FftRun(s->plan, s->fftIn, s->fftOut, s->fftWork, s->fftWorkLength);
  for (int k = 0; k < RNN_BINS; ++k) X[k] = {s->fftOut[k].re, s->fftOut[k].im};
}

// Uses the same FFT call as forward_transform and reads its output backwards in time, which makes
// it the inverse. The division by 960 going in cancels the multiplication coming out.
void inverse_transform(RnnState* s, float* out, const RnnComplex* X) {
  for (int k = 0; k < RNN_BINS; ++k) s->fftIn[k] = {X[k].re * (1.0f / RNN_WINDOW), X[k].im * (1.0f / RNN_WINDOW)};
  // A real signal needs conjugate upper bins: bin 481 mirrors 479 and bin 959 mirrors 1.
  for (int k = RNN_BINS; k < RNN_WINDOW; ++k)
    s->fftIn[k] = {s->fftIn[RNN_WINDOW - k].re, -s->fftIn[RNN_WINDOW - k].im};
  FftRun(s->plan, s->fftIn, s->fftOut, s->fftWork, s->fftWorkLength);
  const float* w = RnnTablesInit().window;
  // Sample 0 is handled apart because the mirrored index would be 960, one past the array.
  out[0] = RNN_WINDOW * s->fftOut[0].re * w[0];
  for (int i = 1; i < RNN_WINDOW; ++i) out[i] = RNN_WINDOW * s->fftOut[RNN_WINDOW - i].re * w[i];
}

void frame_analysis(RnnState* s, const float* in) {
  // The window spans the previous call's samples and this call's, so the old ones must be copied
  // out before the memory is overwritten.
  std::memcpy(s->windowed, s->analysisMemory, sizeof(s->analysisMemory));
  std::memcpy(s->windowed + RNN_FRAME, in, RNN_FRAME * sizeof(float));
  std::memcpy(s->analysisMemory, in, RNN_FRAME * sizeof(float));
  forward_transform(s, s->X, s->windowed);
  // Less weight on the lowest bins while the features are taken; undone before synthesis.
  for (int k = 0; k < 6; ++k) s->X[k] = {s->X[k].re * 0.5f, s->X[k].im * 0.5f};
  for (int k = 6; k < 12; ++k) s->X[k] = {s->X[k].re * 1.414f, s->X[k].im * 1.414f};
  BandEnergy(s->Ex, s->X);
}

// The first half of the window completes the second half saved by the previous call. The output
// therefore holds the samples passed in one call earlier, a delay of 480.
void frame_synthesis(RnnState* s, float* out, const RnnComplex* X) {
  inverse_transform(s, s->windowed, X);
  for (int i = 0; i < RNN_FRAME; ++i) out[i] = s->windowed[i] + s->synthesisOverlap[i];
  std::memcpy(s->synthesisOverlap, s->windowed + RNN_FRAME, RNN_FRAME * sizeof(float));
}

// Adds the spectrum from one pitch period back to X, which strengthens the harmonics against the
// noise between them, then restores the band energies. g must be the network's gains before
// smoothing, and Ex, Ep and Exp must belong to the current frame.
void pitch_filter(RnnState* s, const float* g) {
  float r[RNN_BANDS];
  for (int i = 0; i < RNN_BANDS; ++i) {
    const float exp = s->Exp[i];
    float v;
    // A correlation above the band's gain takes the full pitch share; otherwise the share shrinks
    // as the gain nears 1. With exp 0.5 and gain 0.8, v is 0.09 / 0.481 = 0.187, and its root
    // 0.43.
    if (exp > g[i])
      v = 1.0f;
    else
      v = exp * exp * (1.0f - g[i] * g[i]) / (0.001f + g[i] * g[i] * (1.0f - exp * exp));
    v = std::sqrt(std::min(1.0f, std::max(0.0f, v)));
    // Brings the pitch spectrum to the frame's own level in this band; the small constant covers a
    // band where Ep is zero.
    r[i] = v * std::sqrt(s->Ex[i] / (1e-8f + s->Ep[i]));
  }
  float* rf = s->binGain;  // borrowed; the gains are interpolated after the filter
  BandGainInterp(rf, r);
  for (int k = 0; k < RNN_GAINED_BINS; ++k) {
    s->X[k].re += rf[k] * s->P[k].re;
    s->X[k].im += rf[k] * s->P[k].im;
  }
  float newE[RNN_BANDS];
  BandEnergy(newE, s->X);
  float norm[RNN_BANDS];
  // Adding P changed the band energies. This ratio pulls them back towards Ex, so the filter
  // alters the fine structure and leaves the loudness to the gains.
  for (int i = 0; i < RNN_BANDS; ++i) norm[i] = std::sqrt(s->Ex[i] / (1e-8f + newE[i]));
  BandGainInterp(rf, norm);
  for (int k = 0; k < RNN_GAINED_BINS; ++k) {
    s->X[k].re *= rf[k];
    s->X[k].im *= rf[k];
  }
}

float RnnActivate(int32_t activation, float raw) {
  switch (activation) {
    case RNN_ACT_SIGMOID:
      return SigmoidFast(raw);
    case RNN_ACT_RELU:
      return ReluScaled(raw);
    default:
      return TanhFast(raw);
  }
}

// Inputs are real values while bias and weights are 256 times too large, so sum is too; the
// activation takes the factor out again. A stored weight of 128 acts as 0.5.
void DenseLayer(const RnnDenseLayer& layer, float* out, const float* in) {
  const int n = layer.outputs;
  for (int i = 0; i < n; ++i) {
    float sum = layer.bias[i];
    for (int j = 0; j < layer.inputs; ++j) sum += layer.weights[j * n + i] * in[j];
    out[i] = RnnActivate(layer.activation, sum);
  }
}

// Advances state by one step. Both gates are computed for all units first, since each candidate
// needs the whole reset vector. layer.outputs must fit the RNN_MAX_UNITS gate buffers.
void compute_gru_rnn(RnnState* s, const RnnGruLayer& layer, float* state, const float* in) {
  const int n = layer.outputs;
  const int stride = 3 * n;
  float* z = s->gruZ;
  float* r = s->gruR;
  float* h = s->gruH;
  for (int i = 0; i < n; ++i) {
    float zs = layer.bias[i], rs = layer.bias[n + i];
    for (int j = 0; j < layer.inputs; ++j) {
      zs += layer.inputWeights[j * stride + i] * in[j];
      rs += layer.inputWeights[n + j * stride + i] * in[j];
    }
    for (int j = 0; j < n; ++j) {
      zs += layer.recurrentWeights[j * stride + i] * state[j];
      rs += layer.recurrentWeights[n + j * stride + i] * state[j];
    }
    z[i] = SigmoidFast(zs);
    r[i] = SigmoidFast(rs);
  }
  for (int i = 0; i < n; ++i) {
    float hs = layer.bias[2 * n + i];
    for (int j = 0; j < layer.inputs; ++j) hs += layer.inputWeights[2 * n + j * stride + i] * in[j];
    for (int j = 0; j < n; ++j) hs += layer.recurrentWeights[2 * n + j * stride + i] * state[j] * r[j];
    // An update gate near 1 keeps the old value, one near 0 takes the candidate. The result goes
    // to h because later units still read the old state.
    h[i] = z[i] * state[i] + (1.0f - z[i]) * RnnActivate(layer.activation, hs);
  }
  std::memcpy(state, h, n * sizeof(float));
}

bool RnnDenseShape(const RnnDenseLayer& l, int in, int out, int act) {
  return l.bias && l.weights && l.inputs == in && l.outputs == out && l.activation == act;
}
bool RnnGruShape(const RnnGruLayer& l, int in, int out) {
  return l.bias && l.inputWeights && l.recurrentWeights && l.inputs == in && l.outputs == out &&
         l.activation == RNN_ACT_RELU;
}

}  // namespace

// The layers write into fixed arrays of RnnState, so a model with other sizes would run past them;
// RnnState_Create refuses it here.
bool RnnModelHasShapes(const RnnModel& m) {
  return RnnDenseShape(m.inputDense, RNN_FEATURES, RNN_DENSE_UNITS, RNN_ACT_TANH) &&
         RnnGruShape(m.vadGru, RNN_DENSE_UNITS, RNN_VAD_UNITS) &&
         RnnDenseShape(m.vadOutput, RNN_VAD_UNITS, 1, RNN_ACT_SIGMOID) &&
         RnnGruShape(m.noiseGru, RNN_DENSE_UNITS + RNN_VAD_UNITS + RNN_FEATURES, RNN_NOISE_UNITS) &&
         RnnGruShape(m.denoiseGru, RNN_VAD_UNITS + RNN_NOISE_UNITS + RNN_FEATURES, RNN_DENOISE_UNITS) &&
         RnnDenseShape(m.denoiseOutput, RNN_DENOISE_UNITS, RNN_BANDS, RNN_ACT_SIGMOID);
}

// Converts y to a power of two and writes it straight into the float's exponent bits, with the
// fraction standing in for the mantissa. The result is approximate: FastExp(0) is about 0.971, so
// SigmoidFast(0) is about 0.507 and TanhFast(0) about -0.015.
float FastExp(float y) {
  // The upper clamp keeps the bit pattern a finite float and the conversion defined; NaN
  // takes the lower one.
  float t = 1.442695f * y;
  if (!(t > -126.0f)) t = -126.0f;
  if (t > 127.0f) t = 127.0f;
  return std::bit_cast<float>(int32_t((t + 126.942696f) * 8388608.0f));
}
float SigmoidFast(float x) { return 1.0f / (1.0f + FastExp(-x / 256.0f)); }
// Uses tanh(v) = (e^2v - 1) / (e^2v + 1); with v = x / 256 the exponent is x / 128.
float TanhFast(float x) {
  const float e = FastExp(x / 128.0f);
  return (e - 1.0f) / (e + 1.0f);
}
// NaN fails the comparison and gives 0.
float ReluScaled(float x) { return x > 0.0f ? x / 256.0f : 0.0f; }

const float* RnnWindow() { return RnnTablesInit().window; }

// The numerator coefficients 1, -2, 1 sum to zero, so a constant offset is removed. Each input is
// read before its output is stored, which lets x and y be one buffer; mem carries the filter from
// call to call.
void HighPassBiquad(float* y, float mem[2], const float* x, int n) {
  constexpr float b0 = -2.0f, b1 = 1.0f, a0 = -1.99599f, a1 = 0.996f;
  for (int i = 0; i < n; ++i) {
    const float xi = x[i];
    const float yi = xi + mem[0];
    mem[0] = mem[1] + (b0 * xi - a0 * yi);
    mem[1] = b1 * xi - a1 * yi;
    y[i] = yi;
  }
}

// Each bin is split between the two nearest band edges by distance. Band 9 starts at bin 40 and
// band 10 at 48, so bin 42 gives 3/4 of its energy to band 9 and 1/4 to band 10. Bins from 400 up
// are left out.
void BandEnergy(float* bandE, const RnnComplex* X) {
  std::fill(bandE, bandE + RNN_BANDS, 0.0f);
  for (int i = 0; i < RNN_BANDS - 1; ++i) {
    const int span = RnnBandSpan(i);
    const int base = 4 * kRnnBandEdges[i];
    for (int j = 0; j < span; ++j) {
      const float frac = float(j) / span;
      const RnnComplex& x = X[base + j];
      const float v = x.re * x.re + x.im * x.im;
      bandE[i] += (1.0f - frac) * v;
      bandE[i + 1] += frac * v;
    }
  }
  // The first and last bands have a slope on one side only, so their sums are doubled to match the
  // others.
  bandE[0] *= 2.0f;
  bandE[RNN_BANDS - 1] *= 2.0f;
}

// Must keep the same bin weights as BandEnergy: only then does dividing by the root of both
// energies give a correlation between -1 and 1.
void BandCorrelation(float* bandE, const RnnComplex* X, const RnnComplex* P) {
  std::fill(bandE, bandE + RNN_BANDS, 0.0f);
  for (int i = 0; i < RNN_BANDS - 1; ++i) {
    const int span = RnnBandSpan(i);
    const int base = 4 * kRnnBandEdges[i];
    for (int j = 0; j < span; ++j) {
      const float frac = float(j) / span;
      const float v = X[base + j].re * P[base + j].re + X[base + j].im * P[base + j].im;
      bandE[i] += (1.0f - frac) * v;
      bandE[i + 1] += frac * v;
    }
  }
  bandE[0] *= 2.0f;
  bandE[RNN_BANDS - 1] *= 2.0f;
}

// Writes bins 0 to 399 and leaves the rest as they were, so a caller using all 481 bins has to
// clear them first. Between gains 1 and 0.5 in bands 9 and 10, bin 42 gets 0.875.
void BandGainInterp(float* binGain, const float* bandGain) {
  for (int i = 0; i < RNN_BANDS - 1; ++i) {
    const int span = RnnBandSpan(i);
    const int base = 4 * kRnnBandEdges[i];
    for (int j = 0; j < span; ++j) {
      const float frac = float(j) / span;
      binGain[base + j] = (1.0f - frac) * bandGain[i] + frac * bandGain[i + 1];
    }
  }
}

// in and out must be different buffers, since every output sums over all inputs.
void BandDct(float* out, const float* in) {
  const float* table = RnnTablesInit().dct;
  for (int i = 0; i < RNN_BANDS; ++i) {
    float sum = 0.0f;
    for (int j = 0; j < RNN_BANDS; ++j) sum += in[j] * table[j * RNN_BANDS + i];
    out[i] = sum * kRnnDctScale;
  }
}

int compute_frame_features(RnnState* s, const float* in) {
  frame_analysis(s, in);
  RnnPitchAnalysis_Step(in, RNN_FRAME, &s->pitch);

  // The pitch step has just set the period, so this window ends one period before the newest
  // sample. At the longest period, 768, it starts exactly at the buffer's first sample: 1728 - 768
  // - 960 = 0.
  const float* periodEnd = s->pitch.buffer + RNN_PITCH_HISTORY - s->pitch.period;
  std::memcpy(s->windowed, periodEnd - RNN_WINDOW, RNN_WINDOW * sizeof(float));
  forward_transform(s, s->P, s->windowed);
  BandEnergy(s->Ep, s->P);
  BandCorrelation(s->Exp, s->X, s->P);
  for (int i = 0; i < RNN_BANDS; ++i) s->Exp[i] /= std::sqrt(0.001f + s->Ex[i] * s->Ep[i]);

  float* f = s->features;
  float tmp[RNN_BANDS];
  BandDct(tmp, s->Exp);
  for (int i = 0; i < 6; ++i) f[34 + i] = tmp[i];
  f[34] -= 1.3f;
  f[35] -= 0.9f;
  f[40] = 0.01f * float(s->pitch.period - 300);

  float logE[RNN_BANDS];
  float runMax = -2.0f, follow = -2.0f, energy = 0.0f;
  for (int i = 0; i < RNN_BANDS; ++i) {
    float l = std::log10(0.01f + s->Ex[i]);
    // Limits how far a band may drop below its neighbours and the loudest band so far. After a
    // band at 6, empty bands read 4.5, 3, 1.5 and 0, then stay at -1, seven below the peak.
    l = std::max(l, std::max(runMax - 7.0f, follow - 1.5f));
    runMax = std::max(runMax, l);
    follow = std::max(follow - 1.5f, l);
    logE[i] = l;
    energy += s->Ex[i];
  }
  // Written as a negation so that a NaN energy also counts as silence. Returning here leaves the
  // cepstral memory alone, though the analysis and pitch buffers have already moved on.
  if (!(energy >= kRnnSilence)) {
    std::fill(f, f + RNN_FEATURES, 0.0f);
    return 1;
  }

  BandDct(f, logE);
  f[0] -= 12.0f;
  f[1] -= 4.0f;
  float* c0 = s->cepstralMemory[s->cepstralIndex];
  // Adding RNN_CEPS_MEMORY keeps the index from going negative: at slot 0 the two previous frames
  // are in slots 7 and 6.
  const float* c1 = s->cepstralMemory[(s->cepstralIndex + RNN_CEPS_MEMORY - 1) % RNN_CEPS_MEMORY];
  const float* c2 = s->cepstralMemory[(s->cepstralIndex + RNN_CEPS_MEMORY - 2) % RNN_CEPS_MEMORY];
  // The plain cepstrum is saved before the loop below replaces its first six values with sums over
  // three frames; the differences go to 22..27 and 28..33.
  std::memcpy(c0, f, RNN_BANDS * sizeof(float));
  for (int i = 0; i < 6; ++i) {
    f[i] = c0[i] + c1[i] + c2[i];
    f[22 + i] = c0[i] - c2[i];
    f[28 + i] = c0[i] - 2.0f * c1[i] + c2[i];
  }
  s->cepstralIndex = (s->cepstralIndex + 1) % RNN_CEPS_MEMORY;

  float variability = 0.0f;
  for (int i = 0; i < RNN_CEPS_MEMORY; ++i) {
    // Finds each stored frame's squared distance to its nearest neighbour. The mean is small for
    // steady sound and grows when the spectrum keeps changing.
    float minDist = 1e15f;
    for (int j = 0; j < RNN_CEPS_MEMORY; ++j) {
      if (i == j) continue;
      float dist = 0.0f;
      for (int k = 0; k < RNN_BANDS; ++k) {
        const float d = s->cepstralMemory[i][k] - s->cepstralMemory[j][k];
        dist += d * d;
      }
      minDist = std::min(minDist, dist);
    }
    variability += minDist;
  }
  f[41] = variability / RNN_CEPS_MEMORY - 2.1f;
  return 0;
}

// The voice layer runs first because its state feeds the other two recurrent layers, and the noise
// state feeds the last. The order of the parts inside layerInput is fixed by the weights.
void compute_rnn(RnnState* s, float* gains, float* vad) {
  const RnnModel& m = *s->model;
  const float* features = s->features;
  DenseLayer(m.inputDense, s->denseOut, features);
  compute_gru_rnn(s, m.vadGru, s->vadState, s->denseOut);
  DenseLayer(m.vadOutput, vad, s->vadState);

  float* in = s->layerInput;
  std::memcpy(in, s->denseOut, RNN_DENSE_UNITS * sizeof(float));
  std::memcpy(in + RNN_DENSE_UNITS, s->vadState, RNN_VAD_UNITS * sizeof(float));
  std::memcpy(in + RNN_DENSE_UNITS + RNN_VAD_UNITS, features, RNN_FEATURES * sizeof(float));
  compute_gru_rnn(s, m.noiseGru, s->noiseState, in);

  std::memcpy(in, s->vadState, RNN_VAD_UNITS * sizeof(float));
  std::memcpy(in + RNN_VAD_UNITS, s->noiseState, RNN_NOISE_UNITS * sizeof(float));
  std::memcpy(in + RNN_VAD_UNITS + RNN_NOISE_UNITS, features, RNN_FEATURES * sizeof(float));
  compute_gru_rnn(s, m.denoiseGru, s->denoiseState, in);
  DenseLayer(m.denoiseOutput, gains, s->denoiseState);
}

RnnState* RnnState_Create(const RnnModel* model) {
  if (model == nullptr) model = &kRnnDefaultModel;
  if (!RnnModelHasShapes(*model)) {
    AecLog("RnnState_Create: the model's layers have the wrong sizes\n");
    return nullptr;
  }
  const RnnSharedTables& tables = RnnTablesInit();
  if (!tables.plan) {
    AecLog("RnnState_Create: no FFT plan for the suppressor\n");
    return nullptr;
  }
  auto* s = new (std::nothrow) RnnState;
  if (s == nullptr) {
    AecLog("RnnState_Create: no memory for the suppressor state\n");
    return nullptr;
  }
  // Zero is the valid start for all memories, the pitch record included. The clearing must come
  // before the pointers are set.
  std::memset(s, 0, sizeof(*s));
  s->model = model;
  s->plan = tables.plan.get();
  s->fftWorkLength = FftWorkLength(s->plan);
  s->fftWork = new (std::nothrow) FftComplex[size_t(std::max(s->fftWorkLength, 1))];
  if (s->fftWork == nullptr) {
    AecLog("RnnState_Create: no memory for the transform's work buffer\n");
    delete s;
    return nullptr;
  }
  return s;
}

void RnnState_Destroy(RnnState* state) {
  if (state == nullptr) return;
  // The work buffer belongs to the state; the model and plan are borrowed and stay.
  delete[] state->fftWork;
  delete state;
}

float rnn_suppress_frame(RnnState* s, float* out, const float* in) {
  AEC_ASSERT(s != NULL && out != NULL && in != NULL);
  float vad = 0.0f;
  // Everything downstream keeps memory (filter, pitch buffer, recurrent states): one NaN
  // or infinite sample would silence every later frame. Such samples count as 0, and huge
  // ones are limited so that no energy overflows.
  for (int i = 0; i < RNN_FRAME; ++i) {
    const float x = in[i];
    s->filtered[i] = std::isfinite(x) ? std::clamp(x, -kRnnInputLimit, kRnnInputLimit) : 0.0f;
  }
  HighPassBiquad(s->filtered, s->highPassMemory, s->filtered, RNN_FRAME);
  const bool silent = compute_frame_features(s, s->filtered) != 0;
  // Unit gains let a silent frame through, vad stays 0 and the recurrent states are not advanced.
  if (silent)
    std::fill(s->gains, s->gains + RNN_BANDS, 1.0f);
  else
    compute_rnn(s, s->gains, &vad);
  // Runs on the raw gains, before the decay below raises them.
  pitch_filter(s, s->gains);
  for (int i = 0; i < RNN_BANDS; ++i) {
    // Gains rise at once but fall slowly: after 1.0, a new 0.2 becomes 0.92.
    s->gains[i] = std::max(s->gains[i], kRnnGainDecay * s->lastGain[i]);
    s->lastGain[i] = s->gains[i];
  }
  std::fill(s->binGain, s->binGain + RNN_BINS, 0.0f);
  BandGainInterp(s->binGain, s->gains);
  int lowGains = 0;
  // When at least 31 of these 36 low bins are strongly reduced, the whole frame is cut by another
  // factor of ten. The cut is not stored in lastGain, so it does not carry over.
  for (int k = 4; k < 40; ++k) lowGains += s->binGain[k] < 0.15f;
  for (int k = 0; k < 6; ++k) s->X[k] = {s->X[k].re * 2.0f, s->X[k].im * 2.0f};
  for (int k = 6; k < 12; ++k) s->X[k] = {s->X[k].re * 0.7072136f, s->X[k].im * 0.7072136f};
  const float extra = lowGains > 30 ? 0.1f : 1.0f;
  for (int k = 0; k < RNN_BINS; ++k) {
    const float g = s->binGain[k] * extra;
    s->X[k] = {s->X[k].re * g, s->X[k].im * g};
  }
  frame_synthesis(s, out, s->X);
  return vad;
}
