// The output band guard: transparent until a loud flat block in 7.9-18.8 kHz, then the
// bank's output for exactly 2000 frames; the bank alone reconstructs its input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "media_processor/algorithm/audio/aec/common/FrequencyTransform.h"
#include "media_processor/algorithm/audio/aec/common/OutputBandGuard.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/TempDir.h"

namespace {

// A generated table file split into its numbers and the text around them.
struct Tables {
  std::string text;
  std::vector<double> values;
};

Tables ReadTables(const std::string& source) {
  static const std::regex number(R"(-?[0-9]+\.[0-9]+(e[-+]?[0-9]+)?f)");
  Tables tables;
  auto from = source.cbegin();
  for (std::sregex_iterator it(source.cbegin(), source.cend(), number), end; it != end; ++it) {
    tables.text.append(from, (*it)[0].first);
    tables.text += '#';
    tables.values.push_back(std::stod(it->str()));
    from = (*it)[0].second;
  }
  tables.text.append(from, source.cend());
  return tables;
}

constexpr int kGuardDelay = GUARD_TAPS - GUARD_BLOCK;  // the bank's latency

std::unique_ptr<OutputBandGuardState> NewGuard() {
  auto guard = std::make_unique<OutputBandGuardState>();
  OutputBandGuard_Init(guard.get());
  return guard;
}

// Runs whole frames of in through the guard; the per-frame answers in results.
std::vector<int16_t> RunGuard(const std::vector<int16_t>& in, OutputBandGuardState* guard,
                              std::vector<int32_t>* results = nullptr) {
  std::vector<int16_t> out(in.size() / GUARD_FRAME * GUARD_FRAME);
  for (size_t f = 0; f + GUARD_FRAME <= in.size(); f += GUARD_FRAME) {
    const int32_t r = OutputBandGuard(&in[f], &out[f], guard);
    if (results != nullptr) results->push_back(r);
  }
  return out;
}

TEST(OutputBandGuard, SpeechThatNeverMeetsTheTestComesOutBitIdentical) {
  const testsupport::Pcm speech = testsupport::FarEndSpeech(60.0);
  ASSERT_FALSE(speech.samples.empty()) << "espeak-ng and sox make the fixture";
  auto guard = NewGuard();
  std::vector<int32_t> results;
  const std::vector<int16_t> out = RunGuard(speech.samples, guard.get(), &results);
  EXPECT_TRUE(out == std::vector<int16_t>(speech.samples.begin(), speech.samples.begin() + long(out.size())));
  EXPECT_EQ(std::count(results.begin(), results.end(), 1), 0);
}

TEST(OutputBandGuard, BandNoiseStartsAHoldOfExactly2000FramesThenTheInputPassesAgain) {
  // Noise made flat per band: one tone of random phase at every band centre of
  // 7.9-18.8 kHz. (Single blocks of white band noise are too uneven band by band to pass
  // the flatness test but now and then.)
  testsupport::Pcm noise;
  noise.rate = 48000;
  noise.samples.resize(30 * GUARD_FRAME);
  std::mt19937 random(3);
  std::uniform_real_distribution<double> phase(0.0, 2 * M_PI);
  std::vector<double> phases(30);
  for (double& p : phases) p = phase(random);
  for (size_t i = 0; i < noise.samples.size(); ++i) {
    double v = 0;
    for (int b = 0; b < 30; ++b) v += 600.0 * std::cos(2 * M_PI * 375.0 * (21 + b) * double(i) / 48000.0 + phases[size_t(b)]);
    noise.samples[i] = int16_t(v);
  }
  const testsupport::Pcm tone = testsupport::Tone(48000, 1000.0, -20.0, 1.0);
  // Five frames of tone, 20 of band noise from the middle of the file (a single block of
  // noise passes the flatness test only now and then), then tone.
  std::vector<int16_t> in(tone.samples.begin(), tone.samples.begin() + 5 * GUARD_FRAME);
  in.insert(in.end(), noise.samples.begin() + 5 * GUARD_FRAME, noise.samples.begin() + 25 * GUARD_FRAME);
  while (in.size() < size_t(2100 * GUARD_FRAME)) in.insert(in.end(), tone.samples.begin(), tone.samples.begin() + 48 * GUARD_FRAME);
  in.resize(size_t(2100 * GUARD_FRAME));

  auto guard = NewGuard();
  std::vector<int32_t> results;
  std::vector<int16_t> out(in.size());
  int firstDetection = -1, lastDetection = -1;
  for (int f = 0; f < 2100; ++f) {
    results.push_back(OutputBandGuard(&in[size_t(f * GUARD_FRAME)], &out[size_t(f * GUARD_FRAME)], guard.get()));
    if (guard->hold == GUARD_HOLD_FRAMES - 1) {
      lastDetection = f;
      if (firstDetection < 0) firstDetection = f;
    }
  }
  ASSERT_GE(firstDetection, 5) << "the noise is detected, the tone is not";
  ASSERT_LE(lastDetection, 25) << "the bank's history holds the noise one frame longer at most";
  for (int f = 0; f < 2100; ++f) {
    const bool held = f >= firstDetection && f < lastDetection + GUARD_HOLD_FRAMES;
    ASSERT_EQ(results[size_t(f)], held ? 1 : 0) << "frame " << f;
    const bool same = std::equal(&in[size_t(f * GUARD_FRAME)], &in[size_t((f + 1) * GUARD_FRAME)], &out[size_t(f * GUARD_FRAME)]);
    if (!held) {
      ASSERT_TRUE(same) << "frame " << f;
    }
  }
  EXPECT_EQ(std::count(results.begin(), results.end(), 1), lastDetection + GUARD_HOLD_FRAMES - firstDetection);
}

// The bands of the guard's newest block, analysed from its history as the guard does.
std::vector<float> GuardNewestBands(const OutputBandGuardState& guard) {
  std::vector<float> u(GUARD_POINTS);
  for (int k = 0; k < GUARD_POINTS; ++k) {
    u[size_t(k)] = guard.history[k] * GuardWindow[GUARD_TAPS - 1 - k] +
                   guard.history[k + GUARD_POINTS] * GuardWindow[GUARD_TAPS - 1 - k - GUARD_POINTS] +
                   guard.history[k + 2 * GUARD_POINTS] * GuardWindow[GUARD_TAPS - 1 - k - 2 * GUARD_POINTS];
  }
  RealFFT_128(u.data(), 1);
  return u;
}

TEST(OutputBandGuard, ADetectedBlockGetsBands4To63OfTheLastUndetectedBlockTimes1414) {
  // A 1 kHz tone, then flat multi-tone band noise (one tone per band of 7.9-18.8 kHz). The
  // noise starts three blocks before a frame edge: the blocks that see both are not flat,
  // so the last block of that frame is the last one not detected, and the next frame is
  // detected throughout.
  constexpr size_t kNoiseStart = 2 * GUARD_FRAME + 12 * GUARD_BLOCK;
  std::vector<int16_t> in(6 * GUARD_FRAME);
  for (size_t i = 0; i < in.size(); ++i) {
    double v = 0;
    if (i < kNoiseStart) {
      v = 3000.0 * std::sin(2 * M_PI * 1000.0 * double(i) / 48000.0);
    } else {
      for (int b = 0; b < 30; ++b) v += 600.0 * std::cos(2 * M_PI * 375.0 * (21 + b) * double(i) / 48000.0 + 0.7 * b * b);
    }
    in[i] = int16_t(v);
  }
  auto guard = NewGuard();
  std::vector<int16_t> out(GUARD_FRAME);
  std::vector<float> lastUndetected;
  bool previousEndedUndetected = false;
  int checkedFrames = 0;
  for (int f = 0; f < 6; ++f) {
    const std::vector<float> storedBefore(guard->stored, guard->stored + GUARD_POINTS);
    const int32_t held = OutputBandGuard(&in[size_t(f * GUARD_FRAME)], out.data(), guard.get());
    const std::vector<float> newest = GuardNewestBands(*guard);
    bool endedUndetected = true;
    for (int k = 8; k < GUARD_POINTS; ++k) endedUndetected = endedUndetected && guard->stored[k] == 1.414f * newest[size_t(k)];
    if (f < 2) {
      ASSERT_EQ(held, 0) << "the tone is not detected, frame " << f;
      ASSERT_TRUE(endedUndetected) << "an undetected block keeps 1.414 x its bands 4-63, frame " << f;
    }
    const bool allDetected = guard->hold == GUARD_HOLD_FRAMES - 1 &&
                             std::equal(storedBefore.begin(), storedBefore.end(), guard->stored);
    if (allDetected && previousEndedUndetected) {
      // The guard leaves the newest block's inverse transform in current: its spectrum holds
      // that block's own bands 0-3 and 1.414 x bands 4-63 of the last block not detected.
      ++checkedFrames;
      std::vector<float> spectrum(guard->current, guard->current + GUARD_POINTS);
      RealFFT_128(spectrum.data(), 1);
      float scale = 0;
      for (float v : lastUndetected) scale = std::max(scale, std::abs(v));
      for (int k = 0; k < 8; ++k) EXPECT_NEAR(spectrum[size_t(k)], newest[size_t(k)], 1e-4f * scale) << "frame " << f << " value " << k;
      for (int k = 8; k < GUARD_POINTS; ++k) {
        EXPECT_NEAR(spectrum[size_t(k)], 1.414f * lastUndetected[size_t(k)], 1e-4f * scale) << "frame " << f << " value " << k;
      }
    }
    if (endedUndetected) lastUndetected = newest;
    previousEndedUndetected = endedUndetected;
  }
  EXPECT_EQ(checkedFrames, 1) << "one frame detected throughout right after a frame that ended undetected";
}

TEST(OutputBandGuard, TheBankAloneReconstructsASineAtFortyDbOrBetter) {
  // At -30 dBFS the window's leakage into 7.9-18.8 kHz stays under the detector's level.
  const testsupport::Pcm tone = testsupport::Tone(48000, 1000.0, -30.0, 1.0);
  auto guard = NewGuard();
  guard->hold = 1 << 20;  // the bank's output throughout
  const std::vector<int16_t> out = RunGuard(tone.samples, guard.get());
  double signal = 0, error = 0;
  for (size_t i = GUARD_FRAME; i + kGuardDelay < out.size(); ++i) {
    signal += double(tone.samples[i]) * tone.samples[i];
    const double e = double(out[i + kGuardDelay]) - tone.samples[i];
    error += e * e;
  }
  EXPECT_GE(10 * std::log10(signal / error), 40.0) << "after the bank's latency of " << kGuardDelay;
}

TEST(OutputBandGuard, OutputBeyondSixteenBitsSaturatesInsteadOfWrapping) {
  // A full-scale square wave: the bank's ripple at its edges passes +-32767.
  std::vector<int16_t> in(20 * GUARD_FRAME);
  for (size_t i = 0; i < in.size(); ++i) in[i] = (i / 24) % 2 ? -32767 : 32767;
  auto guard = NewGuard();
  guard->hold = 1 << 20;
  const std::vector<int16_t> out = RunGuard(in, guard.get());
  EXPECT_EQ(*std::max_element(out.begin(), out.end()), 32767);
  EXPECT_EQ(*std::min_element(out.begin(), out.end()), -32768);
  for (size_t i = 2 * GUARD_FRAME; i < out.size(); ++i)
    ASSERT_LT(std::abs(int(out[i]) - int(in[i - kGuardDelay])), 20000) << "wrapped at " << i;
}

TEST(OutputBandGuard, FramesAllocateNothing) {
  // Band noise and silence, so both the detected and the pass-through paths run.
  std::vector<int16_t> in(40 * GUARD_FRAME);
  for (size_t i = 20 * GUARD_FRAME; i < in.size(); ++i) {
    double v = 0;
    for (int b = 0; b < 30; ++b) v += 600.0 * std::cos(2 * M_PI * 375.0 * (21 + b) * double(i) / 48000.0 + 0.7 * b * b);
    in[i] = int16_t(v);
  }
  auto guard = NewGuard();
  std::vector<int16_t> out(in.size());
  std::vector<int32_t> results;
  results.reserve(40);
  OutputBandGuard(in.data(), out.data(), guard.get());
  const testsupport::AllocationCount count;
  for (size_t f = 1; f < 40; ++f) results.push_back(OutputBandGuard(&in[f * GUARD_FRAME], &out[f * GUARD_FRAME], guard.get()));
  EXPECT_EQ(count.Made(), 0u);
  EXPECT_EQ(results.back(), 1) << "the hold ran";
}

TEST(OutputBandGuard, TheDesignerWritesTheCommittedTables) {
  testsupport::TempDir dir;
  const std::string source = AEC_COMMON_SOURCE_DIR;
  ASSERT_EQ(testsupport::Shell("/usr/bin/python3 " + source + "/design_guard_band_tables.py " + (dir / "t.cpp")), 0);
  // The optimiser's last digits depend on the machine's BLAS kernels, so the numbers are
  // compared within a tolerance far below what the guard can hear; the text between
  // them (names, sizes, order) must match exactly.
  const Tables designed = ReadTables(testsupport::ReadFile(dir / "t.cpp"));
  const Tables committed = ReadTables(testsupport::ReadFile(source + "/GuardBandTables.cpp"));
  EXPECT_EQ(designed.text, committed.text);
  ASSERT_EQ(designed.values.size(), committed.values.size());
  for (size_t i = 0; i < designed.values.size(); ++i)
    ASSERT_NEAR(designed.values[i], committed.values[i], 1e-5) << "value " << i;
}

TEST(OutputBandGuard, GuardWindowHasItsPrototypeShape) {
  EXPECT_EQ(std::max_element(GuardWindow, GuardWindow + GUARD_TAPS) - GuardWindow, 192);
  EXPECT_NEAR(GuardWindow[192], 0.86504, 0.001);
  EXPECT_NEAR(GuardWindow[0], -0.00244, 0.0002);
  EXPECT_NEAR(GuardWindow[GUARD_TAPS - 1], -0.00868, 0.0002);
  double squares = 0, asymmetry = 0;
  for (int i = 0; i < GUARD_TAPS; ++i) {
    squares += double(GuardWindow[i]) * GuardWindow[i];
    asymmetry = std::max(asymmetry, double(std::abs(GuardWindow[i] - GuardWindow[GUARD_TAPS - 1 - i])));
    if (i < 88 || i > 296) {
      ASSERT_LT(GuardWindow[i], 0.0f) << i;
    }
  }
  EXPECT_NEAR(squares, 64.0, 0.01);
  EXPECT_LT(asymmetry, 0.01);
}

}  // namespace
