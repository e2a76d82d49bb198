#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/WAVDevice/AVPlaySyncTime.h"
#include "Sonvix/WVideo/Render/jitter_buffer.h"
#include "Sonvix/WVideo/Render/render_clock.h"
#include "Sonvix/WVideo/Render/video_render_buffer.h"
#include "Sonvix/WVideo/WVideo.h"
#include "Sonvix/WVncMP/jwutil/JwBytesObjectPool.h"
#include "tests/support/AudioReceiveDoubles.h"
#include "tests/support/CallbackLog.h"
#include "tests/videorender/TestRenderClock.h"

namespace {

using wvideo::CVideoRenderBuffer;

// A coded frame: the header word (key bit, timestamp) and a payload of `payload` bytes.
std::vector<uint8_t> CodedFrame(uint32_t ts, bool key = false, uint32_t payload = 16) {
  const uint64_t word = (uint64_t(ts & 0x7FFFFFF) << 32) | (uint64_t(key) << 4) | 1u;
  std::vector<uint8_t> bytes(8 + payload, 0x5A);
  for (int i = 0; i < 8; ++i) bytes[i] = uint8_t(word >> (8 * i));
  return bytes;
}

uint32_t FrameTimestamp(const jwutil::JwBytesObject* frame) {
  wvideo::CodedFrameHeader header;
  EXPECT_TRUE(wvideo::ParseCodedFrameHeader(frame->GetData(), frame->GetDataLen(), &header));
  return header.timestamp;
}

class RenderBuffer : public ::testing::Test {
 protected:
  void SetUp() override {
    WVideo_Initialize(nullptr, testsupport::LogSourceLine, nullptr);
    testsupport::TakeCallbackLog();
  }

  void Write(uint32_t ts, bool key = false, uint32_t payload = 16) {
    const std::vector<uint8_t> frame = CodedFrame(ts, key, payload);
    ASSERT_TRUE(m_buffer.Write(frame.data(), uint32_t(frame.size())));
  }
  // The timestamp of the frame handed out, or 0 for none; the wait in m_wait.
  uint32_t Get(uint32_t suggested = 40) {
    m_wait = suggested;
    jwutil::JwBytesObject* frame = m_buffer.GetFrame(&m_wait);
    if (!frame) return 0;
    const uint32_t ts = FrameTimestamp(frame);
    m_buffer.ReleaseFrame(frame);
    return ts;
  }

  rendertest::TestRenderClock m_clock{100000};
  jwutil::JwBytesObjectPool m_pool;
  CVideoRenderBuffer m_buffer{&m_pool, 7};
  CAVPlaySyncTime m_audio{&wvideo::RenderTickCount};
  uint32_t m_wait = 0;
};

TEST_F(RenderBuffer, WaitsForAHeadFrameAheadOfTheAudioClock) {
  m_audio.SetTime(10000);
  m_buffer.SetSyncTime(&m_audio);
  Write(10040);
  EXPECT_EQ(Get(), 0u);
  EXPECT_EQ(m_wait, 40u);
  m_clock.Advance(40);
  EXPECT_EQ(Get(), 10040u);
  EXPECT_EQ(m_buffer.Count(), 0u);
  EXPECT_EQ(m_wait, 10u);
}

// The frames of 100 ms apart from `first` to `last`, then the first GetFrame.
struct TimingCase {
  const char* name;
  uint32_t audio;  // audio clock time, 0 for none
  uint32_t first;
  uint32_t last;
  int fps;  // -1: SetFrameRate not called
  uint32_t wantTs;
  uint32_t wantWait;
  double wantSpeed;
};

TEST_F(RenderBuffer, HandsOutCatchesUpAndSpeedsUpByQueueLength) {
  const TimingCase cases[] = {
      {"1500 ahead with 2500 queued: out at once", 8500, 10000, 12500, -1, 10000, 66, 1.25},
      {"catch-up waits a frame at 30 fps", 8500, 10000, 12500, 30, 10000, 33, 1.25},
      {"frame rate 0 counts as 15", 8500, 10000, 12500, 0, 10000, 66, 1.25},
      {"frame rate 61 counts as 15", 8500, 10000, 12500, 61, 10000, 66, 1.25},
      {"1500 ahead with 1000 queued waits", 8500, 10000, 11000, -1, 0, 1500, 1.0},
      {"3000 queued gives speed 1.5: the next 100 ms is 66 at it", 10000, 10000, 13000, -1, 10000, 66, 1.5},
      {"due head with the next 100 ms later", 10000, 10000, 10100, -1, 10000, 100, 1.0},
  };
  for (const TimingCase& c : cases) {
    SCOPED_TRACE(c.name);
    jwutil::JwBytesObjectPool pool;
    CVideoRenderBuffer buffer(&pool, 3);
    CAVPlaySyncTime audio(&wvideo::RenderTickCount);
    audio.SetTime(c.audio);
    buffer.SetSyncTime(&audio);
    if (c.fps >= 0) buffer.SetFrameRate(uint32_t(c.fps));
    for (uint32_t ts = c.first; ts <= c.last; ts += 100) {
      const std::vector<uint8_t> frame = CodedFrame(ts);
      ASSERT_TRUE(buffer.Write(frame.data(), uint32_t(frame.size())));
    }
    uint32_t wait = 40;
    jwutil::JwBytesObject* frame = buffer.GetFrame(&wait);
    EXPECT_EQ(frame ? FrameTimestamp(frame) : 0u, c.wantTs);
    buffer.ReleaseFrame(frame);
    EXPECT_EQ(wait, c.wantWait);
    EXPECT_DOUBLE_EQ(buffer.GetVideoClock()->GetSpeed(), c.wantSpeed);
  }
}

TEST_F(RenderBuffer, KeyFrameOnFourSecondsQueuedFlushesTheQueue) {
  m_audio.SetTime(900);
  m_buffer.SetSyncTime(&m_audio);
  Write(900);
  EXPECT_EQ(Get(), 900u);  // the clock runs
  EXPECT_NE(m_buffer.GetVideoClock()->GetBaseTick(), 0u);
  for (uint32_t ts = 1000; ts <= 5000; ts += 100) Write(ts, /*key=*/ts == 1000);
  Write(5100, /*key=*/true);  // 4000 queued (1000 .. 5000) before it
  EXPECT_EQ(testsupport::CountCallbackLog("Write buffer overflow, smtID:7, bufferTime:4000"), 1u);
  EXPECT_EQ(m_buffer.Count(), 1u);
  EXPECT_EQ(m_buffer.GetBufferTime(), 0u);
  EXPECT_EQ(m_buffer.GetVideoClock()->GetBaseTick(), 0u);
  EXPECT_DOUBLE_EQ(m_buffer.GetVideoClock()->GetSpeed(), 1.0);
  // A key frame on a shorter queue keeps it.
  Write(5200);
  Write(5300, true);
  EXPECT_EQ(m_buffer.Count(), 3u);
}

TEST_F(RenderBuffer, FrameFiveSecondsBehindResetsAndResyncsTheClock) {
  Write(20000);
  EXPECT_EQ(Get(), 20000u);  // free-running clock set from the head frame
  m_clock.Advance(100);
  EXPECT_EQ(m_buffer.GetVideoClock()->GetTime(), 20100u);
  Write(15100);
  EXPECT_EQ(Get(), 15100u);
  EXPECT_EQ(m_buffer.GetVideoClock()->GetTime(), 15100u) << "re-synchronised from the head frame";
  m_clock.Advance(100);
  Write(15299);
  EXPECT_EQ(Get(), 0u) << "4999 behind the old clock would have played at once";
  EXPECT_EQ(m_wait, 99u);
}

TEST_F(RenderBuffer, NoClockToBeHadWaitsTenMs) {
  Write(0);
  EXPECT_EQ(Get(500), 0u);
  EXPECT_EQ(m_wait, 10u);
  CVideoRenderBuffer empty(&m_pool, 1);
  m_wait = 5000;
  EXPECT_EQ(empty.GetFrame(&m_wait), nullptr);
  EXPECT_EQ(m_wait, 10u);
}

TEST_F(RenderBuffer, EmptyQueueClampsTheSuggestedWait) {
  m_audio.SetTime(1000);
  m_buffer.SetSyncTime(&m_audio);
  for (auto [given, want] : {std::pair{0u, 10u}, {40u, 40u}, {5000u, 2000u}}) {
    EXPECT_EQ(Get(given), 0u);
    EXPECT_EQ(m_wait, want) << given;
  }
}

TEST_F(RenderBuffer, RisingJitterDelaysAFreeRunningClock) {
  Write(1000);
  EXPECT_EQ(Get(), 1000u);
  m_clock.Advance(70);  // 40 ms of timestamps took 70 ms to arrive: jitter 30
  Write(1040);
  EXPECT_EQ(m_buffer.GetVideoClock()->GetTime(), 1040u) << "1070 held back by 30 ms";
  // With a live audio clock the jitter only is noted.
  m_audio.SetTime(1040);
  m_buffer.SetSyncTime(&m_audio);
  m_clock.Advance(100);
  Write(1100);  // jitter 30 + 40
  EXPECT_EQ(m_buffer.GetVideoClock()->GetTime(), 1140u);
}

struct JitterRecorder : JitterBufferUpdataCallBack {
  void OnJitterUpdate(int jitter) override { updates.push_back(jitter); }
  std::vector<int> updates;
};

TEST_F(RenderBuffer, JitterRisesAtOnceAndFallsAfterRunsOfFiftyOneLowerDelays) {
  JitterRecorder recorder;
  JitterBuffer jitter(&recorder);
  // Frames that arrive `delay` ms after their timestamp, `count` times.
  auto arrive = [&](int delay, int count = 1) {
    for (int i = 0; i < count; ++i) jitter.OnFrame(m_clock.Now() - uint32_t(delay));
  };
  struct Step {
    int delay;
    int count;
    std::vector<int> updates;  // all updates so far
  };
  const Step steps[] = {
      {1000, 1, {}},
      {1030, 1, {30}},
      {1000, 50, {30}},
      {1030, 1, {30}},           // equal to the tracked delay: the run restarts
      {1000, 50, {30}},          // 50 lower frames keep it
      {1000, 1, {30, 29}},       // the 51st: 1 ms, the highest seen is the tracked one
      {1000, 51, {30, 29, 20}},  // then a third of the gap to the highest since the step
      {1050, 1, {30, 29, 20, 50}},
  };
  for (const Step& step : steps) {
    arrive(step.delay, step.count);
    EXPECT_EQ(recorder.updates, step.updates) << step.delay << " x" << step.count;
  }
  jitter.Reset();
  arrive(5000);
  EXPECT_EQ(jitter.GetCurrentDelay(), 5000);
  EXPECT_EQ(jitter.GetBaseDelay(), 5000) << "first frame after a reset";
  EXPECT_EQ(recorder.updates.size(), 4u);
}

TEST_F(RenderBuffer, ReportStuckHandsOverRecordedAndRunningStalls) {
  testsupport::CartonStatsRecorder sink;
  EXPECT_EQ(m_buffer.ReportStuck(nullptr, &sink), E_FAIL);
  EXPECT_EQ(m_buffer.ReportStuck("k", nullptr), E_FAIL);
  m_audio.SetTime(1000);
  m_buffer.SetSyncTime(&m_audio);
  m_buffer.ResetStatistics();
  m_buffer.StartStuckStatistic();
  const uint32_t t0 = m_clock.Now();
  for (uint32_t ts : {1000u, 1400u, 1500u, 2100u}) Write(ts);
  EXPECT_EQ(Get(), 1000u);
  m_clock.Advance(400);
  EXPECT_EQ(Get(), 1400u);  // 400 ms without a picture: a stall from t0
  m_clock.Advance(100);
  EXPECT_EQ(Get(), 1500u);  // pictures flow again: the stall ends
  m_clock.Advance(600);
  EXPECT_EQ(Get(), 2100u);  // a second stall starts, still running
  m_clock.Advance(50);
  EXPECT_EQ(m_buffer.ReportStuck("key", &sink), S_OK);
  const std::vector<testsupport::CartonStatsRecord> records = sink.Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].key, "key");
  EXPECT_EQ(records[0].mediaKind, 2u);
  EXPECT_EQ(records[0].startTick, t0);
  EXPECT_EQ(records[0].durationMs, 500u);
  EXPECT_EQ(records[1].startTick, t0 + 500);
  EXPECT_EQ(records[1].durationMs, 650u) << "the running stall, cut at the report";
  EXPECT_EQ(records[1].flag, 0u);
  // The running stall restarted at the report.
  Write(2200);
  m_clock.Advance(50);
  EXPECT_EQ(Get(), 2200u);
  EXPECT_EQ(m_buffer.ReportStuck("key", &sink), S_OK);
  ASSERT_EQ(sink.Records().size(), 3u);
  EXPECT_EQ(sink.Records()[2].startTick, t0 + 1150);
  EXPECT_EQ(sink.Records()[2].durationMs, 50u);
}

TEST_F(RenderBuffer, LogsUnsyncAndStallWindowsEveryFiveSeconds) {
  m_audio.SetTime(10000);
  m_buffer.SetSyncTime(&m_audio);
  m_buffer.ResetStatistics();
  Write(9600);  // 400 late: out of sync
  EXPECT_EQ(Get(), 9600u);
  m_clock.Advance(400);  // a stall
  Write(10400);
  EXPECT_EQ(Get(), 10400u);  // in sync again
  m_clock.Advance(4700);
  for (uint32_t ts : {15000u, 15100u}) Write(ts);
  EXPECT_EQ(Get(), 15000u);  // 4700 without a picture
  m_clock.Advance(100);
  EXPECT_EQ(Get(), 15100u);
  EXPECT_EQ(testsupport::CountCallbackLog(
                "{\"title\":\"videostuck\",\"stmid\":7,\"stuckcount\":1,\"stucktime\":5200,\"duration\":5200}"),
            1u);
  EXPECT_EQ(testsupport::CountCallbackLog("usyccount"), 0u) << "unsync window still open";
  Write(14800);  // 400 late again
  EXPECT_EQ(Get(), 14800u);
  m_clock.Advance(100);
  Write(15300);
  EXPECT_EQ(Get(), 15300u);
  EXPECT_EQ(testsupport::CountCallbackLog("{\"stmid\":7,\"usyccount\":2,\"usyctime\":500}"), 1u);
}

TEST_F(RenderBuffer, SetBufferDelayDropsTheOldestBeyondTheSpan) {
  for (uint32_t ts = 1000; ts <= 2000; ts += 100) Write(ts);
  m_buffer.SetBufferDelay(500);
  EXPECT_EQ(m_buffer.Count(), 5u);
  EXPECT_EQ(m_buffer.GetBufferTime(), 400u);
  m_buffer.SetBufferDelay(0);
  EXPECT_EQ(m_buffer.Count(), 0u);
  EXPECT_EQ(m_buffer.GetBufferTime(), 0u);
  // Every frame went back to the pool.
  for (size_t i = 0; i < 11; ++i) EXPECT_NE(m_pool.Alloc(24), nullptr);
  EXPECT_EQ(m_pool.GetObjectCount(), 11u);
}

TEST_F(RenderBuffer, RefusesShortFramesAndFramesWithoutAPool) {
  const uint8_t shortFrame[7] = {};
  EXPECT_FALSE(m_buffer.Write(shortFrame, sizeof shortFrame));
  CVideoRenderBuffer noPool(nullptr, 9);
  const std::vector<uint8_t> frame = CodedFrame(100);
  EXPECT_FALSE(noPool.Write(frame.data(), uint32_t(frame.size())));
  EXPECT_EQ(testsupport::CountCallbackLog("ERR:Render buffer alloc fail, smtID:9."), 1u);
  EXPECT_EQ(noPool.Count(), 0u);
}

// A sender that never sends a key frame, or sends huge frames, cannot grow the queue
// past 10 s of timestamps or 64 MiB.
TEST_F(RenderBuffer, HoldsAtMostTenSecondsOrSixtyFourMebibytes) {
  for (uint32_t ts = 1000; ts <= 13000; ts += 100) Write(ts);
  EXPECT_EQ(m_buffer.GetBufferTime(), 10000u);
  EXPECT_EQ(m_buffer.Count(), 101u);
  EXPECT_EQ(testsupport::CountCallbackLog("Render buffer full, smtID:7, drop frame ts:1000,"), 1u);
  m_buffer.Clear();
  for (int i = 0; i < 80; ++i) Write(20000, false, 1u << 20);
  EXPECT_EQ(m_buffer.Count(), 63u);
  EXPECT_LE(m_pool.GetTotalCapacity(), CVideoRenderBuffer::kMaxQueuedBytes + (2u << 20));
  std::vector<uint8_t> huge(CVideoRenderBuffer::kMaxQueuedBytes + 1);
  const std::vector<uint8_t> head = CodedFrame(20100);
  std::memcpy(huge.data(), head.data(), 8);
  EXPECT_FALSE(m_buffer.Write(huge.data(), uint32_t(huge.size())));
}

TEST(BytesObjectPool, HandsOutTheSmallestFreeObjectThatFits) {
  jwutil::JwBytesObjectPool pool;
  jwutil::JwBytesObject* a = pool.Alloc(100);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetCapacity(), 128u);
  EXPECT_EQ(a->GetDataLen(), 0u);
  EXPECT_EQ(a->GetRefCount(), 1);
  jwutil::JwBytesObject* b = pool.Alloc(10);
  jwutil::JwBytesObject* c = pool.Alloc(64);
  EXPECT_EQ(b->GetCapacity(), 64u);
  EXPECT_EQ(c->GetCapacity(), 64u);
  EXPECT_NE(b, c) << "b is in use";
  EXPECT_EQ(c->Release(), 0);
  EXPECT_EQ(b->Release(), 0);
  EXPECT_EQ(pool.Alloc(1), b) << "equal capacities: the first made wins";
  EXPECT_EQ(a->AddRef(), 2);
  EXPECT_EQ(a->Release(), 1);
  EXPECT_EQ(a->Release(), 0) << "free again, not deleted";
  EXPECT_EQ(pool.Alloc(65), a) << "128 is the smallest free that fits";
  EXPECT_EQ(pool.GetObjectCount(), 3u);
  EXPECT_EQ(pool.GetTotalCapacity(), 256u);
  jwutil::JwBytesObject* alone = jwutil::JwBytesObject::Create(129);
  ASSERT_NE(alone, nullptr);
  EXPECT_EQ(alone->GetCapacity(), 192u);
  EXPECT_EQ(alone->GetRefCount(), 0);
  delete alone;
}

TEST(BytesObjectPool, FramesThatKeepGrowingDoNotGrowThePoolWithoutLimit) {
  jwutil::JwBytesObjectPool pool;
  jwutil::JwBytesObject* held = pool.Alloc(100);
  ASSERT_NE(held, nullptr);
  // Each frame 64 bytes larger than the last: no free object ever fits.
  for (uint32_t i = 0; i < 100; ++i) {
    jwutil::JwBytesObject* frame = pool.Alloc((1u << 20) + i * 64);
    ASSERT_NE(frame, nullptr);
    frame->Release();
  }
  EXPECT_LE(pool.GetTotalCapacity(), jwutil::JwBytesObjectPool::kMaxFreeBytes + (2u << 20));
  EXPECT_EQ(held->GetRefCount(), 1) << "an object in use stays";
  std::memset(held->GetData(), 1, held->GetCapacity());
  held->Release();
}

// A receiving thread writes, the executor plays out and a caller asks for stalls, all at
// once; run under ThreadSanitizer.
TEST(RenderBufferThreads, WriteGetFrameAndReportStuckRunTogether) {
  WVideo_Initialize(nullptr, testsupport::LogSourceLine, nullptr);
  rendertest::TestRenderClock clock(100000);
  jwutil::JwBytesObjectPool pool;
  CVideoRenderBuffer buffer(&pool, 4);
  buffer.StartStuckStatistic();
  std::atomic<bool> written{false};
  std::thread writer([&] {
    for (uint32_t ts = 1000; ts < 1000 + 2000 * 20; ts += 20) {
      const std::vector<uint8_t> frame = CodedFrame(ts, ts % 2000 == 1000);
      buffer.Write(frame.data(), uint32_t(frame.size()));
      clock.Advance(20);
    }
    written = true;
  });
  std::thread reporter([&] {
    testsupport::CartonStatsRecorder sink;
    while (!written) EXPECT_EQ(buffer.ReportStuck("k", &sink), S_OK);
  });
  uint32_t handedOut = 0;
  while (!written || buffer.Count() > 0) {
    uint32_t wait = 10;
    if (jwutil::JwBytesObject* frame = buffer.GetFrame(&wait)) {
      ++handedOut;
      buffer.ReleaseFrame(frame);
    } else if (written) {
      clock.Advance(wait);
    }
  }
  writer.join();
  reporter.join();
  EXPECT_GT(handedOut, 0u);
  EXPECT_LT(pool.GetObjectCount(), 600u) << "frames go back to the pool";
}

}  // namespace
