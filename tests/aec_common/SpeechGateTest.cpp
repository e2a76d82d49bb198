// The echo canceller's output speech gate: the strong-speech analysis, its running minima
// and onset hold, the decimator beside sox, the look-back line and the fader, and the gate
// as a whole, one per AudioCore.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "media_processor/algorithm/audio/aec/common/AudioCore.h"
#include "media_processor/algorithm/audio/aec/common/DetectorTables.h"
#include "media_processor/algorithm/audio/aec/common/SpeechGate.h"
#include "tests/aec_common/SpeechCases.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/TempDir.h"

namespace {

std::unique_ptr<DetectStrongSpeechState> NewStrong() {
  auto d = std::make_unique<DetectStrongSpeechState>();
  DetectStrongSpeech_Init(48000, d.get());
  return d;
}

std::unique_ptr<SpeechGate> NewGate() {
  auto gate = std::make_unique<SpeechGate>();
  SpeechGate_Init(gate.get());
  return gate;
}

TEST(StrongSpeech, WindowIsTheEchoDetectorsBellInQ12) {
  const int32_t* w = StrongSpeechWindow();
  const struct {
    int n, value;
  } points[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1}, {5, 1}, {120, 1399}, {239, 4095}, {240, 4095}, {360, 1372}, {479, 0}};
  for (const auto& p : points) EXPECT_EQ(w[p.n], p.value) << p.n;
}

// The integer band powers against the DFT of the folded block computed in doubles, on
// the same Q12 window and scaling: tones at each band's centre and noise.
TEST(StrongSpeech, BandPowersFollowTheFoldedDft) {
  const int32_t* w = StrongSpeechWindow();
  std::mt19937 random(5);
  std::normal_distribution<double> normal(0.0, 1.0);
  std::vector<std::vector<int16_t>> blocks;
  for (int k = 1; k <= 18; k += 3) {
    std::vector<int16_t> tone(STRONG_SPEECH_BLOCK);
    for (int n = 0; n < STRONG_SPEECH_BLOCK; ++n) tone[n] = int16_t(std::lround(8000 * std::cos(2 * M_PI * 400.0 * k * n / 48000 + 0.3)));
    blocks.push_back(tone);
  }
  std::vector<int16_t> noise(STRONG_SPEECH_BLOCK);
  for (int16_t& s : noise) s = int16_t(std::lround(3000 * normal(random)));
  blocks.push_back(noise);
  for (size_t b = 0; b < blocks.size(); ++b) {
    auto d = NewStrong();
    DetectStrongSpeech(blocks[b].data(), d.get());
    double folded[120];
    for (int c = 0; c < 120; ++c) {
      folded[c] = 0;
      for (int m = 0; m < 4; ++m) folded[c] += double(w[c + 120 * m]) * blocks[b][c + 120 * m];
    }
    for (int k = 1; k <= 18; ++k) {
      double re = 0, im = 0;
      for (int c = 0; c < 120; ++c) {
        re += folded[c] * std::cos(2 * M_PI * k * c / 120);
        im -= folded[c] * std::sin(2 * M_PI * k * c / 120);
      }
      const int shift = k <= 2 ? 12 : (k == 3 ? 11 : 10);
      const double scale = 8.0 * std::ldexp(1.0, shift);  // the accumulators hold 1/8 of the DFT
      re = std::clamp(re / scale, -8192.0, 8192.0);
      im = std::clamp(im / scale, -8192.0, 8192.0);
      const double expected = re * re + im * im;
      const double got = d->history[k - 1][d->blockIndex];
      // Magnitudes: the integer shifts cost a few units of the 8192 scale.
      EXPECT_NEAR(std::sqrt(got), std::sqrt(expected), 0.01 * std::sqrt(expected) + 30.0) << "block " << b << " band " << k;
    }
  }
}

// Powers crafted per band, the minima held at 0 for the excess sums.
TEST(StrongSpeech, OnsetHoldNeedsFourRisingSumsFromAbove99999) {
  const struct {
    const char* name;
    std::vector<int64_t> sums;
    std::vector<int> holds;  // onsetHold after each block
  } cases[] = {
      {"rising from above 99,999", {100000, 110000, 120000, 130000, 5, 5}, {0, 0, 0, 19, 18, 17}},
      {"rising from 99,999", {99999, 110000, 120000, 130000, 140000}, {0, 0, 0, 0, 19}},
      {"one fall", {200000, 300000, 250000, 400000, 500000, 600000}, {0, 0, 0, 0, 0, 19}},
      {"steady and loud", {300000, 300000, 300000, 300000}, {0, 0, 0, 19}},
  };
  for (const auto& c : cases) {
    auto d = NewStrong();
    std::memset(d->minimum, 0, sizeof(d->minimum));
    for (size_t i = 0; i < c.sums.size(); ++i) {
      int32_t powers[STRONG_SPEECH_BANDS] = {};
      powers[0] = int32_t(c.sums[i]);
      FarEndSignalDetect(powers, d.get());
      EXPECT_EQ(d->onsetHold, c.holds[i]) << c.name << ", block " << i;
      EXPECT_EQ(d->quiet, c.sums[i] < 90000) << c.name;
      EXPECT_EQ(d->strong, c.sums[i] > 4000000) << c.name;
    }
  }
  // Held for 20 blocks: 19 after the block that set it, 0 twenty blocks on.
  auto d = NewStrong();
  std::memset(d->minimum, 0, sizeof(d->minimum));
  int32_t powers[STRONG_SPEECH_BANDS] = {};
  for (int32_t sum : {100000, 100001, 100002, 100003}) {
    powers[0] = sum;
    FarEndSignalDetect(powers, d.get());
  }
  powers[0] = 0;
  for (int block = 1; block <= 19; ++block) {
    EXPECT_GT(d->onsetHold, 0) << block;
    FarEndSignalDetect(powers, d.get());
  }
  EXPECT_EQ(d->onsetHold, 0);
  // The excess counts only over 100 x each band's minimum.
  d->minimum[0] = 1000;
  d->minimum[1] = 1000;
  powers[0] = 150000;
  powers[1] = 50000;
  FarEndSignalDetect(powers, d.get());
  EXPECT_EQ(d->lastSum, 50000);
}

TEST(StrongSpeech, RunningMinimumFollowsDownAndClimbsAfter600Blocks) {
  auto d = NewStrong();
  // Four equal blocks: the mean the tracker reads is the value.
  auto feed = [&](int32_t value) {
    for (auto& band : d->history) std::fill(band, band + 4, value);
    RunningMin(d.get());
  };
  feed(5000);
  EXPECT_EQ(d->minimum[0], 5000);
  // Louder for a long time: after 200 blocks the candidate follows, after 600 it takes over.
  for (int i = 0; i < 600; ++i) feed(9000);
  EXPECT_EQ(d->minimum[0], 5000);
  EXPECT_EQ(d->candidate[0], 9000);
  feed(9000);
  EXPECT_EQ(d->minimum[0], 9000);
  EXPECT_EQ(d->count[0], 200);
  EXPECT_EQ(d->candidate[0], 10000000);
}

// Best SNR of x beside reference over lags -3..3, the reference scaled by its best gain.
double GateDecimatorSnr(const std::vector<double>& x, const std::vector<double>& reference) {
  double best = -100;
  for (int lag = -3; lag <= 3; ++lag) {
    double cross = 0, power = 0;
    for (size_t i = 10; i + 10 < x.size() && i + lag < reference.size(); ++i) {
      cross += x[i] * reference[i + lag];
      power += reference[i + lag] * reference[i + lag];
    }
    const double gain = cross / power;
    double signal = 0, error = 0;
    for (size_t i = 10; i + 10 < x.size() && i + lag < reference.size(); ++i) {
      const double r = gain * reference[i + lag];
      signal += r * r;
      error += (x[i] - r) * (x[i] - r);
    }
    best = std::max(best, 10 * std::log10(signal / error));
  }
  return best;
}

TEST(Decimate8k, MatchesSoxOnSpeech) {
  testsupport::TempDir dir;
  const std::string in = testsupport::SpeechWav(0, 48000, 1);
  ASSERT_FALSE(in.empty());
  testsupport::Pcm speech, reference;
  ASSERT_TRUE(testsupport::ReadWav(in, &speech));
  // sox's own conversion of the input delayed by the filter's 32.5 samples (65 at 96 kHz).
  const std::string ref = dir / "ref.wav";
  ASSERT_EQ(testsupport::Shell("sox -D '" + in + "' -b 16 " + ref + " rate -v 96k delay 65s rate -v 8k"), 0);
  ASSERT_TRUE(testsupport::ReadWav(ref, &reference));
  std::vector<int32_t> history(DECIMATE8K_HISTORY, 0);
  std::vector<double> ours, exact;
  for (size_t at = 0; at + 480 <= speech.samples.size(); at += 480) {
    int16_t out[80];
    Decimate8k(48000, &speech.samples[at], out, history.data());
    ours.insert(ours.end(), out, out + 80);
  }
  // The same taps in double precision: what the filter itself allows beside sox.
  for (size_t j = 0; j + 480 <= ours.size() * 6; j += 6) {
    double sum = 0;
    for (int k = 0; k < 66; ++k)
      if (j >= size_t(k)) sum += speech.samples[j - size_t(k)] * (kSpeechGateDecimate48k[k] / 32768.0);
    exact.push_back(sum);
  }
  const std::vector<double> sox(reference.samples.begin(), reference.samples.end());
  const double oursBesideSox = GateDecimatorSnr(ours, sox), exactBesideSox = GateDecimatorSnr(exact, sox);
  const double oursBesideExact = GateDecimatorSnr(ours, exact);
  std::printf("decimator beside sox: SNR %.1f dB (its taps in double precision: %.1f dB); beside those: %.1f dB\n",
              oursBesideSox, exactBesideSox, oursBesideExact);
  // The given taps ripple by +-1.8 dB in the pass band, which holds any such filter near
  // 18 dB beside a flat resampler; the integer filter must lose nothing on top of that
  // beyond its per-product truncation (about -33 LSB of offset).
  EXPECT_GE(oursBesideSox, exactBesideSox - 0.5);
  EXPECT_GE(exactBesideSox, 17.0);
  EXPECT_GE(oursBesideExact, 35.0);
}

TEST(Decimate8k, KeepsHistoryAcrossBlocksAtEachRate) {
  const struct {
    int rate, block;
  } rates[] = {{48000, 480}, {32000, 320}, {16000, 160}};
  for (const auto& r : rates) {
    const testsupport::Pcm tone = testsupport::Tone(r.rate, 500.0, -6.0, 0.2);
    std::vector<int32_t> history(DECIMATE8K_HISTORY, 0);
    std::vector<int16_t> out;
    for (size_t at = 0; at + size_t(r.block) <= tone.samples.size(); at += size_t(r.block)) {
      int16_t low[80];
      Decimate8k(r.rate, &tone.samples[at], low, history.data());
      out.insert(out.end(), low, low + 80);
    }
    // A 500 Hz tone at 8 kHz: 16 samples a period, no seam at the block edges.
    double peak = 0, error = 0;
    for (size_t i = 100; i + 16 < out.size(); ++i) {
      peak = std::max(peak, std::abs(double(out[i])));
      error = std::max(error, std::abs(double(out[i + 16]) - out[i]));
    }
    EXPECT_GT(peak, 10000) << r.rate;
    EXPECT_LT(error, 0.02 * peak) << r.rate;
  }
  // Another rate leaves the output as it was.
  std::vector<int32_t> history(DECIMATE8K_HISTORY, 0);
  int16_t in[480] = {1000}, out[80];
  std::fill(out, out + 80, int16_t(7));
  Decimate8k(44100, in, out, history.data());
  for (int16_t s : out) EXPECT_EQ(s, 7);
}

TEST(Fader, EndWeightsDoNoMixing) {
  std::vector<int16_t> signal(480), alt(480);
  for (int i = 0; i < 480; ++i) signal[i] = int16_t(i * 50 - 12000), alt[i] = int16_t(-i * 30 + 7000);
  Fader f;
  fader_Init(48000, &f);
  std::vector<int16_t> out = signal;
  fader(1, out.data(), alt.data(), &f);
  EXPECT_EQ(out, signal);
  EXPECT_EQ(f.weight, 32767);
  f.weight = 0;
  fader(0, out.data(), alt.data(), &f);
  EXPECT_EQ(out, alt);
  // Between them, one step of 33 a sample at 48 kHz (200 at another rate).
  f.weight = 0;
  out = signal;
  fader(1, out.data(), alt.data(), &f);
  EXPECT_EQ(f.weight, 480 * 33);
  EXPECT_EQ(out[0], int16_t(((33 * signal[0]) >> 15) + (((32767 - 33) * alt[0]) >> 15)));
  Fader slow;
  fader_Init(8000, &slow);
  slow.weight = 32767;
  out = signal;
  fader(0, out.data(), alt.data(), &slow);
  EXPECT_EQ(slow.weight, 32767 - 80 * 200);
}

// A block filled with one value, different for each block.
std::vector<int16_t> Marked(int value) { return std::vector<int16_t>(480, int16_t(value)); }

TEST(LookBack, MutesAfterLongStrongSignalAndReturnsOnSpeechThroughTheRamp) {
  auto d = NewStrong();
  Fader f;
  fader_Init(48000, &f);
  SpeechGateRuns runs{};
  const std::vector<int16_t> alt(480, -5);
  int block = 0;
  // Strong signal without speech: undelayed until the gate mutes, as nothing was muted yet.
  d->strong = 1;
  d->quiet = 0;
  for (; block < 56; ++block) {
    std::vector<int16_t> out = Marked(1000 + block);
    LookBack(out.data(), alt.data(), 0, 0, &runs, d.get(), &f);
    if (block < 55) {
      EXPECT_EQ(runs.muted, 0) << block;
      EXPECT_EQ(out[100], 1000 + block) << block;
    }
  }
  EXPECT_EQ(runs.muted, 1);
  EXPECT_EQ(d->fadeLeft, 12);
  for (int i = 0; i < 3; ++i, ++block) {
    std::vector<int16_t> out = Marked(1000 + block);
    LookBack(out.data(), alt.data(), 0, 0, &runs, d.get(), &f);
  }
  EXPECT_EQ(f.weight, 0);
  {
    std::vector<int16_t> out = Marked(1000 + block++);
    LookBack(out.data(), alt.data(), 0, 0, &runs, d.get(), &f);
    EXPECT_EQ(out, alt) << "muted: comfort noise only";
  }
  // Speech in quiet blocks: the delay shrinks from 12 by one a block, and the signal comes
  // back through a ramp of 993 samples.
  d->strong = 0;
  d->quiet = 1;
  const int weights[] = {480 * 33, 960 * 33, 32767};
  for (int i = 0; i < 12; ++i, ++block) {
    std::vector<int16_t> out = Marked(1000 + block);
    LookBack(out.data(), alt.data(), 1, 0, &runs, d.get(), &f);
    EXPECT_EQ(d->fadeLeft, 11 - i);
    if (i < 3) {
      EXPECT_EQ(f.weight, weights[i]) << i;
    }
    if (i == 2) {
      // The ramp ends at its 993rd sample (33 into this block); no mixing after it.
      const int older = 1000 + block - 12 + i, newer = older + 1;
      for (int n = 40; n < 480; ++n) {
        const int faded = ((1024 * (959 - 2 * n) / 959) * older >> 10) + ((1024 * (2 * n) / 959) * newer >> 10);
        ASSERT_EQ(out[n], (32767 * faded) >> 15) << n;
      }
    }
    if (i >= 3) {
      // The cross-fade runs from the older delayed block to the next one.
      const int older = 1000 + block - (12 - i), newer = older + 1;
      EXPECT_EQ(out[0], older) << i;
      EXPECT_NEAR(out[479], newer, 2) << i;
    }
  }
  // Caught up: no delay left.
  std::vector<int16_t> out = Marked(4242);
  LookBack(out.data(), alt.data(), 1, 0, &runs, d.get(), &f);
  EXPECT_EQ(out, Marked(4242));
  // The muted mark stays until the analyser's restart flag clears it.
  EXPECT_EQ(runs.muted, 1);
  LookBack(out.data(), alt.data(), 1, 1, &runs, d.get(), &f);
  EXPECT_EQ(runs.muted, 0);
}

TEST(SpeechGate, DisabledItLeavesTheOutputAndItsDetectorsAlone) {
  const testsupport::Pcm speech = SpeechAfterQuietNoise(0, 48000);
  ASSERT_FALSE(speech.samples.empty());
  auto gate = NewGate();
  const SpeechGate before = *gate;
  const std::vector<int16_t> comfort(480, 99);
  for (size_t at = 0; at + 480 <= speech.samples.size(); at += 480) {
    std::vector<int16_t> out(speech.samples.begin() + long(at), speech.samples.begin() + long(at) + 480);
    SpeechGate_Process(gate.get(), out.data(), comfort.data());
    ASSERT_TRUE(std::equal(out.begin(), out.end(), speech.samples.begin() + long(at))) << at;
  }
  EXPECT_EQ(std::memcmp(gate.get(), &before, sizeof(before)), 0) << "no detector ran";
  // Not initialised: nothing either, even when enabled.
  SpeechGate blank{};
  blank.enabled = 1;
  std::vector<int16_t> out(480, 1234);
  SpeechGate_Process(&blank, out.data(), comfort.data());
  EXPECT_EQ(out, std::vector<int16_t>(480, 1234));
  EXPECT_EQ(blank.bufferFill, 0);
}

// The gate's output over a recording, half by half.
std::vector<int16_t> Gated(SpeechGate* gate, const std::vector<int16_t>& in, int16_t comfort) {
  const std::vector<int16_t> noise(480, comfort);
  std::vector<int16_t> out(in.begin(), in.begin() + long(in.size() / 480 * 480));
  for (size_t at = 0; at < out.size(); at += 480) SpeechGate_Process(gate, &out[at], noise.data());
  return out;
}

TEST(SpeechGate, EnabledItPassesUnmutedSpeechUndelayedAndRunsItsDetectorsThreeInFour) {
  const testsupport::Pcm speech = SpeechAfterQuietNoise(1, 48000);
  ASSERT_FALSE(speech.samples.empty());
  auto gate = NewGate();
  SpeechGate_SetEnable(gate.get(), 1);
  const std::vector<int16_t> out = Gated(gate.get(), std::vector<int16_t>(speech.samples.begin(), speech.samples.begin() + 48000), 0);
  // The quiet lead-in: never muted, so no look-back to replay or catch up.
  for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], speech.samples[i]) << i;
  EXPECT_EQ(gate->tonal.analysisCount, 100 * 3 / 4 * 80 / 128);
}

// Loud noise after a quiet lead-in mutes the gate with its real detectors; the speech
// that follows comes back replayed from 12 halves behind and catches up to none, and no
// half of it allocates.
TEST(SpeechGate, AfterAMuteSpeechIsReplayedTwelveHalvesLateAndCatchesUpWithoutAllocating) {
  const testsupport::Pcm quiet = testsupport::Noise(48000, -60.0, 1.0, 5);
  const testsupport::Pcm loud = testsupport::Noise(48000, -12.0, 2.0, 6);
  const testsupport::Pcm speech = SpeechAfterQuietNoise(1, 48000);
  ASSERT_FALSE(quiet.samples.empty() || loud.samples.empty() || speech.samples.empty());
  std::vector<int16_t> in(quiet.samples.begin(), quiet.samples.begin() + 48000);
  in.insert(in.end(), loud.samples.begin(), loud.samples.begin() + 2 * 48000);
  const size_t speechAt = in.size();
  in.insert(in.end(), speech.samples.begin(), speech.samples.end());
  in.resize(in.size() / 480 * 480);
  auto gate = NewGate();
  SpeechGate_SetEnable(gate.get(), 1);
  const std::vector<int16_t> comfort(480, 7);
  std::vector<int16_t> out = in;
  std::vector<int> lookBack;
  size_t mutedAt = 0, allocated = 0;
  for (size_t at = 0; at < out.size(); at += 480) {
    testsupport::AllocationCount count;
    SpeechGate_Process(gate.get(), &out[at], comfort.data());
    if (at >= 4 * 480) allocated += count.Made();
    lookBack.push_back(gate->detector.fadeLeft);
    if (!mutedAt && gate->runs.muted) mutedAt = at;
  }
  EXPECT_EQ(allocated, 0u);
  ASSERT_GT(mutedAt, size_t(48000)) << "the loud noise mutes the gate";
  ASSERT_LT(mutedAt, speechAt);
  // Muted: the rest of the noise is comfort noise only, once the fader has swung.
  const size_t half = speechAt / 480 - 1;
  EXPECT_EQ(lookBack[half], 12);
  EXPECT_TRUE(std::equal(comfort.begin(), comfort.end(), out.begin() + long(half * 480)));
  // The speech comes back: while the look-back stays at 12 after the fader's ramp, a
  // half is the input 12 halves earlier, and the look-back then counts down to none.
  size_t back = 0;
  while (back < lookBack.size() && !(out[back * 480] != 7 && back * 480 >= speechAt)) ++back;
  ASSERT_LT(back, lookBack.size()) << "the speech never came back";
  size_t replayed = 0;
  for (size_t h = back + 3; h < lookBack.size() && lookBack[h] == 12 && lookBack[h - 1] == 12; ++h) {
    ASSERT_TRUE(std::equal(out.begin() + long(h * 480), out.begin() + long(h * 480 + 480),
                           in.begin() + long((h - 12) * 480)))
        << h;
    ++replayed;
  }
  EXPECT_GT(replayed, 0u) << "no half replayed at the full look-back";
  EXPECT_EQ(lookBack.back(), 0) << "the look-back caught up";
}

TEST(SpeechGate, EachAudioCoreOwnsItsGate) {
  const testsupport::Pcm speech = SpeechAfterQuietNoise(0, 48000);
  ASSERT_FALSE(speech.samples.empty());
  AudioCore* first = AudioCore_Create();
  ASSERT_NE(first, nullptr);
  // Set up last, after the blocks and the tuning record: initialised, off, not behind.
  EXPECT_EQ(first->speechGate.initialised, 1);
  EXPECT_EQ(first->speechGate.enabled, 0);
  EXPECT_EQ(first->speechGate.detector.fadeLeft, 0);
  EXPECT_EQ(first->speechGate.fader.weight, 32767);
  EXPECT_EQ(first->speechGate.tonal.lowFloor, 10000000);
  SpeechGate_SetEnable(&first->speechGate, 1);
  const std::vector<int16_t> once = Gated(&first->speechGate, speech.samples, -3);
  // A second core created after the first has run, and the first fed on beside it: the
  // second answers as the first did from its start.
  AudioCore* second = AudioCore_Create();
  SpeechGate_SetEnable(&second->speechGate, 1);
  Gated(&first->speechGate, speech.samples, 11);
  EXPECT_EQ(Gated(&second->speechGate, speech.samples, -3), once);
  AudioCore_Free(first);
  AudioCore_Free(second);
}

}  // namespace
