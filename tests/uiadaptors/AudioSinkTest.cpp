// The raw-audio sink of the user interface: what a frame costs on the engine's thread,
// and delivering threads while the receiver goes away.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "tests/support/AllocationCounter.h"
#include "ui/bridges/adaptors/AudioDataSinkAdaptor.h"
#include "ui/bridges/adaptors/IAudioDataSinkCppToOc.h"

namespace audiosink {

// Feeds audio frames to the sink, directly and through the adaptor's sink pointer, and counts what
// reaches the receiver. The tests own the receiver and the sink only refers to it, so releasing it
// ends delivery and a frame then answers 0. The receiver answers with the userData it was given,
// which lets a test tell a delivered frame from a dropped one. Its counters are atomic because
// several engine threads enter it at once.
class CountingReceiver final : public IAudioDataReceiver {
 public:
  int32_t onAudioData(const uint8_t* data, uint32_t dataLen, uint32_t userData) override {
    // Relaxed order is enough, as each counter stands alone and no other data is published through
    // it.
    frames.fetch_add(1, std::memory_order_relaxed);
    bytes.fetch_add(data ? dataLen : 0, std::memory_order_relaxed);
    return int32_t(userData);
  }
  std::atomic<uint64_t> frames{0};
  std::atomic<uint64_t> bytes{0};
};

TEST(AudioSink, AFrameAllocatesNothingAndAnswersWhatTheReceiverAnswers) {
  auto receiver = std::make_shared<CountingReceiver>();
  IAudioDataSinkCppToOc sink(receiver);
  std::vector<uint8_t> frame(1920, 7);  // 10 ms of 48 kHz stereo 16-bit
  EXPECT_EQ(sink.Deliver(frame.data(), uint32_t(frame.size()), 42), 42);
  // Counting starts once the sink, receiver and frame exist and one frame has gone through; that
  // first frame makes the total 1001.
  testsupport::AllocationCount count;
  for (int i = 0; i < 1000; ++i) sink.OnAudioData(frame.data(), uint32_t(frame.size()), 5);
  EXPECT_EQ(count.Made(), 0u);
  EXPECT_EQ(receiver->frames.load(), 1001u);
  EXPECT_EQ(receiver->bytes.load(), 1001u * frame.size());
}

TEST(AudioSink, WithoutAReceiverAFrameAnswersZero) {
  IAudioDataSinkCppToOc none;
  uint8_t byte = 0;
  EXPECT_EQ(none.Deliver(&byte, 1, 9), 0);
  auto receiver = std::make_shared<CountingReceiver>();
  IAudioDataSinkCppToOc sink(receiver);
  receiver.reset();
  EXPECT_EQ(sink.Deliver(&byte, 1, 9), 0);
}

TEST(AudioSink, FourThreadsDeliverWhileTheReceiverIsReplacedAndReleased) {
  IAudioDataSinkCppToOc sink;
  std::atomic<bool> stop{false};
  std::atomic<uint64_t> delivered{0};
  std::vector<std::thread> engines;
  for (int t = 0; t < 4; ++t) {
    engines.emplace_back([&] {
      uint8_t frame[320] = {};
      while (!stop.load()) {
        // The answer is the userData 1 only if a receiver took the frame; 0 means it fell in a gap
        // between two rounds.
        if (sink.Deliver(frame, sizeof(frame), 1) == 1) delivered.fetch_add(1);
      }
    });
  }
  uint64_t counted = 0;
  for (int round = 0; round < 200; ++round) {
    auto receiver = std::make_shared<CountingReceiver>();
    sink.setDelegate(receiver);
    while (receiver->frames.load() < 5) std::this_thread::yield();
    sink.setDelegate({});
    // Deliveries still under way may add frames after this read, so the sum is a lower bound.
    counted += receiver->frames.load();
    // Deliveries that still hold it finish with it; the last reference may be theirs.
    receiver.reset();
  }
  stop.store(true);
  for (auto& engine : engines) engine.join();
  // Each of the 200 rounds waits for 5 frames, which guarantees 1000; how many more arrive depends
  // on scheduling.
  EXPECT_GE(counted, 1000u);
  EXPECT_GE(delivered.load(), 1000u);
  uint8_t byte = 0;
  EXPECT_EQ(sink.Deliver(&byte, 1, 1), 0);
}

// As the device calls it: through the sink pointer the adaptor hands to addCapDataSink.
TEST(AudioSink, AFrameThroughTheAdaptorsSinkAllocatesNothing) {
  auto receiver = std::make_shared<CountingReceiver>();
  AudioDataSinkAdaptor adaptor;
  adaptor.setIAudioDataSinkAdaptor(receiver);
  IAudioDataSink* sink = adaptor.getAudioDataSinkPtr();
  ASSERT_EQ(sink, adaptor.iAudioDataSinkCppToOc());
  std::vector<uint8_t> frame(1920, 7);
  sink->OnAudioData(frame.data(), uint32_t(frame.size()), 5);  // warm-up
  testsupport::AllocationCount count;
  for (int i = 0; i < 1000; ++i) sink->OnAudioData(frame.data(), uint32_t(frame.size()), 5);
  EXPECT_EQ(count.Made(), 0u);
  EXPECT_EQ(receiver->frames.load(), 1001u);
}

TEST(AudioSink, EngineThreadsDeliverThroughTheAdaptorWhileItsReceiverIsReleased) {
  AudioDataSinkAdaptor adaptor;
  IAudioDataSink* sink = adaptor.getAudioDataSinkPtr();
  std::atomic<bool> stop{false};
  std::vector<std::thread> engines;
  for (int t = 0; t < 4; ++t) {
    engines.emplace_back([&] {
      uint8_t frame[320] = {};
      while (!stop.load()) sink->OnAudioData(frame, sizeof(frame), 1);
    });
  }
  uint64_t counted = 0;
  for (int round = 0; round < 100; ++round) {
    auto receiver = std::make_shared<CountingReceiver>();
    // Nothing is unset between rounds here: until this call the adaptor still refers to the
    // released receiver, and frames in that gap reach nobody.
    adaptor.setIAudioDataSinkAdaptor(receiver);
    while (receiver->frames.load() < 3) std::this_thread::yield();
    counted += receiver->frames.load();
    receiver.reset();  // released while engine threads may still hold it
  }
  stop.store(true);
  for (auto& engine : engines) engine.join();
  // 100 rounds of at least 3 frames each.
  EXPECT_GE(counted, 300u);
}

}  // namespace audiosink
