// Media data from engine threads to a window on the main thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "platform/main_loop.h"
#include "ui/bridges/conversions/AudioDataSink.h"
#include "ui/bridges/conversions/SpeakerAudioDataCallBack.h"

namespace mediasinktest {

// Plays both ends of the media path: test code calls the sink as the engine would, and a receiver
// registered with setObj_Ui records what reaches it as Delivery entries. A block handed to the
// sink waits until the main loop runs, so each test sends first, then calls RunUntilIdle, then
// looks at the record. The tests cover copying, unchanged values, the limit on waiting blocks,
// nested pumping, the owner's end and many sending threads.
struct Delivery {
  uint8_t type, id;
  bool hadData;
  std::vector<uint8_t> bytes;
  uint32_t userId;
};

// Keeps what arrives (main thread only).
class SinkReceiver final : public IMediaDataSinkAdaptor {
 public:
  void OnMediaData(uint8_t type, uint8_t id, const uint8_t* data, uint32_t len, uint32_t userId, uint64_t) override {
    // A null pointer and a zero length both leave the vector empty, so hadData keeps the two
    // apart.
    got.push_back({type, id, data != nullptr, data ? std::vector<uint8_t>(data, data + len) : std::vector<uint8_t>(),
                   userId});
    // The counter and the list have no lock; they rely on calls arriving on the thread that built
    // the receiver, which is what this line checks.
    if (std::this_thread::get_id() != main) offMain++;
  }
  wmultiavmp::IMediaDataSink* getMediaDataSink() override { return callback ? callback->audioDataSink() : nullptr; }

  std::shared_ptr<SpeakerAudioDataCallBack> callback;
  std::vector<Delivery> got;
  int offMain = 0;
  std::thread::id main = std::this_thread::get_id();
};

}  // namespace mediasinktest
using namespace mediasinktest;

struct MediaSink : ::testing::Test {
  void SetUp() override {
    // Runs whatever is still queued on the process-wide loop, so that it can't mix with this
    // test's deliveries.
    platform::ProcessMainLoop().RunUntilIdle();
    receiver->callback = std::make_shared<SpeakerAudioDataCallBack>();
    receiver->callback->setObj_Ui(receiver);
  }
  // Dereferences the callback's sink, so it must not be called once receiver->callback has been
  // reset.
  wmultiavmp::IMediaDataSink& Engine() { return *receiver->getMediaDataSink(); }
  std::shared_ptr<SinkReceiver> receiver = std::make_shared<SinkReceiver>();
};

// The engine frees (and scribbles over) its buffer as soon as OnMediaData returns; the
// window still reads what was sent.
TEST_F(MediaSink, ReceiverReadsACopyAfterTheEngineFreedItsBuffer) {
  // Twenty blocks stay well under the limit of 200 waiting, so none may be dropped although the
  // loop doesn't run until later.
  for (uint8_t round = 0; round < 20; ++round) {
    auto* buffer = new uint8_t[333];
    std::memset(buffer, round, 333);
    Engine().OnMediaData(1, round, buffer, 333, 1000 + round, 0);
    std::memset(buffer, 0xEE, 333);
    delete[] buffer;
  }
  platform::ProcessMainLoop().RunUntilIdle();
  ASSERT_EQ(receiver->got.size(), 20u);
  for (uint8_t round = 0; round < 20; ++round) {
    EXPECT_EQ(receiver->got[round].bytes, std::vector<uint8_t>(333, round));
    EXPECT_EQ(receiver->got[round].userId, 1000u + round);
  }
  EXPECT_EQ(receiver->offMain, 0);
}

TEST_F(MediaSink, EmptyDataAndHighTypeAndIdArriveUnchanged) {
  const uint8_t one = 7;
  // Values above 127 would turn negative if they passed through a signed char. The last case pairs
  // a valid pointer with length 0, and the pointer must not arrive as null.
  const struct {
    uint8_t type, id;
    const uint8_t* data;
    uint32_t len, user;
  } cases[] = {{1, 2, nullptr, 0, 5}, {200, 255, &one, 1, 0xFFFFFFFFu}, {128, 128, &one, 0, 0}};
  for (const auto& c : cases) Engine().OnMediaData(c.type, c.id, c.data, c.len, c.user, 99);
  platform::ProcessMainLoop().RunUntilIdle();
  ASSERT_EQ(receiver->got.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(receiver->got[i].type, cases[i].type);
    EXPECT_EQ(receiver->got[i].id, cases[i].id);
    EXPECT_EQ(receiver->got[i].hadData, cases[i].data != nullptr) << i;
    EXPECT_EQ(receiver->got[i].bytes.size(), cases[i].len);
    EXPECT_EQ(receiver->got[i].userId, cases[i].user);
  }
}

// With the main thread away, the 201st waiting delivery is dropped and counted.
TEST_F(MediaSink, AtMostTwoHundredWaitTheRestAreCounted) {
  const uint8_t byte = 1;
  for (int i = 0; i < 250; ++i) Engine().OnMediaData(1, 1, &byte, 1, uint32_t(i), 0);
  // Blocks 0 to 199 fill the queue and 200 to 249 are refused, 50 in all, counted at once without
  // the loop running. The last delivery being 199 shows that the newest are dropped, not the
  // oldest.
  EXPECT_EQ(receiver->callback->droppedCount(), 50u);
  platform::ProcessMainLoop().RunUntilIdle();
  ASSERT_EQ(receiver->got.size(), 200u);
  EXPECT_EQ(receiver->got.back().userId, 199u);
  Engine().OnMediaData(1, 1, &byte, 1, 7, 0);  // room again
  platform::ProcessMainLoop().RunUntilIdle();
  EXPECT_EQ(receiver->got.size(), 201u);
}

// A receiver that pumps the main loop from inside its call (a modal loop) while the
// engine goes on: every block still arrives once, in order.
TEST_F(MediaSink, AReceiverPumpingTheMainLoopInsideItsCallLosesNothing) {
  const uint8_t byte = 1;
  struct Pumping final : IMediaDataSinkAdaptor {
    void OnMediaData(uint8_t, uint8_t, const uint8_t*, uint32_t, uint32_t userId, uint64_t) override {
      // Recorded before the nested pump, so 0 stays first even if later blocks are delivered
      // inside this call.
      ids.push_back(userId);
      // Only block 0 sends and pumps, so the nesting ends after one level. Blocks 1 and 2 are
      // already waiting then, which puts 10 to 14 behind them.
      if (userId == 0) {
        for (uint32_t next = 10; next < 15; ++next) sink->OnMediaData(1, 1, &one, 1, next, 0);
        platform::ProcessMainLoop().RunUntilIdle();
      }
    }
    wmultiavmp::IMediaDataSink* getMediaDataSink() override { return sink; }
    wmultiavmp::IMediaDataSink* sink = nullptr;
    std::vector<uint32_t> ids;
    uint8_t one = 1;
  };
  auto pumping = std::make_shared<Pumping>();
  pumping->sink = &Engine();
  // Deliveries now go to the pumping object, while Engine() still finds the same sink through the
  // fixture's receiver.
  receiver->callback->setObj_Ui(pumping);
  for (uint32_t id = 0; id < 3; ++id) Engine().OnMediaData(1, 1, &byte, 1, id, 0);
  platform::ProcessMainLoop().RunUntilIdle();
  EXPECT_EQ(pumping->ids, (std::vector<uint32_t>{0, 1, 2, 10, 11, 12, 13, 14}));
}

// The window and its callback object go; the engine keeps calling the sink it has.
TEST_F(MediaSink, SinkOutlivesItsOwnerAndDropsWhatComesAfter) {
  // Fetched before the reset, because afterwards getMediaDataSink() returns null.
  wmultiavmp::IMediaDataSink* sink = &Engine();
  const uint8_t byte = 1;
  sink->OnMediaData(1, 1, &byte, 1, 1, 0);  // waiting when the owner goes
  receiver->callback.reset();
  sink->OnMediaData(1, 1, &byte, 1, 2, 0);
  platform::ProcessMainLoop().RunUntilIdle();
  // The receiver is still alive, so the empty list shows that both the waiting block 1 and the
  // late block 2 were discarded.
  EXPECT_TRUE(receiver->got.empty());
}

// Eight engine threads deliver 100,000 blocks while the main thread is mostly busy.
TEST_F(MediaSink, EngineThreadsKeepTheirOrderAndDropsAreCounted) {
  constexpr int kThreads = 8, kPerThread = 12500;
  std::atomic<int> running{kThreads};
  std::vector<std::thread> engine;
  for (int t = 0; t < kThreads; ++t)
    engine.emplace_back([&, t] {
      for (uint32_t seq = 0; seq < kPerThread; ++seq) {
        uint8_t block[8];
        // The first four bytes carry the sequence number and the last four the thread number,
        // which is also sent as the id, so a mixed-up block can be noticed.
        std::memcpy(block, &seq, 4);
        std::memset(block + 4, t, 4);
        Engine().OnMediaData(1, uint8_t(t), block, sizeof block, uint32_t(t), 0);
      }
      running--;
    });
  while (running.load() > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));  // busy elsewhere
    platform::ProcessMainLoop().RunUntilIdle();
  }
  for (auto& thread : engine) thread.join();
  // Blocks queued after the loop's last pass are still waiting; without this run they would be
  // neither recorded nor counted as dropped.
  platform::ProcessMainLoop().RunUntilIdle();

  std::map<int, int64_t> last;
  for (const auto& d : receiver->got) {
    ASSERT_EQ(d.bytes.size(), 8u);
    uint32_t seq;
    std::memcpy(&seq, d.bytes.data(), 4);
    EXPECT_EQ(d.bytes[4], d.id);
    // emplace leaves an existing entry alone, so -1 is set just for a thread's first block and
    // lets sequence 0 pass. Gaps from drops are fine (0, 1, 5), but a repeat or a step back fails.
    auto [at, fresh] = last.emplace(d.id, -1);
    EXPECT_GT(int64_t(seq), at->second) << "thread " << int(d.id);
    at->second = seq;
  }
  // Each of the 8 * 12500 = 100000 blocks must be either delivered or counted as dropped.
  EXPECT_EQ(receiver->got.size() + receiver->callback->droppedCount(), uint64_t(kThreads) * kPerThread);
  EXPECT_EQ(receiver->offMain, 0);
}
