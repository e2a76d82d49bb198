// A burst of wakes from several threads costs one write of the work thread's eventfd,
// and a wake after the drain writes again.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "gantrel/wnetwork/sockworkthread.h"

namespace {

bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

TEST(WakeEvent, ABurstOfSignalsFromSeveralThreadsIsOneWriteUntilTheDrain) {
  WNET_NETWORK::CWakeEvent wake;
  ASSERT_GE(wake.Fd(), 0);
  EXPECT_FALSE(Readable(wake.Fd()));

  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&wake] {
      for (int i = 0; i < 1000; ++i) wake.Signal();
    });
  for (std::thread& thread : threads) thread.join();

  // The eventfd counter adds every write: one write leaves it at 1.
  uint64_t count = 0;
  ASSERT_EQ(read(wake.Fd(), &count, sizeof count), ssize_t(sizeof count));
  EXPECT_EQ(count, 1u);

  wake.Drain();
  EXPECT_FALSE(Readable(wake.Fd()));
  wake.Signal();
  EXPECT_TRUE(Readable(wake.Fd())) << "a signal after the drain must wake the thread again";
  wake.Drain();
  EXPECT_FALSE(Readable(wake.Fd()));
}

}  // namespace
