#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <string>
#include <vector>

#include "Sonvix/WVncMP/host/HostH264Buffer.h"
#include "VncLogRecorder.h"
#include "tests/support/TempDir.h"

using vnchost::HostH264Buffer;

namespace {

std::vector<uint8_t> Nal(int type, size_t length, uint8_t fill, bool longStartCode = true) {
  std::vector<uint8_t> chunk(length, fill);
  size_t at = 0;
  chunk[at++] = 0;
  chunk[at++] = 0;
  if (longStartCode) chunk[at++] = 0;
  chunk[at++] = 1;
  chunk[at] = uint8_t(0x60 | type);
  return chunk;
}

bool Write(HostH264Buffer& buffer, const std::vector<uint8_t>& chunk) {
  return buffer.WriteFrame(chunk.data(), uint32_t(chunk.size()));
}

struct ReadOut {
  std::vector<uint8_t> bytes;
  bool key = false;
};

std::vector<ReadOut> DrainAll(HostH264Buffer& buffer) {
  std::vector<ReadOut> out;
  WBASELIB::WFlexBuffer frame;
  for (;;) {
    bool key = false;
    const uint32_t n = buffer.ReadFrame(frame, key);
    if (n == 0) break;
    out.push_back({std::vector<uint8_t>(frame.GetBuffer(), frame.GetBuffer() + n), key});
  }
  return out;
}

}  // namespace

TEST(HostH264Buffer, KeyFrameStartsWithTheCachedSps) {
  HostH264Buffer buffer;
  const auto sps = Nal(7, 10, 0xAA);
  const auto idr = Nal(5, 1000, 0xBB, /*longStartCode=*/false);
  ASSERT_TRUE(Write(buffer, sps));
  ASSERT_TRUE(Write(buffer, idr));
  const auto frames = DrainAll(buffer);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].bytes, sps);
  EXPECT_FALSE(frames[0].key);
  ASSERT_EQ(frames[1].bytes.size(), 1010u);
  EXPECT_TRUE(frames[1].key);
  EXPECT_TRUE(std::equal(sps.begin(), sps.end(), frames[1].bytes.begin()));
  EXPECT_TRUE(std::equal(idr.begin(), idr.end(), frames[1].bytes.begin() + 10));
}

TEST(HostH264Buffer, RefusesChunksWithoutStartCodeOrHeader) {
  VncLogRecorder log;
  HostH264Buffer buffer;
  const std::vector<std::vector<uint8_t>> bad = {
      {}, {0, 0, 1, 0x65}, {0, 0, 0, 1}, {1, 0, 1, 0x65, 0}, {0, 0, 2, 0x65, 0}, {0, 0, 0, 2, 0x65}};
  for (const auto& chunk : bad) EXPECT_FALSE(buffer.WriteFrame(chunk.data(), uint32_t(chunk.size())));
  EXPECT_FALSE(buffer.WriteFrame(nullptr, 10));
  EXPECT_EQ(log.CountOf("without an Annex B start code"), bad.size() + 1);
  EXPECT_TRUE(DrainAll(buffer).empty());
  const std::vector<uint8_t> shortest = {0, 0, 1, 0x41, 0};
  EXPECT_TRUE(buffer.WriteFrame(shortest.data(), 5));
}

TEST(HostH264Buffer, FullQueueDropsPFramesUntilAKeyFrame) {
  VncLogRecorder log;
  HostH264Buffer buffer;
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(Write(buffer, Nal(1, 20, uint8_t(i))));
  EXPECT_FALSE(Write(buffer, Nal(1, 20, 0xF0)));  // full: sets drop-until-key
  EXPECT_EQ(log.CountOf("OTHER_TYPE and not first one discard it"), 0u);
  WBASELIB::WFlexBuffer frame;
  bool key = false;
  ASSERT_EQ(buffer.ReadFrame(frame, key), 20u);  // room now, still dropping
  ASSERT_EQ(buffer.ReadFrame(frame, key), 20u);
  EXPECT_FALSE(Write(buffer, Nal(1, 20, 0xF1)));
  EXPECT_FALSE(Write(buffer, Nal(6, 20, 0xF2)));
  EXPECT_EQ(log.CountOf("OTHER_TYPE and not first one discard it"), 2u);
  EXPECT_TRUE(Write(buffer, Nal(5, 30, 0xF3)));
  EXPECT_TRUE(Write(buffer, Nal(1, 20, 0xF4)));  // after the key frame, accepted again
  const auto frames = DrainAll(buffer);
  ASSERT_EQ(frames.size(), 50u);
  for (int i = 0; i < 48; ++i) EXPECT_EQ(frames[i].bytes[10], uint8_t(i + 2)) << i;
  EXPECT_TRUE(frames[48].key);
  EXPECT_EQ(frames[48].bytes.back(), 0xF3);
  EXPECT_EQ(frames[49].bytes.back(), 0xF4);
}

TEST(HostH264Buffer, KeyFrameOnAFullQueueSwitchesKeepingTheOldestHalf) {
  struct Case {
    const char* name;
    int type;
    bool key;
  };
  for (const Case& c : {Case{"IDR", 5, true}, Case{"SPS", 7, false}, Case{"PPS", 8, false}}) {
    HostH264Buffer buffer;
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(Write(buffer, Nal(1, 20, uint8_t(i)))) << c.name;
    ASSERT_TRUE(Write(buffer, Nal(c.type, 40, 0xEE))) << c.name;
    const auto frames = DrainAll(buffer);
    ASSERT_EQ(frames.size(), 26u) << c.name;
    for (int i = 0; i < 25; ++i) {
      EXPECT_EQ(frames[i].bytes[10], uint8_t(i)) << c.name << " " << i;
      EXPECT_FALSE(frames[i].key);
    }
    EXPECT_EQ(frames[25].bytes.back(), 0xEE) << c.name;
    EXPECT_EQ(frames[25].key, c.key) << c.name;
    // The second switch goes back to the first queue, which must be empty.
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(Write(buffer, Nal(1, 20, uint8_t(100 + i))));
    ASSERT_TRUE(Write(buffer, Nal(5, 40, 0xEF)));
    const auto again = DrainAll(buffer);
    ASSERT_EQ(again.size(), 26u);
    EXPECT_EQ(again[0].bytes[10], 100);
    EXPECT_EQ(again[25].bytes.back(), 0xEF);
  }
}

namespace {

std::vector<std::vector<uint8_t>> SplitAtStartCodes(const std::vector<uint8_t>& stream) {
  std::vector<size_t> starts;
  for (size_t i = 0; i + 3 <= stream.size(); ++i) {
    if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1) {
      starts.push_back(i > 0 && stream[i - 1] == 0 ? i - 1 : i);
      i += 2;
    }
  }
  std::vector<std::vector<uint8_t>> chunks;
  for (size_t k = 0; k < starts.size(); ++k) {
    const size_t end = k + 1 < starts.size() ? starts[k + 1] : stream.size();
    chunks.emplace_back(stream.begin() + starts[k], stream.begin() + end);
  }
  return chunks;
}

}  // namespace

TEST(HostH264Buffer, WhatIsReadDecodesAfterOverflowDropsAndSwitches) {
  testsupport::TempDir dir;
  const std::string clip = dir / "clip.h264";
  const std::string made =
      "ffmpeg -v error -y -f lavfi -i testsrc2=size=1280x720:rate=25 -t 20 -c:v libx264 -preset ultrafast "
      "-g 50 -bf 0 -f h264 " + clip;
  ASSERT_EQ(testsupport::Shell(made), 0);
  const std::string bytes = testsupport::ReadFile(clip);
  const auto chunks = SplitAtStartCodes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  ASSERT_GT(chunks.size(), 500u);

  VncLogRecorder log;
  HostH264Buffer buffer;
  std::vector<uint8_t> out;
  WBASELIB::WFlexBuffer frame;
  size_t written = 0, read = 0;
  for (size_t i = 0; i < chunks.size(); ++i) {
    written += buffer.WriteFrame(chunks[i].data(), uint32_t(chunks[i].size())) ? 1 : 0;
    // The reader is stalled most of the time: 2 frames in the middle of every 50 chunks,
    // so some key frames find room and others find the queue full.
    if (i % 50 == 25) {
      for (int r = 0; r < 2; ++r) {
        bool key = false;
        const uint32_t n = buffer.ReadFrame(frame, key);
        if (n) out.insert(out.end(), frame.GetBuffer(), frame.GetBuffer() + n), ++read;
      }
    }
  }
  for (bool key = false;;) {
    const uint32_t n = buffer.ReadFrame(frame, key);
    if (!n) break;
    out.insert(out.end(), frame.GetBuffer(), frame.GetBuffer() + n), ++read;
  }
  EXPECT_LT(written, chunks.size());                       // something was dropped
  EXPECT_LT(read, written);                                // and something switched away
  EXPECT_GT(log.CountOf("OTHER_TYPE and not first one discard it"), 0u);

  const std::string kept = dir / "kept.h264";
  testsupport::WriteFile(kept, std::string(out.begin(), out.end()));
  const std::string errors = testsupport::ShellOutput("ffmpeg -v error -i " + kept + " -f null - 2>&1");
  EXPECT_EQ(errors, "");
}

// The encoder's thread writes while the worker reads, as in the host: whatever the two
// threads' timing, what is read keeps its order and resumes after every gap with a key
// frame, so it always decodes.
TEST(HostH264BufferThreads, ReadFramesStayInOrderAndResumeAtKeyFrames) {
  constexpr uint32_t kFrames = 3000, kKeyEvery = 300;
  HostH264Buffer buffer;
  std::atomic<bool> writing{true};
  std::atomic<uint32_t> refused{0};
  std::thread encoder([&] {
    for (uint32_t seq = 0; seq < kFrames; ++seq) {
      auto chunk = Nal(seq % kKeyEvery == 0 ? 5 : 1, 64 + seq % 200, 0x33);
      for (int i = 0; i < 4; ++i) chunk[5 + i] = uint8_t(seq >> (8 * i));
      if (!Write(buffer, chunk)) ++refused;
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    writing = false;
  });
  std::vector<std::pair<uint32_t, bool>> read;  // sequence, key
  WBASELIB::WFlexBuffer frame;
  for (;;) {
    const bool more = writing.load();
    bool key = false;
    const uint32_t n = buffer.ReadFrame(frame, key);
    if (n == 0 && !more) break;
    if (n >= 9) {
      const uint8_t* b = frame.GetBuffer();
      read.emplace_back(uint32_t(b[5]) | uint32_t(b[6]) << 8 | uint32_t(b[7]) << 16 | uint32_t(b[8]) << 24, key);
    }
    // The worker is slower than the encoder, so queues fill, drop and switch while it
    // reads.
    std::this_thread::sleep_for(std::chrono::microseconds(150));
  }
  encoder.join();
  EXPECT_GT(refused.load(), 0u);
  ASSERT_FALSE(read.empty());
  EXPECT_TRUE(read[0].second || read[0].first == 0);
  for (size_t i = 1; i < read.size(); ++i) {
    ASSERT_GT(read[i].first, read[i - 1].first) << i;
    if (read[i].first != read[i - 1].first + 1) {
      ASSERT_TRUE(read[i].second) << "frame " << read[i].first << " after " << read[i - 1].first;
    }
  }
}
