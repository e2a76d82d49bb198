// The speech detectors on the loudest inputs a 16-bit path can carry: full-scale square
// waves, samples alternating between -32768 and 32767, full-scale DC and clipped speech.
// Run under the undefined-behaviour sanitizer, these reach every fixed-point product and
// sum at its largest; the checks here catch results that wrap instead of saturating.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "media_processor/algorithm/audio/aec/common/DetectorTables.h"
#include "media_processor/algorithm/audio/aec/common/ResidualCrest.h"
#include "media_processor/algorithm/audio/aec/common/SpeechGate.h"
#include "media_processor/algorithm/audio/aec/common/TonalDetector.h"
#include "tests/aec_common/SpeechCases.h"

namespace {

struct ExtremeSignal {
  std::string name;
  std::vector<int16_t> samples;
};

// A full-scale square of `period` samples (half high, half low).
std::vector<int16_t> ExtremeSquare(size_t length, size_t period) {
  std::vector<int16_t> out(length);
  for (size_t i = 0; i < length; ++i) out[i] = (i % period) < period / 2 ? int16_t(32767) : int16_t(-32768);
  return out;
}

// The extreme inputs at `rate`, `seconds` long: squares of 2 samples (alternating
// -32768/32767), 6 and 10 samples and 100 Hz; DC at both rails; full-scale clicks every
// 10 ms; silence then alternation (the restart after constant frames); speech clipped at
// 24 dB of gain.
std::vector<ExtremeSignal> ExtremeSignals(int rate, double seconds) {
  const size_t length = size_t(rate * seconds);
  std::vector<ExtremeSignal> out;
  out.push_back({"alternating", ExtremeSquare(length, 2)});
  out.push_back({"square 6", ExtremeSquare(length, 6)});
  out.push_back({"square 10", ExtremeSquare(length, 10)});
  out.push_back({"square 100 Hz", ExtremeSquare(length, size_t(rate / 100))});
  out.push_back({"dc high", std::vector<int16_t>(length, 32767)});
  out.push_back({"dc low", std::vector<int16_t>(length, -32768)});
  std::vector<int16_t> clicks(length, 0);
  for (size_t i = 0; i < length; i += size_t(rate / 100)) clicks[i] = (i / size_t(rate / 100)) % 2 ? -32768 : 32767;
  out.push_back({"clicks", clicks});
  std::vector<int16_t> restart = ExtremeSquare(length, 2);
  std::fill(restart.begin(), restart.begin() + long(length / 3), int16_t(0));
  out.push_back({"silence then alternating", restart});
  // The tonal detectors' high-pass driven to its largest output (about three times full
  // scale): each sample at the rail of the sign of the impulse response, time-reversed.
  double h[400] = {}, state[4] = {};
  const double a[4] = {1, -2.8304152, 2.6707685, -0.8394280}, b[4] = {0.91839725, -2.7519085, 2.7519085, -0.91839725};
  for (int n = 0; n < 400; ++n) {
    const double x = (n == 0 ? 1.0 : 0.0) - a[1] * state[1] - a[2] * state[2] - a[3] * state[3];
    h[n] = b[0] * x + b[1] * state[1] + b[2] * state[2] + b[3] * state[3];
    state[3] = state[2], state[2] = state[1], state[1] = x;
  }
  std::vector<int16_t> worst(length);
  for (size_t i = 0; i < length; ++i) worst[i] = h[399 - i % 400] >= 0 ? int16_t(32767) : int16_t(-32768);
  out.push_back({"high-pass worst case", worst});
  const testsupport::Pcm speech = SpeechAfterQuietNoise(0, rate);
  if (!speech.samples.empty()) {
    std::vector<int16_t> clipped(length);
    for (size_t i = 0; i < length; ++i)
      clipped[i] = int16_t(std::clamp(16 * int32_t(speech.samples[(i + size_t(rate)) % speech.samples.size()]), -32768, 32767));
    out.push_back({"clipped speech", clipped});
  }
  return out;
}

bool IsFlag(int value) { return value == 0 || value == 1; }

TEST(SpeechDetectorsExtreme, FloatingPointTonalDetector) {
  for (const ExtremeSignal& signal : ExtremeSignals(8000, 3.0)) {
    auto state = std::make_unique<TonalDetectorState>();
    TonalDetector_Create(state.get());
    for (size_t at = 0; at + 160 <= signal.samples.size(); at += 160) {
      uint8_t speech = 9;
      float level = -1;
      const int n = (at / 160) % 3 == 0 ? 80 : 160;
      ASSERT_TRUE(IsFlag(TonalDetector_Process(state.get(), &signal.samples[at], n, &speech, &level))) << signal.name;
      ASSERT_TRUE(std::isfinite(level) && level >= 0) << signal.name << " at " << at;
      ASSERT_TRUE(IsFlag(speech)) << signal.name;
    }
  }
}

TEST(SpeechDetectorsExtreme, FixedPointTonalDetector) {
  for (const ExtremeSignal& signal : ExtremeSignals(8000, 3.0)) {
    for (int allowWeak : {0, 20}) {
      auto state = std::make_unique<TonalDetectorFx>();
      TonalDetectorFx_Init(state.get());
      TonalResultBlock block{};
      for (size_t at = 0; at + 960 <= signal.samples.size(); at += 960) {
        ASSERT_EQ(TonalDetectorFx_ProcessFrames(state.get(), &signal.samples[at], &block, allowWeak, 960), 1);
        ASSERT_EQ(block.frameCount, 12);
        for (const TonalResult& r : block.results) {
          ASSERT_TRUE(IsFlag(r.strong) && IsFlag(r.onset) && IsFlag(r.weak)) << signal.name;
          ASSERT_GE(r.level, 0) << signal.name << " at " << at;
          ASSERT_GE(r.peak, 0) << signal.name << " at " << at;
        }
      }
    }
  }
}

TEST(SpeechDetectorsExtreme, StrongSpeechAtEachRate) {
  for (int rate : {48000, 32000, 16000, 8000}) {
    const int block = rate / 100;
    for (const ExtremeSignal& signal : ExtremeSignals(rate, 1.0)) {
      auto d = std::make_unique<DetectStrongSpeechState>();
      DetectStrongSpeech_Init(rate, d.get());
      for (size_t at = 0; at + size_t(block) <= signal.samples.size(); at += size_t(block)) {
        ASSERT_TRUE(IsFlag(DetectStrongSpeech(&signal.samples[at], d.get()))) << signal.name;
        ASSERT_TRUE(d->onsetHold >= 0 && d->onsetHold <= 20) << signal.name;
        ASSERT_GE(d->lastSum, 0) << signal.name;
        for (int b = 0; b < STRONG_SPEECH_BANDS; ++b) {
          ASSERT_GE(d->minimum[b], 0) << signal.name << " band " << b;
          // Each part is clamped to 8192, so a band's power is at most 2 x 8192^2.
          for (int32_t p : d->history[b]) ASSERT_TRUE(p >= 0 && p <= 2 * 8192 * 8192) << signal.name;
        }
      }
    }
  }
}

TEST(SpeechDetectorsExtreme, DecimatorSaturatesInsteadOfWrapping) {
  const struct {
    int rate, taps;
    const int16_t* c;
  } filters[] = {{48000, 66, kSpeechGateDecimate48k}, {32000, 44, kSpeechGateDecimate32k}, {16000, 22, kSpeechGateDecimate16k}};
  for (const auto& f : filters) {
    const int step = f.rate / 8000, block = f.rate / 100;
    for (const ExtremeSignal& signal : ExtremeSignals(f.rate, 0.5)) {
      std::vector<int32_t> history(DECIMATE8K_HISTORY, 0);
      for (size_t at = 0; at + size_t(block) <= signal.samples.size(); at += size_t(block)) {
        int16_t out[80];
        Decimate8k(f.rate, &signal.samples[at], out, history.data());
        for (int j = 0; j < 80; ++j) {
          // The same sum in double precision, clipped to 16 bits; the per-product
          // truncation costs at most one unit per tap.
          const size_t now = at + size_t(j * step);
          double exact = 0;
          for (int k = 0; k < f.taps; ++k)
            if (now >= size_t(k)) exact += signal.samples[now - size_t(k)] * (f.c[k] / 32768.0);
          ASSERT_NEAR(out[j], std::clamp(exact, -32768.0, 32767.0), f.taps + 1.0)
              << f.rate << " " << signal.name << " at " << now;
        }
      }
    }
  }
}

TEST(SpeechDetectorsExtreme, GateOutputKeepsTheSignOfItsInputs) {
  // Squares whose period divides the block come back through the look-back ring and the
  // cross-fades sample for sample, and the comfort noise is silence: a wrapped sum shows
  // as a sample of the wrong sign.
  for (const ExtremeSignal& signal : ExtremeSignals(48000, 3.0)) {
    const bool repeatsEachBlock = signal.name == "alternating" || signal.name == "square 6" || signal.name == "square 10" ||
                                  signal.name == "dc high" || signal.name == "dc low" ||
                                  signal.name == "silence then alternating";
    if (!repeatsEachBlock) continue;
    auto gate = std::make_unique<SpeechGate>();
    SpeechGate_Init(gate.get());
    SpeechGate_SetEnable(gate.get(), 1);
    const std::vector<int16_t> comfort(SPEECH_GATE_HALF, 0);
    for (size_t at = 0; at + SPEECH_GATE_HALF <= signal.samples.size(); at += SPEECH_GATE_HALF) {
      int16_t out[SPEECH_GATE_HALF];
      std::copy_n(&signal.samples[at], SPEECH_GATE_HALF, out);
      SpeechGate_Process(gate.get(), out, comfort.data());
      for (int i = 0; i < SPEECH_GATE_HALF; ++i) {
        const int in = signal.samples[at + size_t(i)];
        ASSERT_TRUE(out[i] == 0 || (out[i] > 0) == (in > 0)) << signal.name << " at " << at + size_t(i);
      }
    }
  }
  // Clipped speech against full-scale comfort noise of the other sign: every path of the
  // gate (the mute, the fade back, the catch-up) mixes two rails and stays between them.
  for (const ExtremeSignal& signal : ExtremeSignals(48000, 8.0)) {
    if (signal.name != "clipped speech") continue;
    auto gate = std::make_unique<SpeechGate>();
    SpeechGate_Init(gate.get());
    SpeechGate_SetEnable(gate.get(), 1);
    std::vector<int16_t> comfort(SPEECH_GATE_HALF);
    for (int i = 0; i < SPEECH_GATE_HALF; ++i) comfort[size_t(i)] = i % 2 ? int16_t(-32768) : int16_t(32767);
    bool mixedOnTheWayDown = false;
    for (size_t at = 0; at + SPEECH_GATE_HALF <= signal.samples.size(); at += SPEECH_GATE_HALF) {
      int16_t out[SPEECH_GATE_HALF];
      std::copy_n(&signal.samples[at], SPEECH_GATE_HALF, out);
      const int32_t weightBefore = gate->fader.weight;
      SpeechGate_Process(gate.get(), out, comfort.data());
      const int32_t weightAfter = gate->fader.weight;
      mixedOnTheWayDown |= weightAfter < weightBefore && weightAfter > 0;
      for (int i = 0; i < SPEECH_GATE_HALF; ++i) {
        // The output is a mix of input blocks up to 13 back and the comfort noise.
        int low = comfort[size_t(i)], high = comfort[size_t(i)];
        for (int back = 0; back <= 13 && at >= size_t(back) * SPEECH_GATE_HALF; ++back) {
          const int v = signal.samples[at - size_t(back) * SPEECH_GATE_HALF + size_t(i)];
          low = std::min(low, v), high = std::max(high, v);
        }
        ASSERT_TRUE(out[i] >= std::min(low, 0) - 2 && out[i] <= std::max(high, 0) + 2)
            << signal.name << " at " << at + size_t(i) << ": " << out[i] << " outside " << low << ".." << high;
      }
    }
    EXPECT_TRUE(mixedOnTheWayDown) << "the gate never faded to the comfort noise";
  }
}

TEST(SpeechDetectorsExtreme, LookBackMixesRailsWithoutWrapping) {
  // The mute, the fade back and the twelve catch-up cross-fades on blocks near one rail,
  // with comfort noise at the same rail: every mix stays on that side, so a sum that
  // wraps shows as a sample of the other sign.
  for (const int sign : {1, -1}) {
    const int16_t rail = sign > 0 ? int16_t(32767) : int16_t(-32768);
    auto d = std::make_unique<DetectStrongSpeechState>();
    DetectStrongSpeech_Init(48000, d.get());
    Fader f;
    fader_Init(48000, &f);
    SpeechGateRuns runs{};
    const std::vector<int16_t> alt(480, rail);
    int crossFades = 0, fadesUp = 0, fadesDown = 0;
    for (int block = 0; block < 120; ++block) {
      const bool speaking = block >= 70;
      d->strong = speaking ? 0 : 1;
      d->quiet = speaking ? 1 : 0;
      std::vector<int16_t> out(480);
      for (int i = 0; i < 480; ++i) out[size_t(i)] = (i + block) % 3 ? rail : int16_t(sign * (30000 + block));
      const int fadeLeft = d->fadeLeft, weight = f.weight;
      LookBack(out.data(), alt.data(), speaking ? 1 : 0, 0, &runs, d.get(), &f);
      crossFades += d->fadeLeft < fadeLeft;
      fadesUp += f.weight > weight;
      fadesDown += f.weight < weight;
      for (int i = 0; i < 480; ++i)
        ASSERT_TRUE(out[size_t(i)] == 0 || (out[size_t(i)] > 0) == (sign > 0))
            << "sign " << sign << " block " << block << " sample " << i << ": " << out[size_t(i)];
    }
    EXPECT_EQ(runs.muted, 1);
    EXPECT_EQ(crossFades, 12);
    EXPECT_GE(fadesDown, 3);
    EXPECT_GE(fadesUp, 3);
  }
}

TEST(SpeechDetectorsExtreme, CrestDetector) {
  for (const ExtremeSignal& signal : ExtremeSignals(48000, 1.0)) {
    auto state = std::make_unique<ResidualCrestState>();
    ResidualCrest_Init(state.get());
    for (size_t at = 0; at + RESIDUAL_CREST_FRAME <= signal.samples.size(); at += RESIDUAL_CREST_FRAME) {
      ASSERT_TRUE(IsFlag(ResidualCrest_Detect(state.get(), &signal.samples[at]))) << signal.name;
      for (float crest : state->crestHistory) ASSERT_TRUE(std::isfinite(crest) && crest >= 0) << signal.name;
    }
  }
}

}  // namespace
