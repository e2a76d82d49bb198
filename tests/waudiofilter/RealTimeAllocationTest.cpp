// The playout and network threads make no allocation once warm: 50 calls warm every
// pool, scratch buffer and decoder, then 1,000 more allocate nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Sonvix/waudiofilter/AudioGroup.h"
#include "Sonvix/waudiofilter/RealTimeAudioSourceBuffer.h"
#include "tests/support/AllocationCounter.h"
#include "tests/waudiofilter/ReceiveTestSupport.h"

namespace {

using receivetest::FrozenClock;

constexpr int kWarmUp = 50;
constexpr int kCalls = 1000;
constexpr uint32_t kPullBytes = 960;  // 10 ms at 48 kHz mono

// 20 ms Opus payloads of a tone, encoded once for every source of every test.
const std::vector<std::vector<uint8_t>>& OpusPayloads() {
  static const std::vector<std::vector<uint8_t>> payloads = [] {
    std::vector<std::vector<uint8_t>> made;
    for (uint32_t k = 0; k < 16; ++k) {
      const std::vector<uint8_t> packet = receivetest::OpusPacket(20, 0);
      made.emplace_back(packet.begin() + audio_filter::kAudioPacketHeaderBytes, packet.end());
    }
    return made;
  }();
  return payloads;
}

// A group of Opus sources fed one 20 ms packet every second pull, as the network
// thread would, each with a header level that moves so the selection keeps changing.
class MixRig {
 public:
  MixRig(int sources, bool selective) : m_selective(selective) {
    WAVEFORMATEX format;
    audio_filter::MakePcmFormat(&format, 48000, 1);
    m_group.Create(format);
    for (int i = 0; i < sources; ++i) m_ids.push_back(m_group.AddSource(audio_filter::AUDIO_SOURCE_ENCODED, nullptr, uint32_t(i + 1)));
    OpusPayloads();
  }
  // One pull of 10 ms, after the packets due by then.
  void Step() {
    if (m_step % 2 == 0) {
      for (size_t i = 0; i < m_ids.size(); ++i) WritePacket(i);
      ++m_packet;
    }
    ++m_step;
    FrozenClock::Advance(10);
    m_group.Mix(m_selective, m_out, kPullBytes);
  }
  bool Heard() const {
    for (uint32_t i = 0; i < kPullBytes; ++i)
      if (m_out[i] != 0) return true;
    return false;
  }

 private:
  void WritePacket(size_t source) {
    const std::vector<uint8_t>& payload = OpusPayloads()[m_packet % OpusPayloads().size()];
    audio_filter::AudioPacketHeader header;
    header.codecId = audio_filter::AUDIO_CODEC_OPUS;
    header.rateCode = 3;
    header.durationCode = audio_filter::AudioDurationCode(20);
    header.timeStamp = m_packet * 20;
    header.levelMode = 1;
    header.level = uint8_t((source * 37 + m_packet * 11) % 100);
    audio_filter::WriteAudioPacketHeader(header, m_packetBytes);
    std::memcpy(m_packetBytes + audio_filter::kAudioPacketHeaderBytes, payload.data(), payload.size());
    m_group.WriteSourceData(m_ids[source], m_packetBytes,
                            uint32_t(audio_filter::kAudioPacketHeaderBytes + payload.size()));
  }

  audio_filter::CAudioGroup m_group;
  std::vector<uint32_t> m_ids;
  bool m_selective;
  uint32_t m_step = 0;
  uint32_t m_packet = 0;
  uint8_t m_packetBytes[1500] = {};
  uint8_t m_out[kPullBytes] = {};
};

struct MixCase {
  const char* name;
  int sources;
  bool selective;
};

TEST(RealTimeAllocation, MixPullsAllocateNothingOnceWarm) {
  const MixCase cases[] = {
      {"selective, 6 sources", 6, true},
      {"selective, 50 sources", 50, true},
      {"plain, 6 sources", 6, false},
  };
  for (const MixCase& c : cases) {
    SCOPED_TRACE(c.name);
    FrozenClock clock;
    MixRig rig(c.sources, c.selective);
    for (int i = 0; i < kWarmUp; ++i) rig.Step();
    ASSERT_TRUE(rig.Heard()) << "the sources play by the end of the warm-up";
    testsupport::AllocationCount count;
    for (int i = 0; i < kCalls; ++i) rig.Step();
    EXPECT_EQ(count.Made(), 0u);
    EXPECT_TRUE(rig.Heard());
  }
}

TEST(RealTimeAllocation, SourceBufferWritesAndReadsAllocateNothingOnceWarm) {
  for (const bool encoded : {true, false}) {
    SCOPED_TRACE(encoded ? "encoded" : "raw");
    FrozenClock clock;
    audio_filter::AudioBufferPool pool(5);
    audio_filter::RealTimeAudioSourceBuffer buffer(encoded, 1);
    buffer.SetAllocator(&pool);
    std::vector<uint8_t> small = receivetest::OpusPacket(20, 0);
    // A larger packet after the warm-up must not grow a record either.
    std::vector<uint8_t> large = small;
    large.resize(1200, 0x55);
    uint32_t read = 0;
    auto step = [&](int i) {
      const std::vector<uint8_t>& packet = i % 7 == 0 ? large : small;
      buffer.Write(packet.data(), uint32_t(packet.size()), uint32_t(i) * 20, 20);
      // Two writes for every read, so the queue also runs into its 2500 ms bound.
      if (i % 2 == 0) {
        if (audio_filter::CAudioBuffer* record = buffer.Read()) {
          ++read;
          buffer.FreeBuffer(record);
        }
      }
      FrozenClock::Advance(10);
    };
    for (int i = 0; i < kWarmUp; ++i) step(i);
    // The queue is kept at its bound from here on.
    for (int i = kWarmUp; i < 400; ++i) step(i);
    testsupport::AllocationCount count;
    for (int i = 400; i < 400 + kCalls; ++i) step(i);
    EXPECT_EQ(count.Made(), 0u);
    EXPECT_GT(read, 0u);
  }
}

}  // namespace
