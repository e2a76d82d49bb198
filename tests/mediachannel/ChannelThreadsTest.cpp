/*
 * Runs every channel type at once on one port, with a single thread writing to all of them and one
 * thread reading each. Frames are numbered per channel and carry their checksum in the size word,
 * so a reader notices a lost, repeated or damaged frame. The writing thread sends a refused frame
 * again until it is accepted, which keeps the numbers free of gaps.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "tests/mediachannel/ChannelTestKit.h"
#include "windows/common/mediachannel/ChannelLayout.h"
#include "windows/common/mediachannel/ChannelReader.h"
#include "windows/common/mediachannel/OutputStream.h"

using namespace channeltest;
using mediachannel::ChannelReader;
using mediachannel::Descriptor;

namespace {

// One writer feeding all five channels and a reader thread on each, in one process: the
// header words and the ring are shared across threads exactly as across processes.
TEST(MediaChannelThreads, OneWriterAndFiveReaders) {
  constexpr uint32_t kPerChannel = 400;
  const uint32_t port = UniquePort();
  std::vector<std::unique_ptr<meetingcore::OutputStream>> writers;
  std::vector<std::unique_ptr<ChannelReader>> readers;
  for (uint8_t type : mediachannel::kChannelTypes) {
    writers.push_back(std::make_unique<meetingcore::OutputStream>());
    ASSERT_EQ(writers.back()->Open(type, port), 0u);
    readers.push_back(std::make_unique<ChannelReader>());
    ASSERT_TRUE(readers.back()->Open(type, port));
  }
  // Atomic, as all reader threads add to it; the main thread checks it after joining them.
  std::atomic<int> bad{0};
  std::vector<std::thread> threads;
  for (size_t c = 0; c < readers.size(); ++c) {
    // The index is captured by value, because the loop changes it while the thread runs.
    threads.emplace_back([&, c] {
      for (uint32_t n = 0; n < kPerChannel;) {
        Descriptor d;
        const uint8_t* data = nullptr;
        if (readers[c]->Take(5000, &d, &data) != ChannelReader::Next::kFrame) {
          ++bad;
          return;
        }
        if (d.userId != n || Crc(data, d.length) != d.sizeWord) ++bad;
        readers[c]->Done();
        ++n;
      }
    });
  }
  std::vector<uint8_t> frame(64 * 1024);
  for (uint32_t n = 0; n < kPerChannel; ++n) {
    for (size_t c = 0; c < writers.size(); ++c) {
      // At least 16 bytes: encoded video holds its header and up to 7 extension bytes.
      const uint32_t length = 16 + (n * 7919 + static_cast<uint32_t>(c) * 104729) % 65000;
      FillFrame(n, frame.data(), length);
      // Channel 5 carries frames of type 2, so its writer is given that type byte and not the
      // channel's number.
      const uint8_t typeByte = mediachannel::kChannelTypes[c] == 5 ? 2 : mediachannel::kChannelTypes[c];
      for (;;) {
        const uint64_t dropped = writers[c]->DroppedFrames();
        writers[c]->Write(typeByte, 0, frame.data(), length, n, Crc(frame.data(), length));
        // An unchanged drop count means the frame was accepted. Otherwise the reader is behind,
        // and the thread yields to let it free some room.
        if (writers[c]->DroppedFrames() == dropped) break;
        std::this_thread::yield();
      }
    }
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(bad.load(), 0);
}

}  // namespace
