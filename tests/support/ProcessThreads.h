#pragma once
// The threads of this process as /proc/self/task lists them. The kernel wakes a
// joiner before it takes the ended task off that list, so a count read right after a
// join may still hold the thread just joined: compare counts that have settled.
#include <dirent.h>

#include <chrono>
#include <thread>

namespace testsupport {

inline int ThreadsOfThisProcess() {
  int count = 0;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(dir))
      if (entry->d_name[0] != '.') ++count;
    closedir(dir);
  }
  return count;
}

// The count once it has held for `hold` (a count to compare later ones with); the
// last count read if it has not held within `limit`.
inline int ThreadsOfThisProcessSettled(std::chrono::milliseconds hold = std::chrono::milliseconds(100),
                                       std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + limit;
  int count = ThreadsOfThisProcess();
  Clock::time_point since = Clock::now();
  while (Clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const int now = ThreadsOfThisProcess();
    if (now != count) {
      count = now;
      since = Clock::now();
    } else if (Clock::now() - since >= hold) {
      break;
    }
  }
  return count;
}

// Waits, at most `limit`, until the process has `expected` threads; returns the last
// count read, so a failing check shows what was there.
inline int WaitForThreadsOfThisProcess(int expected, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + limit;
  int count = ThreadsOfThisProcess();
  while (count != expected && Clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    count = ThreadsOfThisProcess();
  }
  return count;
}

}  // namespace testsupport
