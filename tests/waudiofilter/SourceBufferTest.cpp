/*
 * Checks how the real-time and offline source buffers decide which queued audio to hand out, hold
 * or drop. A test writes stamped packets or frames, backed by a small buffer pool, reads records
 * back and gives each one back through FreeBuffer. Time moves only when a test advances the frozen
 * clock, so delays and drop counts come out as exact numbers. The real-time buffer sets the play
 * time from what it reads, while the offline buffer needs a play time clock before it yields
 * anything.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "Sonvix/waudiofilter/OfflineAudioSourceBuffer.h"
#include "Sonvix/waudiofilter/RealTimeAudioSourceBuffer.h"
#include "tests/support/AudioReceiveDoubles.h"
#include "tests/waudiofilter/ReceiveTestSupport.h"

namespace {

using receivetest::FrozenClock;

TEST(RealTimeSourceBuffer, WriteFindingTwoAndAHalfSecondsDropsDownToTheStartDelay) {
  FrozenClock clock;
  receivetest::LogCapture log;
  audio_filter::AudioBufferPool pool(5);
  audio_filter::RealTimeAudioSourceBuffer buffer(false, 7);
  buffer.SetAllocator(&pool);
  const uint8_t frame[640] = {};
  // Every frame arrives at once: the estimate stays 0 and the start delay 80.
  for (int i = 0; i < 125; ++i) ASSERT_TRUE(buffer.Write(frame, sizeof frame, 0, 20));
  // 125 frames of 20 ms reach the 2500 ms limit and nothing is dropped yet: the limit is tested
  // when a write begins, against what is already queued.
  ASSERT_EQ(buffer.BufferDelay(), 2500u);
  EXPECT_EQ(log.Count("Buffer Overflow"), 0u);
  ASSERT_TRUE(buffer.Write(frame, sizeof frame, 0, 20));
  EXPECT_EQ(log.Count("RealTimeAudioSourceBuffer Buffer Overflow,BufferDelay=2500, MaxDelay=2500, sourceid=7"), 1u);
  // Four of the 125 old frames remain (80 ms); the one just written makes five, 100 ms.
  EXPECT_EQ(buffer.BufferDelay(), 100u) << "80 kept, then the new frame";
  EXPECT_EQ(buffer.GetCount(), 5u);

  buffer.Clear();
  EXPECT_EQ(buffer.GetCount(), 0u);
  EXPECT_FALSE(buffer.IsReady());
  EXPECT_EQ(buffer.StartDelay(), 80u);
}

// 40 ms packets, stamped by the sender's clock, arrive every 40 ms (or all at once); the
// reader takes one each 40 ms from `readerFromMs` on. A reader that came late used to
// keep the whole backlog as delay, shedding 40 ms each 2 s.
TEST(RealTimeSourceBuffer, AReaderThatStartsLateFindsNoMoreThanTheNeedQueued) {
  // By 800 ms 21 packets are written, and 14 dropped leaves 7, or 280 ms; by 2000 ms it is 51 less
  // 44, the same 7. With equal stamps the backlog cannot be told from the stamps, and the 11.2 s
  // of reading hold five whole 2 s periods, hence 5.
  const struct {
    const char* what;
    uint32_t readerFromMs;
    bool madeTogether;  // every packet stamped with one moment, as a file's
    uint32_t dropped;   // packets never read
  } cases[] = {{"reader on time", 80, false, 0},
               {"reader 0.8 s late", 800, false, 14},
               {"reader 2 s late", 2000, false, 44},
               // only the 2-second shedding, one packet each 2 s
               {"packets made together", 800, true, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FrozenClock clock;
    audio_filter::AudioBufferPool pool(5);
    audio_filter::RealTimeAudioSourceBuffer buffer(true, 3);
    buffer.SetAllocator(&pool);
    uint32_t written = 0, read = 0, deepest = 0;
    for (uint32_t now = 0; now < 12000; now += 40) {
      const uint32_t stamp = c.madeTogether ? 1000 : 1000 + now;
      const std::vector<uint8_t> packet = receivetest::OpusPacket(40, stamp);
      ASSERT_TRUE(buffer.Write(packet.data(), uint32_t(packet.size()), stamp, 40));
      ++written;
      if (now >= c.readerFromMs && buffer.IsReady()) {
        audio_filter::CAudioBuffer* record = buffer.Read();
        ASSERT_NE(record, nullptr) << "at " << now << " ms: a clean link never runs dry";
        buffer.FreeBuffer(record);
        ++read;
        // Depth counts from the second read on, so the backlog a late reader first meets is left
        // out.
        if (read > 1) deepest = std::max(deepest, buffer.BufferDelay());
      }
      FrozenClock::Advance(40);
    }
    // A packet neither read nor still queued was dropped by the buffer.
    EXPECT_EQ(written - read - buffer.GetCount(), c.dropped);
    // Reading at each step from 800 ms takes 280 of the 300 packets; with 5 shed, 15 stay queued,
    // 600 ms, so the bound below does not apply.
    if (c.madeTogether) continue;
    // Start delay 159, recent maximum 39 and two frames: about 280 ms.
    EXPECT_LE(deepest, 280u);
    EXPECT_GE(buffer.BufferDelay(), 80u) << "the start delay stays queued";
  }
}

TEST(RealTimeSourceBuffer, ReadSetsThePlayTimeFromThePacket) {
  FrozenClock clock;
  audio_filter::AudioBufferPool pool(5);
  audio_filter::RealTimeAudioSourceBuffer buffer(true, 1);
  buffer.SetAllocator(&pool);
  testsupport::PlayTimeClock playTime;
  buffer.SetSyncTime(&playTime);
  const std::vector<uint8_t> packet = receivetest::OpusPacket(20, 4321);
  ASSERT_TRUE(buffer.Write(packet.data(), uint32_t(packet.size()), 4321, 20));
  // Read does not wait for the start delay: 20 ms queued are handed out at once. Waiting is up to
  // the caller, through IsReady.
  audio_filter::CAudioBuffer* record = buffer.Read();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->GetDataLen(), packet.size());
  buffer.FreeBuffer(record);
  EXPECT_EQ(playTime.SetCount(), 1u);
  EXPECT_EQ(playTime.LastSet(), 4321u);
  EXPECT_EQ(buffer.BufferDelay(), 0u);
  EXPECT_EQ(buffer.Read(), nullptr);
}

TEST(OfflineSourceBuffer, PlaysDueFramesHoldsFutureOnesAndDropsLateOnes) {
  FrozenClock clock;
  receivetest::LogCapture log;
  audio_filter::AudioBufferPool pool(5);
  audio_filter::OfflineAudioSourceBuffer buffer(false);
  buffer.SetAllocator(&pool);
  EXPECT_EQ(buffer.Read(), nullptr) << "no clock";
  testsupport::PlayTimeClock playTime;
  playTime.SetTime(1000);
  buffer.SetSyncTime(&playTime);
  const uint8_t frame[640] = {};
  // Against a play time of 1000 these are 100 ms late, 10 ms late and 10 ms early; being 10 ms
  // late is still played.
  for (uint32_t stamp : {900u, 990u, 1010u}) ASSERT_TRUE(buffer.Write(frame, sizeof frame, stamp, 20));
  audio_filter::CAudioBuffer* record = buffer.Read();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->m_timeStamp, 990u) << "900 is late, 990 due";
  buffer.FreeBuffer(record);
  EXPECT_EQ(log.Count("drop on frame cur 1000, pkt 900"), 1u);
  EXPECT_EQ(buffer.Read(), nullptr) << "1010 lies in the future";
  EXPECT_EQ(buffer.GetCount(), 1u);
  EXPECT_TRUE(buffer.IsReady());
  // The play time runs with the frozen clock, so ten more milliseconds make the held frame due.
  FrozenClock::Advance(10);
  record = buffer.Read();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->m_timeStamp, 1010u);
  buffer.FreeBuffer(record);
}

}  // namespace
