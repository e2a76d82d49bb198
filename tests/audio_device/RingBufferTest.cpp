/*
 * Drives a RingBuffer through writes, reads, timed reads, peeks, skips and clears, and compares
 * the bytes, positions and times that come back with hand-worked values. WriteNext numbers the
 * bytes it stores, so a later read shows which part of the stream it got. In the timed tests, time
 * is derived from bytes: at 48 kHz and 2 bytes a sample, 96 bytes are 1 ms. Each test builds its
 * ring with RingBuffer_Init, directly or through Make, and gives it back with RingBuffer_Release
 * before it is built again or dropped.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "media_processor/audio_device/RingBuffer.h"

namespace {

// Rings fed with a numbered byte stream (byte i is i % 251), so that every read shows
// which stored bytes it delivered.
class RingFixture : public testing::Test {
 protected:
  // The format is set after RingBuffer_Init because Init puts in its own default of 4 bytes a
  // sample. A failed assertion here leaves only this helper, not the test that called it.
  void Make(int capacity, uint32_t sampleRate, float bytesPerSample) {
    ASSERT_EQ(RingBuffer_Init(&ring, capacity), MPC_S_OK);
    ring.sampleRate = sampleRate;
    ring.bytesPerSample = bytesPerSample;
  }
  void TearDown() override { RingBuffer_Release(&ring); }

  // Advances the stream by what the ring accepted, not by what was offered. After 6 stored bytes,
  // a refused write of 3 leaves written at 6, and the next write offers stream byte 6 again.
  int WriteNext(int len, uint64_t time = 0) {
    std::vector<uint8_t> bytes(len);
    for (int i = 0; i < len; ++i) bytes[i] = uint8_t((written + i) % 251);
    const int n = ring.Write(&ring, bytes.data(), len, time);
    written += n;
    return n;
  }
  // Index in the stream of the byte b found at the read side, given a guess near it.
  static bool IsStreamByte(uint8_t b, long index) { return b == uint8_t(index % 251); }

  _ring_buffer_internal ring{};
  long written = 0;
  // Only the scripted test keeps this count; the others work out the expected stream index
  // themselves.
  long read = 0;
};

// One operation and the state expected right after it. Transfers are all or nothing, so result is
// either len or 0.
struct RingStep {
  char op;         // 'W' write, 'R' read
  int len;
  int result;      // bytes written or read
  int stored;      // GetReadLength afterwards
  int writePos;    // -1: not checked
};

struct RingScript {
  const char* name;
  int capacity;
  std::vector<RingStep> steps;
};

// Equal read and write positions can mean full or empty, so the empty flag is checked at both
// extremes. In "write and read wrap", 6 bytes go in and 4 come out; the next 5 fill places 6 and
// 7, then 0 to 2, which leaves writePos at 3 and 7 bytes stored.
TEST_F(RingFixture, PositionsFlagsAndAllOrNothing) {
  const RingScript scripts[] = {
      {"full at equal positions", 8, {{'W', 8, 8, 8, 0}, {'W', 1, 0, 8, 0}, {'R', 9, 0, 8, -1}}},
      {"reading all empties", 8, {{'W', 5, 5, 5, 5}, {'R', 5, 5, 0, 5}, {'R', 1, 0, 0, -1}}},
      {"write ends at the block end", 8, {{'W', 3, 3, 3, 3}, {'R', 3, 3, 0, 3}, {'W', 5, 5, 5, 0}, {'R', 5, 5, 0, 0}}},
      {"write and read wrap", 8, {{'W', 6, 6, 6, 6}, {'R', 4, 4, 2, 6}, {'W', 5, 5, 7, 3}, {'R', 7, 7, 0, 3}}},
      {"refused write changes nothing", 8, {{'W', 6, 6, 6, 6}, {'W', 3, 0, 6, 6}, {'W', 9, 0, 6, 6}, {'R', 6, 6, 0, 6}}},
      {"refused read consumes nothing", 8, {{'W', 4, 4, 4, 4}, {'R', 5, 0, 4, 4}, {'R', 0, 0, 4, 4}, {'R', 4, 4, 0, 4}}},
  };
  for (const RingScript& script : scripts) {
    SCOPED_TRACE(script.name);
    // The first pass releases a ring that was only zero-initialised, so RingBuffer_Release has to
    // accept that state too.
    RingBuffer_Release(&ring);
    Make(script.capacity, 0, 2.0f);
    written = read = 0;
    for (const RingStep& step : script.steps) {
      if (step.op == 'W') {
        EXPECT_EQ(WriteNext(step.len), step.result);
      } else {
        // At least one byte is allocated, since an empty vector may give a null pointer, and a
        // null buffer also makes Read return 0. The zero-length read would then pass for another
        // reason.
        std::vector<uint8_t> out(std::max(step.len, 1));
        uint64_t time = 0;
        ASSERT_EQ(ring.Read(&ring, out.data(), step.len, &time), step.result);
        for (int i = 0; i < step.result; ++i) EXPECT_TRUE(IsStreamByte(out[i], read + i)) << i;
        read += step.result;
      }
      EXPECT_EQ(ring.GetReadLength(&ring), step.stored);
      // Stored and free bytes add up to the whole capacity; no place is held back to tell full
      // from empty.
      EXPECT_EQ(ring.GetWriteLength(&ring), script.capacity - step.stored);
      if (step.stored == 0) {
        EXPECT_EQ(ring.empty, 1);
      }
      if (step.stored == script.capacity) {
        EXPECT_EQ(ring.empty, 0);
      }
      if (step.writePos >= 0) {
        EXPECT_EQ(ring.writePos, step.writePos);
      }
    }
  }
}

// 48 kHz, 2 bytes a sample: 100 ms written at time 0, 50 ms read, so the oldest stored
// byte (stream byte 4800) lies 50 ms after the start and 4800 bytes are stored.
TEST_F(RingFixture, ReadByTimeFillsGapsAndSkipsLeadsAbove400Bytes) {
  // Offsets are byte counts turned into time: 402 bytes are 201 samples, or 4.1875 ms at 48 kHz. A
  // gap of 400 bytes is still ignored, while a lead of 400 is already dropped. A longer gap counts
  // as readable silence, 4800 + 402 = 5202, and a lead shortens the data, 4800 - 402 = 4398.
  struct Case {
    const char* name;
    int64_t offsetNs;  // asked time minus the oldest byte's time: < 0 data late, > 0 stale
    int length;        // GetReadLengthByTime
    int zeros;         // silence in front of the delivered data
    long firstByte;    // stream index of the first data byte delivered; -1: none
  } cases[] = {
      {"gap of 398 bytes", -4145834, 4800, 0, 4800},
      {"gap of 400 bytes", -4166667, 4800, 0, 4800},
      {"gap of 402 bytes", -4187500, 5202, 402, 4800},
      {"lead of 398 bytes", 4145834, 4800, 0, 4800},
      {"lead of 400 bytes", 4166667, 4400, 0, 5200},
      {"lead of 402 bytes", 4187500, 4398, 0, 5202},
      {"lead of everything stored", 50000000, 0, 0, -1},
  };
  constexpr uint64_t kOldest = 50000000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RingBuffer_Release(&ring);
    Make(48000, 48000, 2.0f);
    written = 0;
    ASSERT_EQ(WriteNext(9600, 0), 9600);
    std::vector<uint8_t> out(4800);
    ASSERT_EQ(ring.Read(&ring, out.data(), 4800, nullptr), 4800);
    ASSERT_EQ(ring.GetStartTime(&ring), kOldest);

    const uint64_t asked = kOldest + c.offsetNs;
    EXPECT_EQ(ring.GetReadLengthByTime(&ring, asked), c.length);
    // The non-zero fill shows that silence is really written; untouched bytes would fail the zero
    // check below.
    std::vector<uint8_t> got(1000, 0xEE);
    uint64_t outTime = 0;
    const int delivered = ring.ReadByTime(&ring, got.data(), 1000, &outTime, asked);
    // When all stored data is older than the asked time, nothing is delivered, yet the stale bytes
    // are still removed.
    if (c.firstByte < 0) {
      EXPECT_EQ(delivered, 0);
      EXPECT_EQ(ring.GetReadLength(&ring), 0);
      continue;
    }
    EXPECT_EQ(delivered, 1000);
    // The reported time is the asked one even when a small gap or lead was ignored and the first
    // byte belongs to a slightly different moment.
    EXPECT_EQ(outTime, asked);
    for (int i = 0; i < c.zeros; ++i) ASSERT_EQ(got[i], 0) << i;
    for (int i = c.zeros; i < 1000; ++i) ASSERT_TRUE(IsStreamByte(got[i], c.firstByte + i - c.zeros)) << i;
  }
}

// A reader that keeps asking ahead of the stored data pads every read with silence but
// says so once a second of its own clock, not once a read.
TEST_F(RingFixture, ReadsByTimeNoteTheirSilenceOnceASecond) {
  Make(288000, 48000, 2.0f);
  ASSERT_EQ(WriteNext(288000, 0), 288000);
  std::vector<uint8_t> out(192000);
  ASSERT_EQ(ring.Read(&ring, out.data(), 192000, nullptr), 192000);  // oldest byte now at 2 s
  // Counts run on across the rows. The first read reports at 0 ms, the next report comes at 1000
  // ms, and 1900 ms is still within a second of that one.
  struct Read {
    uint64_t timeMs;
    int linesSoFar;
  } reads[] = {{0, 1}, {1, 1}, {10, 1}, {500, 1}, {999, 1}, {1000, 2}, {1500, 2}, {1900, 2}};
  int lines = 0;
  for (const Read& r : reads) {
    SCOPED_TRACE(r.timeMs);
    testing::internal::CaptureStdout();
    for (int i = 0; i < 20; ++i) {
      uint64_t outTime = 0;
      // The added nanoseconds keep the 20 asked times rising within one millisecond. Even at 1900
      // ms the gap is 100 ms, or 9600 bytes, so a 1000-byte read is silence throughout.
      ASSERT_EQ(ring.ReadByTime(&ring, out.data(), 1000, &outTime, r.timeMs * 1000000 + uint64_t(i)), 1000);
    }
    std::fflush(stdout);
    const std::string said = testing::internal::GetCapturedStdout();
    for (size_t at = said.find("silent data"); at != std::string::npos; at = said.find("silent data", at + 1)) ++lines;
    EXPECT_EQ(lines, r.linesSoFar);
  }
  EXPECT_EQ(ring.GetReadLength(&ring), 96000);  // padding took no stored data
}

// Clear with 0 leaves a base of zero, so the next write's 1 s is taken as it stands. Clear with 1
// leaves no base: timed reads return 0 until a write sets one. The write at 7 ms then becomes time
// 0 for ReadByTime; measured from the old zero it would be a 672-byte gap, and the length would be
// 1632 instead of 960.
TEST_F(RingFixture, ClearKeepsOrForgetsTheTimeBase) {
  Make(48000, 48000, 2.0f);
  ASSERT_EQ(WriteNext(960, 5000000), 960);
  EXPECT_EQ(ring.Clear(&ring, 0), MPC_S_OK);
  EXPECT_EQ(ring.startTime, 0u);
  ASSERT_EQ(WriteNext(960, 1000000000), 960);  // times now count from zero
  EXPECT_EQ(ring.GetStartTime(&ring), 1000000000u);
  EXPECT_EQ(ring.GetReadLengthByTime(&ring, 1000000000), 960);

  EXPECT_EQ(ring.Clear(&ring, 1), MPC_S_OK);
  std::vector<uint8_t> out(960);
  uint64_t outTime = 0;
  EXPECT_EQ(ring.GetReadLengthByTime(&ring, 0), 0);
  EXPECT_EQ(ring.ReadByTime(&ring, out.data(), 960, &outTime, 0), 0);
  ASSERT_EQ(WriteNext(960, 7000000), 960);
  EXPECT_EQ(ring.GetReadLengthByTime(&ring, 0), 960);
  EXPECT_EQ(ring.ReadByTime(&ring, out.data(), 960, &outTime, 0), 960);
  EXPECT_EQ(ring.Clear(nullptr, 0), MPC_E_POINTER);
}

// The second read starts 480 bytes, or 5 ms, after the first, hence 6 ms. Without a rate, bytes
// have no duration: Read leaves outTime alone and the end time stays at the time of the write.
TEST_F(RingFixture, ReadReportsTheOldestByteTimeOnlyWithARate) {
  for (uint32_t rate : {0u, 48000u}) {
    SCOPED_TRACE(rate);
    RingBuffer_Release(&ring);
    Make(4800, rate, 2.0f);
    ASSERT_EQ(WriteNext(960, 1000000), 960);
    uint64_t outTime = 123;
    std::vector<uint8_t> out(480);
    ASSERT_EQ(ring.Read(&ring, out.data(), 480, &outTime), 480);
    EXPECT_EQ(outTime, rate == 0 ? 123u : 1000000u);
    ASSERT_EQ(ring.Read(&ring, out.data(), 480, &outTime), 480);
    EXPECT_EQ(outTime, rate == 0 ? 123u : 6000000u);
    EXPECT_EQ(ring.GetEndTime(&ring), rate == 0 ? 1000000u : 11000000u);
  }
}

// The peek scales by 32767 and cuts off the fraction: 0.5 gives 16383.5, so 16383, and -0.25 gives
// -8191. Its count is in bytes of 16-bit output, 8 for four samples.
TEST_F(RingFixture, FloatDataIsScaledAndPeekedWithoutConsuming) {
  Make(64, 0, 4.0f);
  const float in[] = {0.5f, -0.25f, 1.0f, -2.0f};
  ASSERT_EQ(ring.Write(&ring, in, sizeof(in), 0), int(sizeof(in)));
  int16_t shorts[4] = {};
  int count = -1;
  EXPECT_EQ(ring.PeekAsShort(&ring, shorts, sizeof(shorts), &count), MPC_S_OK);
  EXPECT_EQ(count, 8);
  EXPECT_EQ(shorts[0], 16383);
  EXPECT_EQ(shorts[1], -8191);
  EXPECT_EQ(shorts[2], 32767);
  EXPECT_EQ(shorts[3], -32768);  // out of range: held at the 16-bit limit
  EXPECT_EQ(ring.GetReadLength(&ring), int(sizeof(in)));

  // Gain set after the write still changes the result, because it is applied on reading.
  ring.gain = 2.0f;
  float out[4] = {};
  ASSERT_EQ(ring.Read(&ring, out, sizeof(out), nullptr), int(sizeof(out)));
  EXPECT_FLOAT_EQ(out[0], 1.0f);
  EXPECT_FLOAT_EQ(out[1], -0.5f);
  EXPECT_FLOAT_EQ(out[2], 1.0f);  // clamped
  EXPECT_EQ(ring.PeekAsShort(&ring, nullptr, 8, &count), MPC_E_POINTER);
  ring.bytesPerSample = 2.0f;
  EXPECT_EQ(ring.PeekAsShort(&ring, shorts, 8, &count), MPC_E_FAIL);
}

// A request is rounded down to whole samples, 5 bytes to 4, and limited to what is stored, 40 to
// the remaining 6.
TEST_F(RingFixture, SkipDropsWholeSamples) {
  Make(64, 48000, 2.0f);
  ASSERT_EQ(WriteNext(10, 0), 10);
  EXPECT_EQ(ring.Skip(&ring, 5), 4);
  EXPECT_EQ(ring.Skip(&ring, 0), 0);
  EXPECT_EQ(ring.Skip(&ring, 40), 6);
  EXPECT_EQ(ring.GetReadLength(&ring), 0);
  EXPECT_EQ(ring.empty, 1);
  ring.bytesPerSample = 0.5f;  // below one byte: no whole samples to count
  ASSERT_EQ(WriteNext(10, 0), 10);
  EXPECT_EQ(ring.Skip(&ring, 5), 0);
}

// The ring acted on is the one passed as first argument, so a null there is refused even when the
// call goes through a live ring.
TEST(RingBufferInit, RefusesNullRingsAndArguments) {
  EXPECT_EQ(RingBuffer_Init(nullptr, 16), MPC_E_POINTER);
  _ring_buffer_internal ring{};
  ASSERT_EQ(RingBuffer_Init(&ring, 16), MPC_S_OK);
  EXPECT_STREQ(ring.lock->name, "buf");
  EXPECT_EQ(ring.startTime, kRingTimeNotSet);
  EXPECT_EQ(ring.bytesPerSample, 4.0f);
  uint8_t byte = 1;
  EXPECT_EQ(ring.Write(nullptr, &byte, 1, 0), 0);
  EXPECT_EQ(ring.Write(&ring, nullptr, 1, 0), 0);
  EXPECT_EQ(ring.Read(&ring, nullptr, 1, nullptr), 0);
  EXPECT_EQ(ring.GetReadLength(nullptr), 0);
  RingBuffer_Release(&ring);
}

}  // namespace
