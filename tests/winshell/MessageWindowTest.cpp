// The hidden window on the main loop: sends from the window's thread and from others,
// timers by id, and the end of the loop releasing every sender.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "platform/main_loop.h"
#include "platform/winport/MessageWindow.h"

namespace {

using winport::MessageWindow;

class MessageWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window.Create([this](uint32_t message, uintptr_t wParam, intptr_t) {
      seen.push_back(message);
      return intptr_t(wParam * 2);
    }));
  }
  platform::VirtualMainLoop loop;
  MessageWindow window{loop};
  std::vector<uint32_t> seen;  // the loop's thread
};

TEST_F(MessageWindowTest, SendOnTheWindowsThreadRunsWhatWasPostedBeforeIt) {
  ASSERT_TRUE(window.Post(6000, 0, 0));
  intptr_t result = 0;
  ASSERT_TRUE(window.Send(6001, 21, 0, &result));
  EXPECT_EQ(result, 42);
  EXPECT_EQ(seen, (std::vector<uint32_t>{6000, 6001}));
}

TEST_F(MessageWindowTest, SendFromAnotherThreadWaitsForTheLoop) {
  std::atomic<bool> answered{false};
  intptr_t result = 0;
  std::thread sender([&] {
    answered = window.Send(6001, 5, 0, &result);
  });
  ASSERT_TRUE(loop.PumpUntil([&] { return !seen.empty(); }, 5000));
  sender.join();
  EXPECT_TRUE(answered);
  EXPECT_EQ(result, 10);
}

// A sender waiting when the loop ends is released with a refusal, and later sends from
// other threads are refused at once: nothing waits for a loop that no longer runs.
TEST_F(MessageWindowTest, EndOfTheLoopRefusesSendersFromOtherThreads) {
  window.Quit();
  std::atomic<int> refused{0};
  std::thread early([&] {
    if (!window.Send(6001, 1, 0)) ++refused;
  });
  // The early sender's message is queued behind the quit or refused before it.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(window.Run());
  early.join();
  std::thread late([&] {
    if (!window.Send(6002, 1, 0)) ++refused;
  });
  late.join();
  EXPECT_EQ(refused.load(), 2);
  EXPECT_TRUE(seen.empty());
  EXPECT_FALSE(window.Post(6003, 0, 0));
}

TEST_F(MessageWindowTest, TimersFireByIdUntilKilledAndRestartWhenSetAgain) {
  window.SetTimer(0xEFFF, 2010);
  loop.AdvanceMs(2009);
  EXPECT_TRUE(seen.empty());
  loop.AdvanceMs(1);
  EXPECT_EQ(seen, std::vector<uint32_t>{winport::kWmTimer});
  loop.AdvanceMs(2010);
  EXPECT_EQ(seen.size(), 2u) << "a timer repeats until killed";
  window.KillTimer(0xEFFF);
  loop.AdvanceMs(5000);
  EXPECT_EQ(seen.size(), 2u);
  window.SetTimer(0xF001, 2000);
  loop.AdvanceMs(1500);
  window.SetTimer(0xF001, 2000);
  loop.AdvanceMs(1500);
  EXPECT_EQ(seen.size(), 2u) << "setting the id again restarts it";
  loop.AdvanceMs(500);
  EXPECT_EQ(seen.size(), 3u);
}

// A kill made by the next message after a firing (here: one the timer's own handler
// posts) holds: the timer does not fire again.
TEST_F(MessageWindowTest, AKillRightAfterAFiringStopsTheTimer) {
  MessageWindow killing{loop};
  int fired = 0;
  ASSERT_TRUE(killing.Create([&](uint32_t message, uintptr_t wParam, intptr_t) -> intptr_t {
    if (message == winport::kWmTimer) {
      ++fired;
      killing.Post(6100, wParam, 0);
    } else if (message == 6100) {
      killing.KillTimer(wParam);
    }
    return 0;
  }));
  killing.SetTimer(0xF001, 100);
  loop.AdvanceMs(100);
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(killing.HasTimer(0xF001));
  loop.AdvanceMs(1000);
  EXPECT_EQ(fired, 1) << "a killed timer fired again";
}

// The owner may close the window from another thread at any moment around the start of
// Run: Run then either returns at once or is stopped, and never keeps running.
TEST_F(MessageWindowTest, CloseFromAnotherThreadEndsARunStartingAtTheSameTime) {
  for (int delayMs : {0, 1, 5, 20}) {
    SCOPED_TRACE(delayMs);
    MessageWindow racing{loop};
    ASSERT_TRUE(racing.Create([](uint32_t, uintptr_t, intptr_t) { return intptr_t(0); }));
    std::thread closer([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
      racing.Close();
    });
    EXPECT_TRUE(racing.Run());
    closer.join();
    EXPECT_TRUE(racing.Ended());
  }
}

TEST_F(MessageWindowTest, CloseEndsTheLoop) {
  ASSERT_TRUE(window.Post(winport::kWmClose, 0, 0));
  ASSERT_TRUE(window.Run());
  EXPECT_TRUE(window.Ended());
}

// A record posted to the window is freed exactly once, whether the procedure takes it or
// the window drops it on the way.
TEST(MessageWindowOwnedRecord, IsFreedWhetherTakenOrDropped) {
  struct Record {
    explicit Record(int* count) : live(count) { ++*live; }
    ~Record() { --*live; }
    int* live;
  };
  struct Case {
    const char* name;
    // Posts (true when the window took the post) and ends the window as the case says.
    std::function<bool(std::unique_ptr<platform::VirtualMainLoop>&, std::unique_ptr<MessageWindow>&,
                       std::unique_ptr<Record>)>
        run;
    bool posted;
    bool taken;
  };
  auto post = [](MessageWindow& window, std::unique_ptr<Record> record) {
    return window.PostOwned(6050, 0, std::move(record));
  };
  const Case cases[] = {
      {"taken by the procedure",
       [&](auto& loop, auto& window, auto record) {
         const bool posted = post(*window, std::move(record));
         loop->RunUntilIdle();
         return posted;
       },
       true, true},
      {"posted after the window closed",
       [&](auto&, auto& window, auto record) {
         window->Close();
         return post(*window, std::move(record));
       },
       false, false},
      {"queued when the window closed",
       [&](auto& loop, auto& window, auto record) {
         const bool posted = post(*window, std::move(record));
         window->Close();
         loop->RunUntilIdle();
         return posted;
       },
       true, false},
      {"queued when the window went away",
       [&](auto& loop, auto& window, auto record) {
         const bool posted = post(*window, std::move(record));
         window.reset();
         loop->RunUntilIdle();
         return posted;
       },
       true, false},
      {"queued when the loop went away",
       [&](auto& loop, auto& window, auto record) {
         const bool posted = post(*window, std::move(record));
         window.reset();
         loop.reset();
         return posted;
       },
       true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int live = 0;
    int taken = 0;
    auto loop = std::make_unique<platform::VirtualMainLoop>();
    auto window = std::make_unique<MessageWindow>(*loop);
    ASSERT_TRUE(window->Create([&](uint32_t, uintptr_t, intptr_t lParam) {
      std::unique_ptr<Record> record = MessageWindow::TakeOwned<Record>(lParam);
      taken += record != nullptr;
      return intptr_t(0);
    }));
    const bool posted = c.run(loop, window, std::make_unique<Record>(&live));
    EXPECT_EQ(posted, c.posted);
    EXPECT_EQ(taken, c.taken ? 1 : 0);
    EXPECT_EQ(live, 0) << "the record leaked";
    window.reset();
  }
}

}  // namespace
