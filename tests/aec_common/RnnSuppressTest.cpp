// The recurrent-network suppressor with stub models of known output: silence, the gain
// floor and its extra 20 dB, the gain decay limit, the removed top band, the activations'
// bit patterns, band energies and DCT against double precision, no allocation, and bad input
// samples that cost no more than their own frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <random>
#include <vector>

#include "media_processor/algorithm/audio/aec/common/RnnSuppress.h"
#include "tests/aec_common/RnnStubModel.h"
#include "tests/support/AllocationCounter.h"

namespace {

using rnnstub::StubModel;

// Pink noise (1/f power) from a seed, nothing above cutoffHz, at about rms.
std::vector<float> PinkNoise(int samples, double cutoffHz, double rms, uint32_t seed) {
  FftPlanPtr plan(FftPlanCreate(samples));
  std::vector<FftComplex> spectrum(static_cast<size_t>(samples), FftComplex{0, 0});
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> phase(0, 2 * M_PI);
  const double binHz = 48000.0 / samples;
  for (int k = 1; k < samples / 2; ++k) {
    const double hz = k * binHz;
    if (hz < 20 || hz > cutoffHz) continue;
    const double a = 1.0 / std::sqrt(hz);
    const double p = phase(random);
    spectrum[size_t(k)] = {float(a * std::cos(p)), float(a * std::sin(p))};
    spectrum[size_t(samples - k)] = {float(a * std::cos(p)), float(-a * std::sin(p))};
  }
  std::vector<FftComplex> time(static_cast<size_t>(samples));
  FftRun(plan.get(), spectrum.data(), time.data());
  double sum = 0;
  for (const FftComplex& v : time) sum += double(v.re) * v.re;
  const double scale = rms / std::sqrt(sum / samples);
  std::vector<float> x(static_cast<size_t>(samples));
  for (int n = 0; n < samples; ++n) x[size_t(n)] = float(time[size_t(n)].re * scale);
  return x;
}

std::vector<float> WhiteNoise(int samples, double rms, uint32_t seed) {
  std::mt19937 random(seed);
  std::normal_distribution<float> noise(0.0f, float(rms));
  std::vector<float> x(static_cast<size_t>(samples));
  for (float& v : x) v = noise(random);
  return x;
}

std::vector<float> Suppress(RnnState* state, const std::vector<float>& in) {
  std::vector<float> out(in.size());
  for (size_t at = 0; at + RNN_FRAME <= in.size(); at += RNN_FRAME) rnn_suppress_frame(state, &out[at], &in[at]);
  return out;
}

double Rms(const std::vector<float>& x, size_t from, size_t to) {
  double sum = 0;
  for (size_t n = from; n < to; ++n) sum += double(x[n]) * x[n];
  return std::sqrt(sum / double(to - from));
}

TEST(RnnSuppress, SilentFrameKeepsGainsOneAndTheNetworkStateUntouched) {
  // Voice and noise states that follow the features: run on a silent frame's zero
  // features, the network would move them.
  const StubModel stub = StubModel::Constant(0.2f, true);
  RnnState* state = RnnState_Create(&stub.model);
  ASSERT_NE(state, nullptr);
  // Loud noise first, so the network state is not zero and the gains are low.
  const std::vector<float> noise = WhiteNoise(40 * RNN_FRAME, 3000, 1);
  Suppress(state, noise);
  ASSERT_LT(state->lastGain[5], 0.5f);
  const auto moving = [](const float* x, int n) { return std::any_of(x, x + n, [](float v) { return v != 0.0f; }); };
  ASSERT_TRUE(moving(state->vadState, RNN_VAD_UNITS));
  ASSERT_TRUE(moving(state->noiseState, RNN_NOISE_UNITS));
  // Band energies summing far below 0.04 once the window has passed the loud frame.
  const std::vector<float> quiet = WhiteNoise(RNN_FRAME, 0.05, 2);
  std::vector<float> out(RNN_FRAME);
  int calls = 0;
  while (calls < 10 && rnn_suppress_frame(state, out.data(), quiet.data()) != 0.0f) ++calls;
  ASSERT_LT(calls, 10);
  // The first silent frame already has every gain 1, below the decay limit.
  for (int i = 0; i < RNN_BANDS; ++i) EXPECT_EQ(state->lastGain[i], 1.0f) << i;
  float vad[RNN_VAD_UNITS], noiseState[RNN_NOISE_UNITS], denoise[RNN_DENOISE_UNITS];
  std::memcpy(vad, state->vadState, sizeof(vad));
  std::memcpy(noiseState, state->noiseState, sizeof(noiseState));
  std::memcpy(denoise, state->denoiseState, sizeof(denoise));
  for (int frame = 0; frame < 20; ++frame) EXPECT_EQ(rnn_suppress_frame(state, out.data(), quiet.data()), 0.0f);
  for (int i = 0; i < RNN_BANDS; ++i) EXPECT_EQ(state->lastGain[i], 1.0f) << i;
  EXPECT_EQ(std::memcmp(vad, state->vadState, sizeof(vad)), 0);
  EXPECT_EQ(std::memcmp(noiseState, state->noiseState, sizeof(noiseState)), 0);
  EXPECT_EQ(std::memcmp(denoise, state->denoiseState, sizeof(denoise)), 0);
  for (float f : state->features) EXPECT_EQ(f, 0.0f);
  // The pitch filter still ran: its input, the pitch history, holds the quiet frame.
  EXPECT_NEAR(state->pitch.buffer[RNN_PITCH_HISTORY - 1], quiet[RNN_FRAME - 1], 0.5);
  RnnState_Destroy(state);
}

// With every gain 1 the pitch filter adds nothing of the pitch and scales each band by
// sqrt(Ex / (1e-8 + Ex)): a whisper whose band energies come near 1e-8 leaves it
// quieter, the more so the quieter it is, and a frame just below the silence threshold
// unchanged. Only a filter that still runs on silent frames does that.
TEST(RnnSuppress, SilentFramesAreStillPitchFiltered) {
  struct Case {
    double rms;
    double minDropDb, maxDropDb;
  };
  // Drops seen: 16.9 dB at rms 1e-4, 2.5 at 1e-3, 0.1 at 0.1 (the top of the silent range).
  const Case cases[] = {{1e-4, 10.0, 25.0}, {1e-3, 1.5, 4.0}, {0.1, -0.3, 0.3}};
  const StubModel stub = StubModel::Constant(0.2f);
  for (const Case& c : cases) {
    RnnState* state = RnnState_Create(&stub.model);
    ASSERT_NE(state, nullptr);
    const std::vector<float> quiet = PinkNoise(60 * RNN_FRAME, 16000, c.rms, 4);
    std::vector<float> out(quiet.size());
    for (size_t at = 0; at < quiet.size(); at += RNN_FRAME)
      ASSERT_EQ(rnn_suppress_frame(state, &out[at], &quiet[at]), 0.0f) << "not silent at rms " << c.rms;
    const size_t from = 10 * RNN_FRAME, to = quiet.size() - RNN_FRAME;
    const double drop = 20 * std::log10(Rms(quiet, from, to) / Rms(out, from + RNN_FRAME, to + RNN_FRAME));
    EXPECT_GE(drop, c.minDropDb) << "rms " << c.rms;
    EXPECT_LE(drop, c.maxDropDb) << "rms " << c.rms;
    RnnState_Destroy(state);
  }
}

TEST(RnnSuppress, ConstantGainsLowerPinkNoiseAndTheFloorAddsTwentyDecibels) {
  struct Case {
    float gain;
    double expectDb;
  };
  const Case cases[] = {{0.2f, 14.0}, {0.1f, 40.0}};
  const std::vector<float> pink = PinkNoise(300 * RNN_FRAME, 16000, 2000, 3);
  for (const Case& c : cases) {
    const StubModel stub = StubModel::Constant(c.gain);
    RnnState* state = RnnState_Create(&stub.model);
    ASSERT_NE(state, nullptr);
    const std::vector<float> out = Suppress(state, pink);
    const size_t from = 100 * RNN_FRAME, to = pink.size() - RNN_FRAME;
    const double drop = 20 * std::log10(Rms(pink, from, to) / Rms(out, from, to));
    EXPECT_NEAR(drop, c.expectDb, 1.0) << "gain " << c.gain;
    RnnState_Destroy(state);
  }
}

// Bands 0-8 at 0.1 and band 9 at `next`: bins 4-31 lie below 0.15, and of the bins 32-39
// between bands 8 and 9 one more for each eighth of (next - 0.1) that stays under 0.05.
// Thirty bins below 0.15 leave the rest of the spectrum alone; thirty-one take 20 dB off
// every bin, the white noise above band 9 included.
TEST(RnnSuppress, TheFloorFallsTwentyDecibelsOnlyWhenMoreThanThirtyLowBinsAreLow) {
  struct Case {
    const char* name;
    float next;
    int lowBins;
    double minDb, maxDb;
  };
  const Case cases[] = {{"thirty low bins", 0.4f, 30, 0.0, 2.0}, {"thirty-one low bins", 0.25f, 31, 19.0, 22.0}};
  const std::vector<float> white = WhiteNoise(100 * RNN_FRAME, 3000, 6);
  for (const Case& c : cases) {
    float gains[RNN_BANDS];
    std::fill(gains, gains + RNN_BANDS, 1.0f);
    std::fill(gains, gains + 9, 0.1f);
    gains[9] = c.next;
    const StubModel stub = StubModel::Bands(gains);
    RnnState* state = RnnState_Create(&stub.model);
    ASSERT_NE(state, nullptr);
    const std::vector<float> out = Suppress(state, white);
    int lowBins = 0;
    for (int k = 4; k < 40; ++k) lowBins += state->binGain[k] < 0.15f;
    EXPECT_EQ(lowBins, c.lowBins) << c.name;
    const size_t from = 50 * RNN_FRAME, to = white.size() - RNN_FRAME;
    const double drop = 20 * std::log10(Rms(white, from, to) / Rms(out, from, to));
    EXPECT_GT(drop, c.minDb) << c.name;
    EXPECT_LT(drop, c.maxDb) << c.name;
    RnnState_Destroy(state);
  }
}

TEST(RnnSuppress, GainsFallNoFasterThanTheDecayPerFrame) {
  const StubModel stub = StubModel::Constant(0.0f);
  RnnState* state = RnnState_Create(&stub.model);
  ASSERT_NE(state, nullptr);
  const std::vector<float> zeros(RNN_FRAME, 0.0f);
  std::vector<float> out(RNN_FRAME);
  for (int frame = 0; frame < 4; ++frame) rnn_suppress_frame(state, out.data(), zeros.data());
  const std::vector<float> noise = WhiteNoise(60 * RNN_FRAME, 3000, 4);
  float expected = 1.0f;
  for (int frame = 0; frame < 60; ++frame) {
    rnn_suppress_frame(state, out.data(), &noise[size_t(frame) * RNN_FRAME]);
    expected *= 0.92f;
    for (int i = 0; i < RNN_BANDS; ++i) ASSERT_FLOAT_EQ(state->lastGain[i], expected) << frame << " band " << i;
  }
  RnnState_Destroy(state);
}

TEST(RnnSuppress, NothingAboveTwentyKilohertzLeaves) {
  const StubModel stub = StubModel::Constant(1.0f);
  RnnState* state = RnnState_Create(&stub.model);
  ASSERT_NE(state, nullptr);
  const int n = 200 * RNN_FRAME;
  const std::vector<float> out = Suppress(state, WhiteNoise(n, 3000, 5));
  // Spectrum of the steady part through a Hann window of 9600 points (5 Hz bins).
  constexpr int kLength = 9600;
  FftPlanPtr plan(FftPlanCreate(kLength));
  std::vector<FftComplex> in(kLength), spectrum(kLength);
  double below = 0, above = 0;
  for (int at = 20 * RNN_FRAME; at + kLength <= n; at += kLength) {
    for (int i = 0; i < kLength; ++i) {
      const float w = float(0.5 - 0.5 * std::cos(2 * M_PI * (i + 0.5) / kLength));
      in[size_t(i)] = {out[size_t(at + i)] * w, 0.0f};
    }
    FftRun(plan.get(), in.data(), spectrum.data());
    for (int k = 1; k < kLength / 2; ++k) {
      const double e = double(spectrum[size_t(k)].re) * spectrum[size_t(k)].re +
                       double(spectrum[size_t(k)].im) * spectrum[size_t(k)].im;
      const double hz = k * 48000.0 / kLength;
      if (hz < 19000) below += e / (19000 / 5.0);
      if (hz > 20400) above += e / ((24000 - 20400) / 5.0);
    }
  }
  // Per hertz, what is left above 20.4 kHz lies 50 dB below the passband.
  EXPECT_LT(10 * std::log10(above / below), -50.0);
  RnnState_Destroy(state);
}

TEST(RnnSuppress, FastExpHasItsBitPatterns) {
  struct Case {
    float y;
    uint32_t bits;
  };
  // (max(1.442695 y, -126) + 126.942696) * 2^23, truncated, in single precision.
  const Case cases[] = {{0.0f, 1064872512u},   {1.0f, 1076974720u},  {-1.0f, 1052770304u},
                        {10.0f, 1185894528u},  {-5.5f, 998310400u},  {-87.0f, 11980864u},
                        {-100.0f, 7907904u},   {-1000.0f, 7907904u}, {60.0f, 1791004672u}};
  for (const Case& c : cases) EXPECT_EQ(std::bit_cast<uint32_t>(FastExp(c.y)), c.bits) << c.y;
  // Activations of raw sums in weight units of 1/256.
  EXPECT_NEAR(SigmoidFast(0.0f), 0.5f, 0.02f);
  EXPECT_NEAR(SigmoidFast(256.0f * 3), 1.0f / (1.0f + std::exp(-3.0f)), 0.01f);
  EXPECT_NEAR(TanhFast(256.0f * 0.5f), std::tanh(0.5f), 0.02f);
  EXPECT_EQ(ReluScaled(512.0f), 2.0f);
  EXPECT_EQ(ReluScaled(-512.0f), 0.0f);
  // Far out of range the result stays finite.
  EXPECT_TRUE(std::isfinite(FastExp(1e6f)));
  EXPECT_EQ(std::bit_cast<uint32_t>(FastExp(std::nanf(""))), 7907904u);
  EXPECT_EQ(SigmoidFast(-1e9f), SigmoidFast(-1e9f));
}

// 22 band edges in units of 4 bins, as the suppressor uses them.
constexpr int kRefEdges[RNN_BANDS] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 14, 16, 20, 24, 28, 34, 40, 48, 60, 78, 100};

TEST(RnnSuppress, BandEnergiesAndDctMatchDoublePrecision) {
  const StubModel stub = StubModel::Constant(0.5f);
  RnnState* state = RnnState_Create(&stub.model);
  ASSERT_NE(state, nullptr);
  const std::vector<float> x = WhiteNoise(RNN_FRAME, 1000, 6);
  ASSERT_EQ(compute_frame_features(state, x.data()), 0);

  // The windowed spectrum by a direct DFT: the stored previous frame (zeros) and x.
  std::vector<double> windowed(RNN_WINDOW, 0.0);
  for (int i = 0; i < RNN_WINDOW; ++i) {
    const double s = std::sin(M_PI * (i + 0.5) / RNN_WINDOW);
    const double w = std::sin(0.5 * M_PI * s * s);
    windowed[size_t(i)] = i < RNN_FRAME ? 0.0 : x[size_t(i - RNN_FRAME)] * w / RNN_WINDOW;
  }
  std::vector<double> power(RNN_BINS);
  for (int k = 0; k < RNN_BINS; ++k) {
    std::complex<double> sum = 0;
    for (int n = 0; n < RNN_WINDOW; ++n) sum += windowed[size_t(n)] * std::polar(1.0, -2 * M_PI * k * n / RNN_WINDOW);
    const double weight = k < 6 ? 0.5 : k < 12 ? 1.414 : 1.0;
    power[size_t(k)] = std::norm(sum * weight);
  }
  double bands[RNN_BANDS] = {};
  for (int i = 0; i + 1 < RNN_BANDS; ++i) {
    const int span = 4 * (kRefEdges[i + 1] - kRefEdges[i]);
    for (int j = 0; j < span; ++j) {
      bands[i] += (1.0 - double(j) / span) * power[size_t(4 * kRefEdges[i] + j)];
      bands[i + 1] += double(j) / span * power[size_t(4 * kRefEdges[i] + j)];
    }
  }
  bands[0] *= 2;
  bands[RNN_BANDS - 1] *= 2;
  for (int i = 0; i < RNN_BANDS; ++i) EXPECT_NEAR(state->Ex[i], bands[i], 1e-4 * bands[i]) << "band " << i;

  float in[RNN_BANDS], out[RNN_BANDS];
  for (int i = 0; i < RNN_BANDS; ++i) in[i] = float(std::log10(0.01 + bands[i]));
  BandDct(out, in);
  for (int i = 0; i < RNN_BANDS; ++i) {
    double sum = 0;
    for (int j = 0; j < RNN_BANDS; ++j)
      sum += in[j] * std::cos((j + 0.5) * i * M_PI / RNN_BANDS) * (i == 0 ? std::sqrt(0.5) : 1.0);
    sum *= std::sqrt(2.0 / RNN_BANDS);
    EXPECT_NEAR(out[i], sum, 1e-4 * std::max(1.0, std::fabs(sum))) << "coefficient " << i;
  }
  RnnState_Destroy(state);
}

TEST(RnnSuppress, GainOneGivesTheInputBackOneHalfLater) {
  // Perfect reconstruction of the window pair: with all gains 1 and no pitch correlation
  // to add, the output is the high-passed input delayed by one frame.
  const StubModel stub = StubModel::Constant(1.0f);
  RnnState* state = RnnState_Create(&stub.model);
  ASSERT_NE(state, nullptr);
  const std::vector<float> in = PinkNoise(100 * RNN_FRAME, 16000, 2000, 7);
  const std::vector<float> out = Suppress(state, in);
  const size_t from = 50 * RNN_FRAME, to = in.size() - RNN_FRAME;
  const double drop = 20 * std::log10(Rms(in, from, to) / Rms(out, from, to));
  EXPECT_NEAR(drop, 0.0, 0.5);
  RnnState_Destroy(state);
}

TEST(RnnSuppress, RefusesAModelOfOtherShapes) {
  StubModel stub = StubModel::Constant(0.5f);
  stub.model.noiseGru.inputs = 89;
  EXPECT_EQ(RnnState_Create(&stub.model), nullptr);
  EXPECT_TRUE(RnnModelHasShapes(kRnnDefaultModel));
}

uint64_t Fnv1a64(uint64_t hash, const int8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    hash ^= uint8_t(bytes[i]);
    hash *= 0x100000001B3ull;
  }
  return hash;
}
uint64_t HashDense(uint64_t hash, const RnnDenseLayer& l) {
  hash = Fnv1a64(hash, l.bias, size_t(l.outputs));
  return Fnv1a64(hash, l.weights, size_t(l.inputs * l.outputs));
}
uint64_t HashGru(uint64_t hash, const RnnGruLayer& l) {
  hash = Fnv1a64(hash, l.bias, size_t(3 * l.outputs));
  hash = Fnv1a64(hash, l.inputWeights, size_t(l.inputs * 3 * l.outputs));
  return Fnv1a64(hash, l.recurrentWeights, size_t(l.outputs * 3 * l.outputs));
}

TEST(RnnSuppress, CommittedWeightsMatchTheTrainersNote) {
  const RnnModel& m = kRnnDefaultModel;
  ASSERT_TRUE(RnnModelHasShapes(m));
  uint64_t hash = 0xCBF29CE484222325ull;
  hash = HashDense(hash, m.inputDense);
  hash = HashGru(hash, m.vadGru);
  hash = HashDense(hash, m.vadOutput);
  hash = HashGru(hash, m.noiseGru);
  hash = HashGru(hash, m.denoiseGru);
  hash = HashDense(hash, m.denoiseOutput);
  std::ifstream file(std::string(AEC_COMMON_SOURCE_DIR) + "/RnnModelWeights.cpp");
  std::stringstream text;
  text << file.rdbuf();
  const std::string source = text.str();
  const std::string mark = "FNV-1a 64: 0x";
  const size_t at = source.find(mark);
  ASSERT_NE(at, std::string::npos) << "no note of the tables' hash";
  EXPECT_EQ(std::stoull(source.substr(at + mark.size(), 16), nullptr, 16), hash);
  // Written by the torch trainer, with its data recipe, loss and run time noted before the tables.
  const size_t written = source.find("// Written by train_denoise_weights.py with torch (seed ");
  EXPECT_EQ(written, 0u) << "not the torch trainer's output";
  for (const char* note :
       {"// Data: espeak-ng speech", "// Targets: per band sqrt(E_speech / E_mix)", "the Wiener gain", "Loss: ",
        "// Run time: "}) {
    const size_t noted = source.find(note);
    EXPECT_LT(noted, at) << "no note of the recipe: " << note;
  }
  // A trained model, not all zeros.
  int nonzero = 0;
  for (int i = 0; i < 96 * 22; ++i) nonzero += m.denoiseOutput.weights[i] != 0;
  EXPECT_GT(nonzero, 96 * 22 / 2);
}

TEST(RnnSuppress, OneBadSampleCostsAtMostItsOwnFrame) {
  struct Case {
    const char* name;
    float value;
  };
  const Case cases[] = {{"NaN", std::numeric_limits<float>::quiet_NaN()},
                        {"+inf", std::numeric_limits<float>::infinity()},
                        {"-inf", -std::numeric_limits<float>::infinity()},
                        {"1e30", 1e30f},
                        {"-3.4e38", -3.4e38f}};
  // Pink noise with a 200 Hz buzz, so that every stage (pitch, network) is busy.
  std::vector<float> in = PinkNoise(200 * RNN_FRAME, 16000, 1000, 9);
  for (size_t n = 0; n < in.size(); ++n) in[n] += float(3000 * std::sin(2 * M_PI * 200.0 * double(n) / 48000));
  RnnState* clean = RnnState_Create();
  ASSERT_NE(clean, nullptr);
  const std::vector<float> reference = Suppress(clean, in);
  RnnState_Destroy(clean);
  constexpr size_t kBadFrame = 100;
  for (const Case& c : cases) {
    std::vector<float> bad = in;  // one sample of one frame
    bad[kBadFrame * RNN_FRAME + 123] = c.value;
    RnnState* state = RnnState_Create();
    ASSERT_NE(state, nullptr);
    const std::vector<float> out = Suppress(state, bad);
    size_t notFinite = 0;
    for (size_t n = kBadFrame * RNN_FRAME; n < out.size(); ++n) notFinite += !std::isfinite(out[n]);
    EXPECT_EQ(notFinite, 0u) << c.name;
    // Half a second after the bad frame the output has the level it has without it.
    const size_t from = (kBadFrame + 50) * RNN_FRAME, to = out.size();
    const double change = 20 * std::log10(Rms(out, from, to) / Rms(reference, from, to));
    EXPECT_NEAR(change, 0.0, 1.0) << c.name;
    RnnState_Destroy(state);
  }
}

TEST(RnnSuppress, TenMinutesAtFortyEightKilohertzAllocateNothing) {
  RnnState* state = RnnState_Create();
  ASSERT_NE(state, nullptr);
  // Noise with a second of silence in every two, so that silent frames take their own way.
  std::vector<float> noise = WhiteNoise(200 * RNN_FRAME, 2000, 8);
  std::fill(noise.begin() + 100 * RNN_FRAME, noise.end(), 0.0f);
  std::vector<float> out(RNN_FRAME);
  const testsupport::AllocationCount count;
  constexpr int kCalls = 10 * 60 * 100;
  for (int call = 0; call < kCalls; ++call)
    rnn_suppress_frame(state, out.data(), &noise[size_t(call % 200) * RNN_FRAME]);
  EXPECT_EQ(count.Made(), 0u);
  RnnState_Destroy(state);
}

}  // namespace
