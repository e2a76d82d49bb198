#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "media_processor/audio_device/AecQueue.h"
#include "tests/support/AllocationCounter.h"

// Reaches the queue's control lock and list, to hold a control thread at the point where
// it holds the lock and to see that a task is queued.
class AecQueueTestAccess {
 public:
  static std::mutex& ControlLock(AecQueue& queue) { return queue.m_controlLock; }
  static bool Stopping(AecQueue& queue) {
    std::lock_guard<std::mutex> hold(queue.m_controlLock);
    return queue.m_stopping;
  }
  static bool ControlQueued(AecQueue& queue) {
    std::lock_guard<std::mutex> hold(queue.m_controlLock);
    return queue.m_firstControl != nullptr;
  }
};

namespace {


// Frames are filled with their number; the handler records what it saw and can be held
// inside a chosen frame until released.
class AecQueueTest : public ::testing::Test {
 protected:
  AecQueueTest()
      : queue([this](const uint8_t* frame, int length) { Handle(frame, length); }) {}
  ~AecQueueTest() override {
    Release();
    queue.Stop();
  }

  void Handle(const uint8_t* frame, int length) {
    std::unique_lock<std::mutex> hold(mutex);
    if (!queue.OnQueueThread()) offThread = true;
    if (frame == nullptr) {
      EXPECT_EQ(length, 0);
      ++notices;
      changed.notify_all();
      hold.unlock();
      if (onNotice) onNotice();
      return;
    }
    EXPECT_EQ(length, AecQueue::kFrameBytes);
    const int number = frame[0];
    if (frame[AecQueue::kFrameBytes - 1] != frame[0]) torn = true;
    frames.push_back(number);
    if (number == holdAt) {
      inside = true;
      changed.notify_all();
      changed.wait(hold, [&] { return released; });
    }
    changed.notify_all();
  }

  bool Post(int number) {
    std::vector<uint8_t> frame(AecQueue::kFrameBytes, static_cast<uint8_t>(number));
    const bool queued = queue.PostFrame(frame.data());
    std::fill(frame.begin(), frame.end(), 0xEE);  // the queue keeps its own copy
    return queued;
  }

  void WaitInside() {
    std::unique_lock<std::mutex> hold(mutex);
    ASSERT_TRUE(changed.wait_for(hold, std::chrono::seconds(10), [&] { return inside; }));
  }

  void Release() {
    std::lock_guard<std::mutex> hold(mutex);
    released = true;
    changed.notify_all();
  }

  void WaitControlQueued() {
    for (int i = 0; i < 10000 && !AecQueueTestAccess::ControlQueued(queue); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(AecQueueTestAccess::ControlQueued(queue));
  }

  std::vector<int> Frames() {
    std::lock_guard<std::mutex> hold(mutex);
    return frames;
  }

  std::mutex mutex;
  std::condition_variable changed;
  std::function<void()> onNotice;  // set before the queue runs
  std::vector<int> frames;
  int notices = 0;
  int holdAt = -1;
  bool inside = false;
  bool released = false;
  bool offThread = false;
  bool torn = false;
  AecQueue queue;
};

std::vector<int> Numbers(int first, int count) {
  std::vector<int> out;
  for (int i = 0; i < count; ++i) out.push_back(first + i);
  return out;
}

TEST_F(AecQueueTest, FramesRunInOrderOnTheQueueThreadFromTheirOwnCopy) {
  ASSERT_TRUE(queue.Start());
  int next = 0;
  for (int batch : {1, 5, AecQueue::kSlots, 3, AecQueue::kSlots}) {
    for (int i = 0; i < batch; ++i) ASSERT_TRUE(Post(next + i));
    queue.Flush();
    next += batch;
    EXPECT_EQ(Frames(), Numbers(0, next)) << "after a batch of " << batch;
  }
  EXPECT_FALSE(offThread);
  EXPECT_FALSE(torn);
  EXPECT_EQ(queue.DroppedFrames(), 0u);
}

// The queue thread sits inside frame 0 while the rest are queued and a control task
// waits behind them; once let go, the control call returns only after all of them.
TEST_F(AecQueueTest, ControlCallsWaitForTheFramesQueuedBeforeThem) {
  struct Case {
    const char* name;
    bool flush;
  } cases[] = {{"Flush", true}, {"RunAndWait", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AecQueue* const q = &queue;
    {
      std::lock_guard<std::mutex> hold(mutex);
      frames.clear();
      holdAt = 0;
      inside = released = false;
    }
    ASSERT_TRUE(queue.Start());
    ASSERT_TRUE(Post(0));
    WaitInside();
    for (int i = 1; i < 10; ++i) ASSERT_TRUE(Post(i));
    std::vector<int> seenByTask;
    auto control = std::async(std::launch::async, [&] {
      if (c.flush) {
        q->Flush();
        seenByTask = Frames();
      } else {
        q->RunAndWait([&] { seenByTask = frames; });  // on the queue thread: the handler is idle
      }
    });
    WaitControlQueued();
    Release();
    ASSERT_EQ(control.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(seenByTask, Numbers(0, 10));
    queue.Stop();
  }
}

TEST_F(AecQueueTest, FullRingDropsAndCountsThenGoesOn) {
  for (int extra : {1, 3}) {
    SCOPED_TRACE(extra);
    {
      std::lock_guard<std::mutex> hold(mutex);
      frames.clear();
      holdAt = 0;
      inside = released = false;
    }
    const uint64_t droppedBefore = queue.DroppedFrames();
    ASSERT_TRUE(queue.Start());
    ASSERT_TRUE(Post(0));
    WaitInside();
    // Frame 0's slot stays taken until its handler returns.
    for (int i = 1; i < AecQueue::kSlots; ++i) ASSERT_TRUE(Post(i)) << i;
    for (int i = 0; i < extra; ++i) EXPECT_FALSE(Post(100 + i));
    EXPECT_EQ(queue.DroppedFrames() - droppedBefore, static_cast<uint64_t>(extra));
    Release();
    queue.Flush();
    EXPECT_EQ(Frames(), Numbers(0, AecQueue::kSlots));
    ASSERT_TRUE(Post(50));
    queue.Flush();
    EXPECT_EQ(Frames().back(), 50);
    queue.Stop();
  }
}

TEST_F(AecQueueTest, NoticeCallsTheHandlerWithoutAFrameOncePerWake) {
  holdAt = 0;
  ASSERT_TRUE(queue.Start());
  ASSERT_TRUE(Post(0));
  WaitInside();
  // Notices that pile up while the queue thread is busy are handled together.
  EXPECT_TRUE(queue.PostNotice());
  EXPECT_TRUE(queue.PostNotice());
  Release();
  queue.Flush();
  {
    std::lock_guard<std::mutex> hold(mutex);
    EXPECT_EQ(notices, 1);
  }
  EXPECT_TRUE(queue.PostNotice());
  queue.Flush();
  std::lock_guard<std::mutex> hold(mutex);
  EXPECT_EQ(notices, 2);
  EXPECT_FALSE(offThread);
}

TEST_F(AecQueueTest, ControlTaskRunsInlineWhenNotRunningOrOnTheQueueThread) {
  struct Case {
    const char* name;
    bool start;
    bool stop;
    bool fromTask;  // called again from inside a task
  } cases[] = {
      {"never started", false, false, false},
      {"after stop", true, true, false},
      {"inside a task", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.start) {
      ASSERT_TRUE(queue.Start());
    }
    if (c.stop) queue.Stop();
    std::thread::id ranOn;
    bool onQueue = false;
    auto task = [&] {
      ranOn = std::this_thread::get_id();
      onQueue = queue.OnQueueThread();
    };
    if (c.fromTask) {
      std::thread::id outer;
      queue.RunAndWait([&] {
        outer = std::this_thread::get_id();
        queue.RunAndWait(task);
      });
      EXPECT_EQ(ranOn, outer);
      EXPECT_NE(ranOn, std::this_thread::get_id());
      EXPECT_TRUE(onQueue);
    } else {
      queue.RunAndWait(task);
      EXPECT_EQ(ranOn, std::this_thread::get_id());
      EXPECT_FALSE(onQueue);
    }
    queue.Stop();
  }
  // From the handler, called with a notice.
  std::thread::id ranOn;
  std::thread::id handlerOn;
  onNotice = [&] {
    handlerOn = std::this_thread::get_id();
    queue.RunAndWait([&] { ranOn = std::this_thread::get_id(); });
  };
  ASSERT_TRUE(queue.Start());
  queue.PostNotice();
  queue.Flush();
  EXPECT_EQ(ranOn, handlerOn);
  EXPECT_NE(ranOn, std::thread::id());
  EXPECT_NE(ranOn, std::this_thread::get_id());
}

// The queue thread is inside frame 0, past its look at the ring, when frames 1 to 3 and
// the stop come in: the stop still returns only after all of them.
TEST_F(AecQueueTest, StopHandlesEveryFrameQueuedBeforeIt) {
  holdAt = 0;
  ASSERT_TRUE(queue.Start());
  ASSERT_TRUE(Post(0));
  WaitInside();
  for (int i = 1; i < 4; ++i) ASSERT_TRUE(Post(i));
  AecQueue* const q = &queue;
  auto stop = std::async(std::launch::async, [q] { q->Stop(); });
  for (int i = 0; i < 10000 && !AecQueueTestAccess::Stopping(queue); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(AecQueueTestAccess::Stopping(queue));
  Release();
  ASSERT_EQ(stop.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(Frames(), Numbers(0, 4));
}

// The queue thread is held in a frame; a control task is queued behind it; the owner
// stops the queue meanwhile. The task still runs and both callers return; later tasks
// run on their caller's thread.
TEST_F(AecQueueTest, TaskQueuedWhenTheQueueStopsStillRuns) {
  holdAt = 0;
  ASSERT_TRUE(queue.Start());
  ASSERT_TRUE(Post(0));
  WaitInside();
  AecQueue* const q = &queue;
  std::atomic<bool> ran{false};
  auto control = std::async(std::launch::async, [&] { q->RunAndWait([&] { ran = true; }); });
  WaitControlQueued();
  auto stop = std::async(std::launch::async, [&] { q->Stop(); });
  for (int i = 0; i < 10000 && !AecQueueTestAccess::Stopping(queue); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(AecQueueTestAccess::Stopping(queue));
  Release();
  ASSERT_EQ(control.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  ASSERT_EQ(stop.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_TRUE(ran);
  std::thread::id ranOn;
  queue.RunAndWait([&] { ranOn = std::this_thread::get_id(); });
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

// Control threads keep calling in while the capture thread posts and the owner stops and
// starts the queue: every call returns and every accepted frame is handled in order.
TEST_F(AecQueueTest, ControlCallersRacingStopAndStartAllReturn) {
  ASSERT_TRUE(queue.Start());
  std::atomic<bool> done{false};
  std::atomic<int> tasksRun{0};
  std::vector<std::thread> controls;
  for (int t = 0; t < 3; ++t) {
    controls.emplace_back([&] {
      while (!done.load()) {
        queue.RunAndWait([&] { tasksRun.fetch_add(1); });
      }
    });
  }
  std::vector<int> accepted;  // written by the capture thread, read after it ends
  std::thread capture([&] {
    std::vector<uint8_t> frame(AecQueue::kFrameBytes);
    for (int i = 0; i < 2000 && !done.load(); ++i) {
      std::memset(frame.data(), i & 0xFF, frame.size());
      if (queue.PostFrame(frame.data())) accepted.push_back(i);
      if (i % 7 == 0) queue.PostNotice();
      std::this_thread::yield();
    }
  });
  // Twenty rounds, and on until a control call got through: on a loaded machine the
  // control threads may not have run yet.
  for (int round = 0; round < 20 || (tasksRun.load() == 0 && round < 200000); ++round) {
    queue.Stop();
    ASSERT_TRUE(queue.Start());
    if (round >= 20) std::this_thread::yield();
  }
  done = true;
  capture.join();
  for (std::thread& t : controls) t.join();
  queue.Flush();
  EXPECT_GT(tasksRun.load(), 0);
  EXPECT_FALSE(offThread);
  EXPECT_FALSE(torn);
  // Handled frames are accepted ones in the order they went in. The frames carry their
  // number modulo 256, so they are matched against the accepted list in order: a run of
  // exactly 256 dropped frames is no fault.
  const std::vector<int> seen = Frames();
  size_t next = 0;
  for (size_t i = 0; i < seen.size(); ++i) {
    while (next < accepted.size() && (accepted[next] & 0xFF) != seen[i]) ++next;
    ASSERT_LT(next, accepted.size()) << "frame " << i << " (" << seen[i] << ") out of order or never accepted";
    ++next;
  }
}

// The capture thread's calls return while a control thread holds the queue's control
// lock, while a control task keeps the queue thread busy, and while the ring is full.
TEST_F(AecQueueTest, CaptureCallsNeverWaitForControlThreads) {
  enum class Hold { ControlLock, ControlTaskRunning, RingFull };
  struct Case {
    const char* name;
    Hold hold;
  } cases[] = {
      {"control lock held", Hold::ControlLock},
      {"control task running", Hold::ControlTaskRunning},
      {"ring full", Hold::RingFull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::lock_guard<std::mutex> hold(mutex);
      frames.clear();
      notices = 0;
      holdAt = -1;
      inside = released = false;
    }
    ASSERT_TRUE(queue.Start());
    std::unique_lock<std::mutex> controlLock(AecQueueTestAccess::ControlLock(queue), std::defer_lock);
    std::future<void> task;
    std::promise<void> taskEntered;
    std::promise<void> taskGo;
    std::shared_future<void> go = taskGo.get_future().share();
    if (c.hold == Hold::ControlLock) {
      controlLock.lock();
    } else if (c.hold == Hold::ControlTaskRunning) {
      AecQueue* const q = &queue;
      task = std::async(std::launch::async, [&, q] {
        q->RunAndWait([&] {
          taskEntered.set_value();
          go.wait();
        });
      });
      taskEntered.get_future().wait();
    } else {
      holdAt = 0;
      ASSERT_TRUE(Post(0));
      WaitInside();
      for (int i = 1; i < AecQueue::kSlots; ++i) ASSERT_TRUE(Post(i));
    }
    std::atomic<int> returned{0};
    std::thread capture([&] {
      std::vector<uint8_t> frame(AecQueue::kFrameBytes, 77);
      queue.PostFrame(frame.data());
      queue.PostNotice();
      queue.PostFrame(frame.data());
      returned = 1;
    });
    for (int i = 0; i < 5000 && returned.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(returned.load(), 1) << "the capture thread waited on a control thread";
    if (controlLock.owns_lock()) controlLock.unlock();
    taskGo.set_value();
    Release();
    capture.join();
    if (task.valid()) task.get();
    queue.Flush();
    if (c.hold != Hold::RingFull) {
      EXPECT_EQ(Frames(), (std::vector<int>{77, 77}));
      std::lock_guard<std::mutex> hold(mutex);
      EXPECT_EQ(notices, 1);
    }
    queue.Stop();
  }
}

TEST_F(AecQueueTest, CaptureCallsDoNotAllocate) {
  ASSERT_TRUE(queue.Start());
  std::vector<uint8_t> frame(AecQueue::kFrameBytes, 1);
  queue.PostFrame(frame.data());
  queue.PostNotice();
  queue.Flush();
  testsupport::AllocationCount count;
  for (int i = 0; i < 200; ++i) {
    queue.PostFrame(frame.data());
    if (i % 10 == 0) queue.PostNotice();
  }
  EXPECT_EQ(count.Made(), 0u);
  queue.Flush();
}

}  // namespace
