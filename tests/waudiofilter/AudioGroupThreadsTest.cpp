#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "Sonvix/waudiofilter/AudioGroup.h"
#include "tests/support/AudioReceiveDoubles.h"
#include "tests/waudiofilter/ReceiveTestSupport.h"

namespace {

// A network thread writes, the playout thread mixes and a control thread reads reports
// and swaps callbacks, all on one group at once; each runs a bounded number of rounds.
TEST(AudioGroupThreads, WritersReaderAndControlShareTheGroup) {
  audio_filter::CAudioGroup group(false);
  WAVEFORMATEX format;
  audio_filter::MakePcmFormat(&format, 48000, 1);
  ASSERT_TRUE(group.Create(format));
  const uint32_t a = group.AddSource(audio_filter::AUDIO_SOURCE_ENCODED, nullptr, 1);
  const uint32_t b = group.AddSource(audio_filter::AUDIO_SOURCE_ENCODED, nullptr, 2);
  ASSERT_EQ(group.StartSourceTrace(a), 0);
  ASSERT_EQ(group.StartSourceStatistic(a), 0);
  ASSERT_EQ(group.SetSourceReportInterval(a, 1, 0), 0);
  const std::vector<uint8_t> packet = receivetest::OpusPacket(20, 0, 60);
  constexpr int kRounds = 400;
  std::atomic<int> mixed{0};
  std::thread writer([&] {
    for (int i = 0; i < kRounds; ++i) {
      group.WriteSourceData(a, packet.data(), uint32_t(packet.size()));
      group.WriteSourceData(b, packet.data(), uint32_t(packet.size()));
    }
  });
  std::thread reader([&] {
    std::vector<uint8_t> out(1920);
    for (int i = 0; i < kRounds; ++i) {
      group.Mix(i % 2 == 0, out.data(), uint32_t(out.size()));
      ++mixed;
    }
  });
  testsupport::ReversedDataRecorder reversed;
  testsupport::CartonStatsRecorder stalls;
  for (int i = 0; i < kRounds; ++i) {
    group.SetReversedDataCallback(a, i % 2 ? &reversed : nullptr);
    uint32_t rate, delay, decodeMs, reserved;
    group.GetSourceStatistic(a, &rate, &delay, &decodeMs, &reserved);
    group.GetSourceTrace(a, "stream", &stalls);
    group.GetSourceEnergy(b);
  }
  writer.join();
  reader.join();
  EXPECT_EQ(mixed.load(), kRounds);
  EXPECT_TRUE(group.RemoveSource(a));
  EXPECT_TRUE(group.RemoveSource(b));
}

// The network thread makes the decoder a packet of a new codec needs while the playout
// thread decodes with the one it has and then takes the new one over.
TEST(AudioGroupThreads, DecodersMadeOnWriteAreTakenOverByThePlayout) {
  audio_filter::CAudioGroup group(false);
  WAVEFORMATEX format;
  audio_filter::MakePcmFormat(&format, 48000, 1);
  ASSERT_TRUE(group.Create(format));
  const uint32_t id = group.AddSource(audio_filter::AUDIO_SOURCE_ENCODED, nullptr, 1);
  audio_filter::AudioPacketHeader amrHeader;
  amrHeader.codecId = audio_filter::AUDIO_CODEC_AMRWB;
  amrHeader.rateCode = 1;
  amrHeader.durationCode = 1;
  const std::vector<uint8_t> packets[] = {receivetest::OpusPacket(40, 0, 60), receivetest::Packet(amrHeader, {0x7C})};
  constexpr int kRounds = 300;
  std::thread writer([&] {
    for (int i = 0; i < kRounds; ++i) {
      const std::vector<uint8_t>& packet = packets[(i / 30) % 2];
      group.WriteSourceData(id, packet.data(), uint32_t(packet.size()));
      if (i % 30 == 29) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  std::thread reader([&] {
    std::vector<uint8_t> out(960);
    for (int i = 0; i < 2 * kRounds; ++i) group.Mix(false, out.data(), uint32_t(out.size()));
  });
  writer.join();
  reader.join();
  EXPECT_TRUE(group.RemoveSource(id));
}

}  // namespace
