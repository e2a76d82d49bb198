#pragma once
// Threads kept for short bodies that would otherwise each start and end a thread of
// their own (WThread::SetThreadPool). Run hands the body to an idle thread, or starts
// one when none is idle; a thread whose body is done waits for the next one while
// fewer than keepIdle others wait, and ends otherwise. Shutdown refuses new bodies,
// lets the running ones finish and joins every thread, except the caller's own when
// Shutdown runs inside one of the bodies: that thread ends by itself after its body.
#include <pthread.h>

#include <cstddef>
#include <memory>

namespace WBASELIB {

class WThreadPool {
 public:
  // stackBytes 0: the system's default stack.
  WThreadPool(size_t stackBytes, size_t keepIdle);
  ~WThreadPool();
  WThreadPool(const WThreadPool&) = delete;
  WThreadPool& operator=(const WThreadPool&) = delete;

  // False when the pool is shut down or no thread could be started.
  bool Run(void (*body)(void*), void* arg);
  void Shutdown();
  // Threads started and not yet joined or ended.
  size_t ThreadCount();

 private:
  struct Core;
  struct Worker;
  static void* WorkerMain(void* worker);

  std::shared_ptr<Core> m_core;
};

}  // namespace WBASELIB
