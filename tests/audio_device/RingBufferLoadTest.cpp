#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "media_processor/audio_device/RingBuffer.h"

namespace {

// One thread writes and one reads blocks of random sizes through a small ring, as the
// Core Audio callback and the processing queue do; the numbered byte stream must come
// out whole and in order. Bounded by the amount and by a deadline.
TEST(RingBufferLoad, WriterAndReaderThreadsPassAnIntactStream) {
  _ring_buffer_internal ring{};
  ASSERT_EQ(RingBuffer_Init(&ring, 4096), MPC_S_OK);
  ring.sampleRate = 48000;
  ring.bytesPerSample = 2.0f;
  constexpr long kTotal = 1 << 20;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::atomic<bool> late{false};

  std::thread writer([&] {
    std::mt19937 random(1);
    std::vector<uint8_t> block(1500);
    long sent = 0;
    uint64_t time = 0;
    while (sent < kTotal && !late) {
      const int len = int(std::min<long>(random() % block.size() + 1, kTotal - sent));
      for (int i = 0; i < len; ++i) block[i] = uint8_t((sent + i) % 251);
      if (ring.Write(&ring, block.data(), len, time) == len) {
        sent += len;
        time += 1000;
      } else {
        std::this_thread::yield();
      }
      if (std::chrono::steady_clock::now() > deadline) late = true;
    }
  });

  std::mt19937 random(2);
  std::vector<uint8_t> block(1500);
  long received = 0;
  long wrong = 0;
  while (received < kTotal && !late) {
    const int len = int(std::min<long>(random() % block.size() + 1, kTotal - received));
    uint64_t outTime = 0;
    if (ring.Read(&ring, block.data(), len, &outTime) != len) {
      std::this_thread::yield();
      continue;
    }
    for (int i = 0; i < len; ++i) wrong += block[i] != uint8_t((received + i) % 251);
    received += len;
    ring.GetReadLength(&ring);
  }
  writer.join();
  EXPECT_FALSE(late) << "received " << received << " of " << kTotal;
  EXPECT_EQ(received, kTotal);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(ring.GetReadLength(&ring), 0);
  RingBuffer_Release(&ring);
}

// The capture queue reads by time, skips and clears while the device callback writes:
// every call takes the ring's lock, and no call hands out more than was asked or leaves
// the ring holding more than its capacity. Bounded by a number of rounds.
TEST(RingBufferLoad, ReadByTimeSkipAndClearAgainstAWriter) {
  _ring_buffer_internal ring{};
  ASSERT_EQ(RingBuffer_Init(&ring, 8192), MPC_S_OK);
  ring.sampleRate = 48000;
  ring.bytesPerSample = 2.0f;
  constexpr int kRounds = 20000;
  constexpr uint64_t kBlockNs = 10'000'000;  // 480 samples
  std::atomic<bool> done{false};
  std::thread writer([&] {
    std::vector<uint8_t> block(960, 0x11);
    uint64_t time = 0;
    for (int i = 0; i < kRounds; ++i) {
      if (ring.Write(&ring, block.data(), int(block.size()), time) == int(block.size())) time += kBlockNs;
      if (i % 64 == 0) std::this_thread::yield();
    }
    done = true;
  });
  std::vector<uint8_t> out(960);
  long overlong = 0;
  long overfull = 0;
  uint64_t time = 0;
  for (int i = 0; i < kRounds || !done; ++i) {
    uint64_t outTime = 0;
    // Reads lag, lead and match the writer's clock in turn, so both the padding and the
    // dropping branches run.
    const uint64_t asked = time + (i % 3 == 0 ? 0 : i % 3 == 1 ? kBlockNs / 2 : 0) - (i % 5 == 0 && time > kBlockNs ? kBlockNs : 0);
    if (ring.ReadByTime(&ring, out.data(), int(out.size()), &outTime, asked) > int(out.size())) ++overlong;
    time += kBlockNs;
    if (i % 7 == 0) ring.Skip(&ring, 100);
    if (i % 97 == 0) ring.Clear(&ring, i % 2);
    if (ring.GetReadLength(&ring) > ring.capacity) ++overfull;
    uint64_t start = 0, end = 0;
    ring.GetTimeRange(&ring, &start, &end);
  }
  writer.join();
  EXPECT_EQ(overlong, 0);
  EXPECT_EQ(overfull, 0);
  RingBuffer_Release(&ring);
}

}  // namespace
