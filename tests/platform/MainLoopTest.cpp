#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/main_loop.h"

namespace {

using platform::MainLoop;

bool Readable(int fd) {
  pollfd watch{fd, POLLIN, 0};
  return poll(&watch, 1, 0) == 1;
}

TEST(MainLoop, RunsPostedTasksInOrderOnThePumpingThread) {
  auto loop = platform::CreateMainLoop(platform::MainLoopKind::kReal);
  std::vector<int> seen;
  for (int i = 0; i < 5; ++i) loop->Post([&seen, i] { seen.push_back(i); });
  EXPECT_TRUE(Readable(loop->EventFd()));
  EXPECT_EQ(loop->RunUntilIdle(), 5u);
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_TRUE(loop->IsMainThread());
  EXPECT_FALSE(Readable(loop->EventFd()));
}

TEST(MainLoop, PumpingInsideATaskKeepsTheOrder) {
  auto loop = platform::CreateMainLoop(platform::MainLoopKind::kReal);
  std::vector<int> seen;
  loop->Post([&] {
    seen.push_back(0);
    loop->Post([&] { seen.push_back(3); });
    loop->RunUntilIdle();
  });
  loop->Post([&] { seen.push_back(1); });
  loop->Post([&] { seen.push_back(2); });
  loop->RunUntilIdle();
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3}));
}

TEST(MainLoop, PostFromAnotherThreadWakesAWaitingPump) {
  auto loop = platform::CreateMainLoop(platform::MainLoopKind::kReal);
  std::atomic<bool> ran{false};
  std::thread poster([&] { loop->Post([&] { ran = true; }); });
  EXPECT_TRUE(loop->PumpUntil([&] { return ran.load(); }, 5000));
  poster.join();
}

TEST(MainLoop, ThePumpingThreadsOwnPostsWriteNoEventFdAndStillRunBeforeItWaits) {
  auto loop = platform::CreateMainLoop(platform::MainLoopKind::kReal);
  loop->RunUntilIdle();  // this thread now pumps
  std::vector<int> seen;
  loop->Post([&] {
    seen.push_back(0);
    loop->Post([&] { seen.push_back(1); });
  });
  EXPECT_FALSE(Readable(loop->EventFd())) << "an own post woke the loop";
  EXPECT_TRUE(loop->PumpUntil([&] { return seen.size() == 2; }, 5000));
  EXPECT_EQ(seen, (std::vector<int>{0, 1}));
  // Another thread's post still wakes it.
  std::thread([&] { loop->Post([&] { seen.push_back(2); }); }).join();
  EXPECT_TRUE(Readable(loop->EventFd()));
  EXPECT_EQ(loop->RunUntilIdle(), 1u);
  EXPECT_FALSE(Readable(loop->EventFd()));
}

TEST(MainLoop, ALateWakeWithNothingPendingIsClearedByTheWait) {
  auto loop = platform::CreateMainLoop(platform::MainLoopKind::kReal);
  loop->RunUntilIdle();
  // What a poster's write leaves when its task was taken before the write landed.
  const uint64_t one = 1;
  ASSERT_EQ(write(loop->EventFd(), &one, sizeof one), ssize_t(sizeof one));
  EXPECT_EQ(loop->PumpFor(30), 0u);
  EXPECT_FALSE(Readable(loop->EventFd())) << "a wait that keeps waking at once spins";
}

TEST(MainLoop, PumpUntilAnswersFalseWhenTheLimitPasses) {
  auto loop = platform::CreateMainLoop(platform::MainLoopKind::kReal);
  EXPECT_FALSE(loop->PumpUntil([] { return false; }, 20));
  EXPECT_EQ(loop->PumpFor(10), 0u);
}

TEST(MainLoop, StopFromAnotherThreadEndsRun) {
  auto loop = platform::CreateMainLoop(platform::MainLoopKind::kReal);
  std::atomic<int> ran{0};
  loop->Post([&] { ++ran; });
  std::thread stopper([&] {
    while (ran.load() == 0) std::this_thread::yield();
    loop->Stop();
  });
  EXPECT_TRUE(loop->Run());
  stopper.join();
  EXPECT_EQ(ran.load(), 1);
  loop->Stop();
  EXPECT_TRUE(loop->Run());  // a stop made before Run returns at once
}

// A stop from another thread at any moment around the start of Run ends that Run: one
// that lands after Run looked at the flag, just before the pump clears its wake-up,
// must not leave the pump asleep.
TEST(MainLoop, AStopRacingTheStartOfRunEndsIt) {
  auto loop = platform::CreateMainLoop(platform::MainLoopKind::kReal);
  std::atomic<int> round{0};
  std::atomic<int> finished{0};
  std::atomic<bool> quit{false};
  std::thread runner([&] {
    for (int r = 1;; ++r) {
      while (round.load() < r && !quit.load()) std::this_thread::yield();
      if (quit.load()) return;
      loop->Run();
      finished.store(r);
    }
  });
  uint32_t spin = 12345;
  int hangs = 0;
  for (int r = 1; r <= 4000 && hangs == 0; ++r) {
    round.store(r);
    spin = spin * 1103515245u + 12345u;
    std::atomic<uint32_t> spun{0};
    for (uint32_t i = 0, n = (spin >> 16) % 3000; i < n; ++i) spun.fetch_add(1, std::memory_order_relaxed);
    loop->Stop();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (finished.load() < r && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    if (finished.load() < r) {
      ++hangs;
      loop->Post([] {});  // wakes the pump, whose stop is still pending
      while (finished.load() < r) std::this_thread::yield();
    }
  }
  quit.store(true);
  runner.join();
  EXPECT_EQ(hangs, 0) << "a Run kept sleeping after the stop";
}

TEST(MainLoopDeathTest, WithoutAnEventFdItSaysSoAndRunReturnsAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        alarm(10);  // a Run that waits for ever ends the child with SIGALRM
        // One loop made and run first: the sanitizers' type checks need a descriptor
        // the first time they meet a type, and none is left below.
        platform::CreateMainLoop(platform::MainLoopKind::kReal)->RunUntilIdle();
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = limit.rlim_cur < 256 ? limit.rlim_cur : 256;
        setrlimit(RLIMIT_NOFILE, &limit);
        while (open("/dev/null", O_RDONLY | O_CLOEXEC) >= 0) {
        }
        auto loop = platform::CreateMainLoop(platform::MainLoopKind::kReal);
        const bool ready = loop->IsReady();
        const bool ran = loop->Run();
        std::_Exit(!ready && !ran ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "main loop: eventfd: .*\n.*main loop: Run refused");
}

TEST(MainLoop, ManyPostersKeepEachThreadsOrder) {
  auto loop = platform::CreateMainLoop(platform::MainLoopKind::kReal);
  constexpr int kThreads = 4, kEach = 5000;
  std::vector<int> last(kThreads, -1);
  std::atomic<int> done{0};
  bool ordered = true;
  struct Item {
    std::vector<int>* last;
    bool* ordered;
    std::atomic<int>* done;
    int thread, n;
  };
  std::vector<std::thread> posters;
  std::vector<std::vector<Item>> items(kThreads, std::vector<Item>(kEach));
  for (int t = 0; t < kThreads; ++t)
    posters.emplace_back([&, t] {
      for (int n = 0; n < kEach; ++n) {
        items[t][n] = {&last, &ordered, &done, t, n};
        loop->Post(
            [](void* p, void*) {
              auto* item = static_cast<Item*>(p);
              if ((*item->last)[item->thread] != item->n - 1) *item->ordered = false;
              (*item->last)[item->thread] = item->n;
              ++*item->done;
            },
            &items[t][n]);
      }
    });
  EXPECT_TRUE(loop->PumpUntil([&] { return done.load() == kThreads * kEach; }, 20000));
  for (auto& p : posters) p.join();
  EXPECT_TRUE(ordered);
}

// One task posted from another thread at a time, at any moment around the pump's take
// of the queue and its wait: each wakes the waiting pump, none waits for a later post.
TEST(MainLoop, APostRacingThePumpsWaitAlwaysWakesIt) {
  auto loop = platform::CreateMainLoop(platform::MainLoopKind::kReal);
  constexpr int kRounds = 3000;
  std::atomic<int> posted{0}, ran{0};
  std::thread poster([&] {
    for (int r = 1; r <= kRounds; ++r) {
      while (ran.load() < r - 1) std::this_thread::yield();
      for (int spin = (r * 7919) % 300; spin > 0; --spin) std::atomic_signal_fence(std::memory_order_seq_cst);
      posted.store(r);
      loop->Post([&] { ran.fetch_add(1); });
    }
  });
  int lost = 0;
  for (int r = 1; r <= kRounds; ++r) {
    // The wait's last turn takes the queue too: a lost wake-up shows as the time.
    const auto start = std::chrono::steady_clock::now();
    if (!loop->PumpUntil([&] { return ran.load() >= r; }, 2000) ||
        std::chrono::steady_clock::now() - start > std::chrono::milliseconds(1000)) {
      ++lost;
      break;
    }
  }
  EXPECT_EQ(lost, 0) << "a post at round " << posted.load() << " did not wake the pump";
  // A round lost above still runs its task for the poster to end.
  loop->PumpUntil([&] { return ran.load() == kRounds; }, 5000);
  poster.join();
}

// The thread that pumped last posts while another thread starts to pump: a post it made
// as the pumping thread (no wake-up written) is still taken before the new pump waits.
TEST(MainLoop, APostFromTheLastPumpingThreadReachesAThreadThatTakesThePumpOver) {
  auto loop = platform::CreateMainLoop(platform::MainLoopKind::kReal);
#if defined(__SANITIZE_THREAD__)
  constexpr int kRounds = 300;
#else
  constexpr int kRounds = 3000;
#endif
  int late = 0;
  for (int r = 0; r < kRounds && late == 0; ++r) {
    loop->RunUntilIdle();  // this thread pumps
    std::atomic<bool> go{false}, ran{false}, inTime{false};
    std::thread other([&] {
      while (!go.load()) std::this_thread::yield();
      // The wait's last turn takes the queue too: a lost wake-up shows as the time.
      const auto start = std::chrono::steady_clock::now();
      inTime = loop->PumpUntil([&] { return ran.load(); }, 2000) &&
               std::chrono::steady_clock::now() - start < std::chrono::milliseconds(400);
    });
    go.store(true);
    for (int spin = (r * 7919) % 2000; spin > 0; --spin) std::atomic_signal_fence(std::memory_order_seq_cst);
    loop->Post([&] { ran = true; });
    other.join();
    if (!inTime.load()) ++late;
    loop->RunUntilIdle();
  }
  EXPECT_EQ(late, 0) << "a post from the former pumping thread waited for the next wake-up";
}

TEST(MainLoop, AWatchedDescriptorWakesTheWaitAndRunsItsTaskOncePerReadiness) {
  auto loop = platform::CreateMainLoop(platform::MainLoopKind::kReal);
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
  int ran = 0;
  const int id = loop->Watch(fds[0], nullptr, [&] {
    char byte;
    while (read(fds[0], &byte, 1) == 1) {
    }
    ++ran;
  });
  // Nothing readable: the pump sleeps its time out and runs nothing.
  EXPECT_EQ(loop->PumpFor(30), 0u);
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(write(fds[1], "ab", 2), 2);
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(loop->PumpUntil([&] { return ran == 1; }, 5000));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  writer.join();
  EXPECT_EQ(loop->RunUntilIdle(), 0u);  // drained: not queued again
  loop->Unwatch(id);
  ASSERT_EQ(write(fds[1], "c", 1), 1);
  EXPECT_EQ(loop->RunUntilIdle(), 0u);
  EXPECT_EQ(ran, 1);
  close(fds[0]);
  close(fds[1]);
}

TEST(MainLoop, TasksThatKeepPostingMoreNeverStarveAWatchedDescriptor) {
  auto loop = platform::CreateMainLoop(platform::MainLoopKind::kReal);
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
  bool read = false;
  loop->Watch(fds[0], nullptr, [&] { read = true; });
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  // A redraw that asks for another redraw: the queue is never empty.
  std::function<void()> again = [&] { loop->Post(again); };
  loop->Post(again);
  EXPECT_TRUE(loop->PumpUntil([&] { return read; }, 2000));
  close(fds[0]);
  close(fds[1]);
}

TEST(MainLoop, InputItsOwnerAlreadyBufferedRunsTheWatchWithoutWaiting) {
  auto loop = platform::CreateMainLoop(platform::MainLoopKind::kVirtual);
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
  int buffered = 2, ran = 0;
  loop->Watch(fds[0], [&] { return buffered > 0; }, [&] {
    --buffered;
    ++ran;
  });
  // Each turn asks before it sleeps; the descriptor itself never becomes readable.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(loop->PumpUntil([&] { return ran == 2; }, 5000));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  close(fds[0]);
  close(fds[1]);
}

TEST(MainLoop, VirtualTimersRunOnlyWhenTheClockIsAdvanced) {
  platform::VirtualMainLoop loop;
  std::vector<int> seen;
  loop.PostDelayed(300, [&] { seen.push_back(300); });
  loop.PostDelayed(100, [&] {
    seen.push_back(100);
    loop.PostDelayed(50, [&] { seen.push_back(150); });
  });
  loop.PumpFor(5);
  EXPECT_TRUE(seen.empty());
  loop.AdvanceMs(200);
  EXPECT_EQ(seen, (std::vector<int>{100, 150}));
  EXPECT_EQ(loop.NowMs(), 200u);
  loop.AdvanceMs(100);
  EXPECT_EQ(seen, (std::vector<int>{100, 150, 300}));
}

TEST(MainLoop, AVirtualLoopHeldUpRunsTheTimersDueMeanwhileLateAndOnce) {
  platform::VirtualMainLoop loop;
  std::vector<uint64_t> ranAt;
  std::function<void()> tick = [&] {
    ranAt.push_back(loop.NowMs());
    loop.PostDelayed(1000, tick);
  };
  loop.PostDelayed(1000, tick);
  loop.AdvanceMs(1000);
  loop.HoldMs(2500);
  EXPECT_EQ(ranAt, (std::vector<uint64_t>{1000, 3500})) << "the tick due at 2000 runs at 3500, once";
  loop.AdvanceMs(1000);
  EXPECT_EQ(ranAt, (std::vector<uint64_t>{1000, 3500, 4500}));
}

TEST(MainLoop, RealTimersFollowTheClockHook) {
  auto loop = platform::CreateMainLoop(platform::MainLoopKind::kReal);
  bool fired = false;
  loop->PostDelayed(60'000, [&] { fired = true; });
  EXPECT_EQ(loop->RunUntilIdle(), 0u);
  platform::AdvanceClockForTest(61'000'000);
  EXPECT_TRUE(loop->PumpUntil([&] { return fired; }, 2000));
  platform::ResetClockForTest();
}

TEST(MainLoop, ProcessLoopKeepsTheBackendChosenFirst) {
  EXPECT_TRUE(platform::SelectProcessMainLoop(platform::MainLoopKind::kReal));
  MainLoop& loop = platform::ProcessMainLoop();
  EXPECT_EQ(&loop, &platform::ProcessMainLoop());
  EXPECT_FALSE(platform::SelectProcessMainLoop(platform::MainLoopKind::kVirtual));
}

}  // namespace
