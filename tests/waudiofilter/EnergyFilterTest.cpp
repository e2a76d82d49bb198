/*
 * Checks a meter that turns 16-bit samples into a level from 0 to 100, by direct calls and by
 * blocks gathered over time. Expected levels follow d = int(20 log10(mean / 32768) + 96), scaled
 * as (d * 100 - 2000) / 76 and clamped. The ageing test freezes the shared test clock, moves it in
 * microseconds and must reset it at its end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Sonvix/waudiofilter/EnergyFilter.h"
#include "platform/clock.h"
#include "tests/support/AudioFixtures.h"

namespace {

using audio_filter::CEnergyFilter;

std::vector<int16_t> Filled(size_t n, int16_t value) { return std::vector<int16_t>(n, value); }

int Calc(CEnergyFilter& meter, const std::vector<int16_t>& samples) {
  return meter.CalcEnergy(reinterpret_cast<const uint8_t*>(samples.data()), uint32_t(samples.size() * 2));
}

TEST(CEnergyFilter, EdgeValuesOfTheScale) {
  CEnergyFilter meter;
  EXPECT_EQ(Calc(meter, Filled(480, 1000)), 0) << "no function before Init";
  ASSERT_TRUE(meter.Init());
  struct Case {
    std::vector<int16_t> samples;
    int level;
  };
  // For 328, 20 log10(328 / 32768) is -39.99, so d = 56 and 3600 / 76 gives 47. -32768 reaches d =
  // 96 and exactly 100, while 32767 falls just short, is cut to 95 and gives 98.
  const Case cases[] = {
      {Filled(480, 0), 0},
      {Filled(480, 32767), 98},  // d = 95
      {Filled(480, -32768), 100},  // only full scale reaches 100
      {Filled(480, 328), 47},  // d = 56
      {Filled(480, -328), 47},
      {Filled(480, 3), 0},  // 20 dB and below
      {Filled(1, 32767), 98},
      {{}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Calc(meter, c.samples), c.level) << c.samples.size();
  // One odd byte is no sample.
  const int16_t loud = 32767;
  EXPECT_EQ(meter.CalcEnergy(reinterpret_cast<const uint8_t*>(&loud), 1), 0);
}

TEST(CEnergyFilter, SoxSinesGiveTheLevelOfTheirMeanAmplitude) {
  CEnergyFilter meter;
  ASSERT_TRUE(meter.Init());
  for (int db : {0, -3, -10, -20, -40, -60, -70}) {
    // sox's "vol" sets the peak relative to full scale.
    const std::string path = testsupport::SoxSynthWav("1 sine 1000 vol " + std::to_string(db) + "dB", 48000, 1);
    testsupport::Pcm tone;
    ASSERT_TRUE(testsupport::ReadWav(path, &tone)) << db;
    uint64_t sum = 0;
    for (int16_t s : tone.samples) sum += uint64_t(std::abs(int(s)));
    const int level = Calc(meter, tone.samples);
    EXPECT_EQ(level, audio_filter::LevelOfMeanAmplitude(double(sum / tone.samples.size()))) << db;
    // And against the sine itself: mean |A sin| = 2A / pi.
    const double mean = 32767.0 * std::pow(10.0, db / 20.0) * 2 / M_PI;
    const int d = int(20 * std::log10(mean / 32768) + 96);
    // The measured mean is cut to an integer before the logarithm, which shows at low levels: 6.6
    // at -70 dB becomes 6, giving d = 21 and level 1 instead of 22 and 2.
    EXPECT_NEAR(level, std::clamp((d * 100 - 2000) / 76, 0, 100), 1) << db;
  }
}

TEST(CEnergyFilter, AccumulatedLevelRefreshesEvery100msAndAgesOutAfter500ms) {
  platform::FreezeClockForTest();
  CEnergyFilter meter;
  ASSERT_TRUE(meter.Init());
  const std::vector<int16_t> block = Filled(160, 328);
  const auto* bytes = reinterpret_cast<const uint8_t*>(block.data());
  // After the tenth block the clock reaches 100 ms, but the level is refreshed inside Accumulate,
  // so it stays 0 until the eleventh call.
  for (int i = 0; i < 10; ++i) {
    meter.Accumulate(bytes, 320);
    platform::AdvanceClockForTest(10'000);
  }
  EXPECT_EQ(meter.GetEnergy(), 0) << "nothing measured before 100 ms";
  meter.Accumulate(bytes, 320);  // 100 ms: the ten blocks before become the level
  EXPECT_EQ(meter.GetEnergy(), 47);
  platform::AdvanceClockForTest(500'000);
  EXPECT_EQ(meter.GetEnergy(), 47) << "500 ms is still fresh";
  platform::AdvanceClockForTest(1'000);
  EXPECT_EQ(meter.GetEnergy(), 0) << "501 ms is stale";

  // A direct calculation also replaces the stored level and restarts its age.
  EXPECT_EQ(Calc(meter, Filled(160, 32767)), 98);
  EXPECT_EQ(meter.GetEnergy(), 98);
  platform::AdvanceClockForTest(501'000);
  EXPECT_EQ(meter.GetEnergy(), 0);
  platform::ResetClockForTest();
}

TEST(EnergyFunctions, SumAbsoluteAmplitudes) {
  // Bytes count as signed: 0x81 is -127 and 0xFF is -1, so all five add up to 271.
  const uint8_t eight[] = {0x81, 0x7F, 0x00, 0xFF, 0x10};
  EXPECT_EQ(audio_filter::EnergyMono8(eight, 5), 1u + 127 + 0 + 127 + 16);
  EXPECT_EQ(audio_filter::EnergyStereo8(eight, 4), 1u + 127 + 0 + 127);
  const int16_t sixteen[] = {-3, 4, -32768, 32767};
  const auto* bytes = reinterpret_cast<const uint8_t*>(sixteen);
  EXPECT_EQ(audio_filter::EnergyMono16(bytes, 4), 3u + 4 + 32768 + 32767);
  // The count covers the samples of both channels together, not stereo frames.
  EXPECT_EQ(audio_filter::EnergyStereo16(bytes, 4), 3u + 4 + 32768 + 32767);
  EXPECT_EQ(audio_filter::GetEnergyFunc(1, 16), &audio_filter::EnergyMono16);
  EXPECT_EQ(audio_filter::GetEnergyFunc(2, 8), &audio_filter::EnergyStereo8);
  EXPECT_EQ(audio_filter::GetEnergyFunc(3, 16), nullptr);
  EXPECT_EQ(audio_filter::GetEnergyFunc(1, 24), nullptr);
}

}  // namespace
