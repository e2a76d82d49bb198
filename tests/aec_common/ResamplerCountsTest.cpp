// How many samples each converter takes and gives, and that its blocks join seamlessly.
#include <gtest/gtest.h>

#include <cmath>

#include "media_processor/algorithm/audio/aec/common/Rate441To48.h"
#include "tests/aec_common/ConverterCases.h"

namespace {

// The counts are exact from the first call on a fresh converter: in * to / from, such as 441 *
// 48000 / 44100 = 480.
TEST(ResamplerCounts, EachConverterGivesItsRatioOfSamples) {
  const struct {
    int from, to, in, out;
  } cases[] = {
      {44100, 48000, 441, 480}, {44100, 48000, 882, 960}, {48000, 44100, 960, 882}, {48000, 44100, 480, 441},
      {32000, 48000, 320, 480}, {48000, 16000, 480, 160}, {48000, 8000, 960, 160},  {8000, 48000, 160, 960},
      {16000, 48000, 320, 960}, {48000, 32000, 960, 640}, {12000, 48000, 4, 16},    {12000, 48000, 240, 960},
      {24000, 48000, 8, 16},    {24000, 48000, 480, 960}, {48000, 12000, 16, 4},    {48000, 12000, 960, 240},
      {48000, 24000, 16, 8},    {48000, 24000, 960, 480},
  };
  for (const auto& c : cases) {
    auto converter = MakeConverter({c.from, c.to});
    ASSERT_TRUE(converter);
    const std::vector<int16_t> in(c.in, 100);
    // The 64 extra samples hold a marker value, so a write past the promised count shows up in the
    // loop below.
    std::vector<int16_t> out(c.out + 64, 0x5A5A);
    EXPECT_EQ(converter->Run(in.data(), c.in, out.data()), c.out) << c.from << " to " << c.to << ", " << c.in;
    // Nothing written past the count.
    for (size_t i = c.out; i < out.size(); ++i) ASSERT_EQ(out[i], 0x5A5A) << c.from << " to " << c.to;
  }
}

// A sine plus noise from a fixed seed, the same on every run. The unsigned multiplication wraps by
// definition, and the peak of 12000 + 8192 = 20192 fits 16 bits.
std::vector<int16_t> TestSignal(size_t length) {
  std::vector<int16_t> s(length);
  uint32_t noise = 12345;
  for (size_t i = 0; i < length; ++i) {
    noise = noise * 1103515245 + 12345;
    s[i] = static_cast<int16_t>(12000 * std::sin(i * 0.05) + static_cast<int16_t>(noise >> 16) / 4);
  }
  return s;
}

TEST(ResamplerCounts, FeedingInBlocksEqualsOneCallOnTheWholeSignal) {
  for (const ConverterRates& rates : AllConverters()) {
    // Longer than one 44.1 kHz history block, so that the long call is split inside.
    const std::vector<int16_t> signal = TestSignal(rates.from == 44100 ? 147 * 18 : 48 * 60);
    auto whole = MakeConverter(rates);
    // The largest ratio is 6, from 8 to 48 kHz, so six times the input is room enough; the
    // returned count then trims the buffer.
    std::vector<int16_t> once(signal.size() * 6 + 16);
    once.resize(whole->Run(signal.data(), static_cast<int>(signal.size()), once.data()));

    // Single blocks, and for the 44.1 kHz pair also the 10 ms pieces the engine passes.
    std::vector<int> pieces{whole->Block()};
    if (rates.from == 44100) pieces.push_back(441);
    if (rates.to == 44100) pieces.push_back(480);
    for (int piece : pieces) {
      auto blocks = MakeConverter(rates);
      std::vector<int16_t> joined;
      // The signal length must be a multiple of every piece, or the tail would be left out and the
      // comparison fail: 147 * 18 = 2646 is 6 * 441, and 48 * 60 = 2880 is 6 * 480.
      for (size_t at = 0; at + piece <= signal.size(); at += piece) {
        std::vector<int16_t> out(piece * 6 + 16);
        out.resize(blocks->Run(signal.data() + at, piece, out.data()));
        joined.insert(joined.end(), out.begin(), out.end());
      }
      EXPECT_EQ(joined, once) << RatesName(rates) << " in pieces of " << piece;
    }
    EXPECT_EQ(once.size(), signal.size() * rates.to / rates.from) << RatesName(rates);
  }
}

TEST(ResamplerCounts, The44k1PairGivesTheRemainderOfItsRatioForAnyCount) {
  // Up to counts whose products with 480 or 441 no longer fit 32 bits.
  for (int count : {0, 147, 441, 440, 959, 960, 100000, 5000000}) {
    const std::vector<int16_t> in(count, 100);
    std::vector<int16_t> out(static_cast<size_t>(count) * 480 / 441 + 160);
    for (bool up : {true, false}) {
      int16_t* history = Rate441To48_Create();
      ASSERT_NE(history, nullptr);
      // No valid remainder is negative, so -1 shows whether the call stored one, even for a count
      // of 0.
      int remainder = -1;
      const int written = up ? Rate441To48(history, in.data(), count, out.data(), &remainder)
                             : Rate48To441(history, in.data(), count, out.data(), &remainder);
      Rate441To48_Free(history);
      // The remainder covers the whole count, while samples come only from full blocks. For 440
      // samples up, 440 * 480 % 441 is 402, and two blocks of 147 give 320 samples. The 64-bit
      // product matters at 5000000, where times 480 is 2.4 billion.
      EXPECT_EQ(remainder, up ? int64_t{count} * 480 % 441 : int64_t{count} * 441 % 480) << count << " up " << up;
      EXPECT_EQ(written, up ? count / 147 * 160 : count / 160 * 147) << count << " up " << up;
    }
  }
}

}  // namespace
