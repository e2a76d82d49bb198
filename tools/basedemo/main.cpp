// Shows the base library at work: the clock and a semaphore hand-off between threads.
#include <cstdio>
#include <thread>

#include "base/WClock.h"
#include "base/WSemaphore.h"

int main() {
  using namespace WBASELIB;
  WSemaphore ready(0, 1);
  const uint32_t start = WGetTickCount();
  std::thread worker([&] {
    std::printf("worker: started\n");
    ready.Release(1);
  });
  ready.Wait(-1);
  worker.join();
  std::printf("main: worker signalled after %u ms\n", WGetTickCount() - start);
  return 0;
}
