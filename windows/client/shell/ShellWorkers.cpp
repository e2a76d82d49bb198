/*
 * Runs each body on its own thread and keeps the thread in a list until it can be joined. A worker
 * marks itself done under m_lock, Start collects the marked ones, and Stop wakes the waiting ones
 * for good, as nothing clears m_stopped.
 */
#include "windows/client/shell/ShellWorkers.h"

#include <chrono>

#include "base/WClock.h"
#include "platform/clock.h"

ShellWorkers::~ShellWorkers() { Join(); }

void ShellWorkers::ReapLocked(std::list<Worker>* ended) {
  for (auto it = m_workers.begin(); it != m_workers.end();) {
    if (*it->done) {
      // The iterator moves on before its node changes lists, so the loop stays valid.
      ended->splice(ended->end(), m_workers, it++);
    } else {
      ++it;
    }
  }
}

bool ShellWorkers::Start(std::function<void()> body) {
  std::list<Worker> ended;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    ReapLocked(&ended);
    if (m_stopped) return false;
    auto done = std::make_shared<bool>(false);
    m_workers.push_back(Worker{std::thread([this, done, body = std::move(body)] {
                                 body();
                                 std::lock_guard<std::mutex> mark(m_lock);
                                 *done = true;
                               }),
                               done});
  }
  // These bodies have already returned, so the joins are short.
  for (Worker& worker : ended) worker.thread.join();
  return true;
}

bool ShellWorkers::Wait(uint32_t ms) { return WaitUntil(WBASELIB::WGetTickCount() + ms); }

// The signed difference works across the wrap: deadline 5 at tick 0xFFFFFFFB leaves 10 ms. Waits
// must therefore stay below 2^31 ms.
bool ShellWorkers::WaitUntil(uint32_t deadline) {
  std::unique_lock<std::mutex> hold(m_lock);
  for (;;) {
    if (m_stopped) return false;
    // Signed: the tick wraps.
    const int32_t left = int32_t(deadline - WBASELIB::WGetTickCount());
    if (left <= 0) return true;
    // A test may move the process clock: look again at least every slice.
    uint32_t step = uint32_t(left);
    if (const int slice = platform::ClockWaitSliceMs(); slice > 0 && uint32_t(slice) < step) step = uint32_t(slice);
    m_wake.wait_for(hold, std::chrono::milliseconds(step));
  }
}

bool ShellWorkers::Stopped() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_stopped;
}

void ShellWorkers::Stop() {
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_stopped = true;
  }
  m_wake.notify_all();
}

void ShellWorkers::Join() {
  Stop();
  std::list<Worker> all;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    // Taken out of the list first: a worker needs m_lock to mark its end, so joining under it
    // would deadlock.
    all.swap(m_workers);
  }
  for (Worker& worker : all) worker.thread.join();
}

size_t ShellWorkers::Running() {
  std::lock_guard<std::mutex> hold(m_lock);
  size_t running = 0;
  for (const Worker& worker : m_workers) running += *worker.done ? 0 : 1;
  return running;
}
