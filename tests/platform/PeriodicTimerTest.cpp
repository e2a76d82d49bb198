// The periodic timer standing in for the display link.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <thread>

#include "platform/PeriodicTimer.h"

namespace {

// The lowest descriptor number not in use.
int LowestFreeFd() {
  int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  close(fd);
  return fd;
}

TEST(PeriodicTimer, AStartThatRanOutOfDescriptorsCanStartLaterAndIsStillJoined) {
  auto* timer = new platform::PeriodicTimer(1000, [] {});
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  // Room for the timer's first descriptor only.
  rlimit tight = saved;
  tight.rlim_cur = rlim_t(LowestFreeFd() + 1);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  bool started = timer->Start();
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_FALSE(started);
  ASSERT_TRUE(timer->Start());
  timer->Stop();

  // Destruction must end the timer's thread; a timer left without its wake-up would
  // block here for good, so it is ended on a thread of its own and waited for.
  struct End {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
  };
  auto end = std::make_shared<End>();
  std::thread([timer, end] {
    delete timer;
    std::lock_guard<std::mutex> lock(end->mutex);
    end->done = true;
    end->ended.notify_all();
  }).detach();
  std::unique_lock<std::mutex> lock(end->mutex);
  EXPECT_TRUE(end->ended.wait_for(lock, std::chrono::seconds(10), [&] { return end->done; }));
}

}  // namespace
