// How many samples each converter takes and gives, and that its blocks join seamlessly.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/aec_common/ConverterCases.h"

namespace {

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
    std::vector<int16_t> out(c.out + 64, 0x5A5A);
    EXPECT_EQ(converter->Run(in.data(), c.in, out.data()), c.out) << c.from << " to " << c.to << ", " << c.in;
    // Nothing written past the count.
    for (size_t i = c.out; i < out.size(); ++i) ASSERT_EQ(out[i], 0x5A5A) << c.from << " to " << c.to;
  }
}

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
    std::vector<int16_t> once(signal.size() * 6 + 16);
    once.resize(whole->Run(signal.data(), static_cast<int>(signal.size()), once.data()));

    // Single blocks, and for the 44.1 kHz pair also the 10 ms pieces the engine passes.
    std::vector<int> pieces{whole->Block()};
    if (rates.from == 44100) pieces.push_back(441);
    if (rates.to == 44100) pieces.push_back(480);
    for (int piece : pieces) {
      auto blocks = MakeConverter(rates);
      std::vector<int16_t> joined;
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

}  // namespace
