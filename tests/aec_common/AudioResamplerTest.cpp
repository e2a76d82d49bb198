// The SDK's resampler chain: whole blocks, the carry of partial blocks, refused calls, and
// the quality of the chained kinds against libsoxr at sox's very high quality.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

#include "media_processor/algorithm/audio/aec/common/AudioResampler.h"
#include "tests/aec_common/measure/AudioMeasure.h"

namespace {

struct ChainResampler {
  ChainResampler(int in, int out) { status = AudioResampler_Init(&r, in, out); }
  ~ChainResampler() { AudioResampler_Free(&r); }
  AudioResampler r;
  int status;
};

TEST(AudioResamplerChain, EverySupportedPairReportsItsKind) {
  const struct {
    int in, out, type;
  } cases[] = {
      {48000, 48000, 0},  {8000, 16000, 1},  {16000, 48000, 2},  {8000, 32000, 3},  {8000, 48000, 4},
      {16000, 8000, 5},   {32000, 48000, 6}, {8000, 44100, 7},   {48000, 16000, 8}, {48000, 32000, 9},
      {32000, 8000, 10},  {16000, 44100, 11}, {48000, 8000, 12}, {32000, 44100, 13}, {44100, 8000, 14},
      {44100, 16000, 15}, {44100, 32000, 16}, {44100, 48000, 17}, {48000, 44100, 18},
  };
  for (const auto& c : cases) {
    ChainResampler cr(c.in, c.out);
    EXPECT_EQ(cr.status, 0) << c.in << "->" << c.out;
    EXPECT_EQ(cr.r.Type, c.type) << c.in << "->" << c.out;
  }
  ChainResampler bad(48000, 22050);
  EXPECT_EQ(bad.status, -1);
  EXPECT_EQ(bad.r.Type, -1);
}

TEST(AudioResamplerChain, WholeBlocksCarryAndRefusals) {
  std::vector<int16_t> in(2000, 1000), out(4000);
  {
    ChainResampler cr(48000, 8000);
    EXPECT_EQ(AudioResampler_Process(&cr.r, in.data(), 960, out.data(), 160), 160);
    EXPECT_EQ(cr.r.CarryCount, 0);
    EXPECT_EQ(AudioResampler_Process(&cr.r, in.data(), 100, out.data(), 160), 16);
    EXPECT_EQ(cr.r.CarryCount, 4);
    // The 4 carried samples go first: 4 + 92 = 96 -> 16, nothing left.
    EXPECT_EQ(AudioResampler_Process(&cr.r, in.data(), 92, out.data(), 160), 16);
    EXPECT_EQ(cr.r.CarryCount, 0);
    // Less than a block waits whole, and is used next time.
    EXPECT_EQ(AudioResampler_Process(&cr.r, in.data(), 5, out.data(), 160), 0);
    EXPECT_EQ(AudioResampler_Process(&cr.r, in.data(), 5, out.data(), 160), 0);
    EXPECT_EQ(cr.r.CarryCount, 10);
    EXPECT_EQ(AudioResampler_Process(&cr.r, in.data(), 950, out.data(), 160), 160);
    EXPECT_EQ(cr.r.CarryCount, 0);
    // One sample short of room, null buffers, counts not positive.
    EXPECT_EQ(AudioResampler_Process(&cr.r, in.data(), 960, out.data(), 159), -1);
    EXPECT_EQ(AudioResampler_Process(&cr.r, nullptr, 960, out.data(), 160), -1);
    EXPECT_EQ(AudioResampler_Process(&cr.r, in.data(), 960, nullptr, 160), -1);
    EXPECT_EQ(AudioResampler_Process(&cr.r, in.data(), 0, out.data(), 160), -1);
    EXPECT_EQ(AudioResampler_Process(&cr.r, in.data(), 960, out.data(), 0), -1);
  }
  {
    ChainResampler cr(8000, 44100);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(AudioResampler_Process(&cr.r, in.data(), 80, out.data(), 441), 441);
  }
  {
    ChainResampler cr(48000, 22050);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(AudioResampler_Process(&cr.r, in.data(), 960, out.data(), 4000), -1);
  }
  // Re-initialised to other rates, the old carry is gone.
  {
    ChainResampler cr(48000, 8000);
    EXPECT_EQ(AudioResampler_Process(&cr.r, in.data(), 100, out.data(), 160), 16);
    EXPECT_EQ(AudioResampler_Init(&cr.r, 44100, 48000), 0);
    EXPECT_EQ(cr.r.CarryCount, 0);
    EXPECT_EQ(AudioResampler_Process(&cr.r, in.data(), 441, out.data(), 480), 480);
  }
}

// Converted in awkward chunks (carry in play on most calls).
std::vector<int16_t> ConvertInChunks(int inRate, int outRate, const std::vector<int16_t>& in) {
  ChainResampler cr(inRate, outRate);
  std::vector<int16_t> out;
  std::vector<int16_t> chunk(8192);
  size_t pos = 0;
  int step = 0;
  const int sizes[] = {333, 960, 17, 441, 1000};
  while (pos < in.size()) {
    const int n = static_cast<int>(std::min<size_t>(sizes[step++ % 5], in.size() - pos));
    const int got = AudioResampler_Process(&cr.r, in.data() + pos, n, chunk.data(), 8192);
    EXPECT_GE(got, 0);
    if (got < 0) break;
    out.insert(out.end(), chunk.begin(), chunk.begin() + got);
    pos += n;
  }
  return out;
}

TEST(AudioResamplerChain, ToneAndSpeechMatchSoxVeryHighQuality) {
  const struct {
    int in, out, top;
  } cases[] = {{48000, 8000, 2000}, {44100, 48000, 15000}, {16000, 48000, 6000}, {8000, 44100, 2000}};
  for (const auto& c : cases) {
    const int sourceRate = c.in;
    std::vector<int16_t> tone = aecmeasure::SoxTone(sourceRate, 1000, 2.0, 0.5);
    // The converters' pass band: the chain is measured where its stages are meant to be exact.
    std::vector<int16_t> speech = aecmeasure::SpeechAt(sourceRate, c.top);
    if (speech.size() > size_t(sourceRate) * 3 / 2)
      speech = std::vector<int16_t>(speech.begin() + sourceRate / 2, speech.begin() + sourceRate * 3 / 2);
    ASSERT_FALSE(tone.empty()) << "sox";
    ASSERT_FALSE(speech.empty()) << "espeak-ng and sox";
    for (const auto* signal : {&tone, &speech}) {
      const std::vector<int16_t> ours = ConvertInChunks(c.in, c.out, *signal);
      const std::vector<double> ref = aecmeasure::SoxrConvert(*signal, c.in, c.out);
      const aecmeasure::Comparison cmp = aecmeasure::CompareAligned(ours, ref, 200, 400);
      std::printf("%d -> %d %s: SNR %.1f dB (gain %.3f, delay %.2f)\n", c.in, c.out,
                  signal == &tone ? "tone" : "speech", cmp.snrDb, cmp.gain, cmp.delay);
      EXPECT_GE(cmp.snrDb, 30.0) << c.in << "->" << c.out;
    }
  }
}

}  // namespace

namespace {

// A rate pair of every kind.
struct ChainKindRates {
  int in, out, type;
};
constexpr ChainKindRates kChainKinds[] = {
    {48000, 48000, 0},  {8000, 16000, 1},   {16000, 48000, 2},  {8000, 32000, 3},  {8000, 48000, 4},
    {16000, 8000, 5},   {32000, 48000, 6},  {8000, 44100, 7},   {48000, 16000, 8}, {48000, 32000, 9},
    {32000, 8000, 10},  {16000, 44100, 11}, {48000, 8000, 12},  {32000, 44100, 13}, {44100, 8000, 14},
    {44100, 16000, 15}, {44100, 32000, 16}, {44100, 48000, 17}, {48000, 44100, 18},
};

std::vector<int16_t> ChainTestSignal(int n) {
  std::vector<int16_t> v(n);
  uint32_t s = 12345;
  for (int i = 0; i < n; ++i) {
    s = s * 1664525u + 1013904223u;
    v[i] = static_cast<int16_t>(static_cast<int>((s >> 16) % 16001) - 8000 + (i % 97) * 40);
  }
  return v;
}

}  // namespace

// Odd-sized calls on every kind: the output keeps the kind's exact ratio to the input
// consumed, the carry stays below one block, and the samples are those of one call over
// the same input (carried samples go first, in order).
TEST(AudioResamplerChain, EveryKindKeepsItsRatioAndOrderOverOddCalls) {
  const std::vector<int16_t> signal = ChainTestSignal(7056);
  const int size = static_cast<int>(signal.size());
  const int odd[] = {1, 3, 7, 13, 441, 97, 5, 159, 161, 1, 999, 31};
  for (const ChainKindRates& k : kChainKinds) {
    // The true ratio: 44100 goes through the 147:160 converter, so 80 samples at 8 kHz
    // give 441 at 44.1 kHz.
    const int g = std::gcd(k.in, k.out);
    const int rin = k.in / g, rout = k.out / g;
    std::vector<int16_t> whole(size * 6), inParts;
    int wholeCount, wholeCarry;
    {
      ChainResampler cr(k.in, k.out);
      ASSERT_EQ(cr.r.Type, k.type);
      wholeCount = AudioResampler_Process(&cr.r, signal.data(), size, whole.data(), size * 6);
      wholeCarry = cr.r.CarryCount;
      ASSERT_GE(wholeCount, 0) << k.type;
      EXPECT_EQ(int64_t{wholeCount} * rin, int64_t{size - wholeCarry} * rout) << k.type;
      EXPECT_LT(wholeCarry, 441) << k.type;
    }
    ChainResampler cr(k.in, k.out);
    std::vector<int16_t> chunk(size * 6);
    int64_t fed = 0;
    size_t pos = 0;
    for (int step = 0; pos < signal.size(); ++step) {
      const int n = static_cast<int>(std::min<size_t>(odd[step % 12], signal.size() - pos));
      const int got = AudioResampler_Process(&cr.r, signal.data() + pos, n, chunk.data(), size * 6);
      ASSERT_GE(got, 0) << "kind " << k.type << " call " << step;
      inParts.insert(inParts.end(), chunk.begin(), chunk.begin() + got);
      pos += n;
      fed += n;
      // Everything not carried has been converted at the kind's ratio.
      EXPECT_EQ((fed - cr.r.CarryCount) * rout, int64_t{static_cast<int>(inParts.size())} * rin)
          << "kind " << k.type << " call " << step;
      EXPECT_LT(cr.r.CarryCount, 441) << "kind " << k.type;
    }
    EXPECT_EQ(cr.r.CarryCount, wholeCarry) << "kind " << k.type;
    ASSERT_EQ(static_cast<int>(inParts.size()), wholeCount) << "kind " << k.type;
    EXPECT_TRUE(std::equal(inParts.begin(), inParts.end(), whole.begin())) << "kind " << k.type;
  }
}

