#include "platform/foundation/Dispatch.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <thread>
#include <vector>

#include "platform/foundation/NSRunLoop.h"

namespace {

thread_local bool t_isGlobalWorker = false;

// The global pool lives for the whole process: its workers may still run at exit.
class GlobalPool {
 public:
  GlobalPool() {
    for (int i = 0; i < kWorkers; ++i)
      std::thread([this] {
        t_isGlobalWorker = true;
        Work();
      }).detach();
  }
  void Post(std::function<void()> block) {
    {
      std::lock_guard<std::mutex> hold(m_mutex);
      m_blocks.push_back(std::move(block));
    }
    m_ready.notify_one();
  }

 private:
  static constexpr int kWorkers = 2;
  void Work() {
    for (;;) {
      std::function<void()> block;
      {
        std::unique_lock<std::mutex> hold(m_mutex);
        m_ready.wait(hold, [this] { return !m_blocks.empty(); });
        block = std::move(m_blocks.front());
        m_blocks.pop_front();
      }
      block();
    }
  }
  std::mutex m_mutex;
  std::condition_variable m_ready;
  std::deque<std::function<void()>> m_blocks;  // guarded by m_mutex
};

GlobalPool& Pool() {
  static GlobalPool* pool = new GlobalPool;
  return *pool;
}

}  // namespace

void dispatchGlobalAsync(std::function<void()> block) { Pool().Post(std::move(block)); }

void dispatchMainAsync(std::function<void()> block) { NSRunLoop::post(std::move(block)); }

bool dispatchIsGlobalWorker() { return t_isGlobalWorker; }

std::shared_ptr<DispatchTimerSource> DispatchTimerSource::make(DispatchQueueKind queue) {
  return std::make_shared<DispatchTimerSource>(queue);
}

void DispatchTimerSource::setTimer(uint64_t startMs, uint64_t intervalMs) {
  std::lock_guard<std::mutex> hold(m_mutex);
  if (m_cancelled) return;
  m_startMs = startMs;
  m_intervalMs = intervalMs;
  if (m_started) arm(startMs);
}

void DispatchTimerSource::setEventHandler(std::function<void()> handler) {
  std::lock_guard<std::mutex> hold(m_mutex);
  if (!m_cancelled) m_handler = std::move(handler);
}

void DispatchTimerSource::arm(uint64_t delayMs) { armFor(delayMs, ++m_generation); }

void DispatchTimerSource::armFor(uint64_t delayMs, uint64_t generation) {
  // The run loop holds the source while a firing is scheduled, as the platform's does.
  auto self = std::static_pointer_cast<DispatchTimerSource>(shared_from_this());
  // The run loop takes delays of up to 2^32 - 1 ms (49 days); a longer one waits in steps.
  constexpr uint64_t kLongestStep = UINT32_MAX;
  if (delayMs > kLongestStep) {
    NSRunLoop::postAfter(static_cast<uint32_t>(kLongestStep), [self, generation, rest = delayMs - kLongestStep] {
      std::lock_guard<std::mutex> hold(self->m_mutex);
      if (!self->m_cancelled && generation == self->m_generation) self->armFor(rest, generation);
    });
    return;
  }
  NSRunLoop::postAfter(static_cast<uint32_t>(delayMs), [self, generation] { self->fire(generation); });
}

void DispatchTimerSource::fire(uint64_t generation) {
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    if (m_cancelled || generation != m_generation) return;
    if (m_intervalMs > 0) arm(m_intervalMs);
    // A firing while suspended or while the handler still runs is merged into one.
    if (m_suspendCount > 0 || m_delivering) {
      m_pendingFire = true;
      return;
    }
    m_delivering = true;
  }
  deliver();
}

void DispatchTimerSource::deliver() {
  auto self = std::static_pointer_cast<DispatchTimerSource>(shared_from_this());
  // The handler never runs twice at once, also on the pool's several workers.
  auto run = [self] {
    for (;;) {
      std::function<void()> handler;
      {
        std::lock_guard<std::mutex> hold(self->m_mutex);
        if (self->m_cancelled) {
          self->m_delivering = false;
          return;
        }
        handler = self->m_handler;
      }
      if (handler) handler();
      handler = nullptr;
      std::lock_guard<std::mutex> hold(self->m_mutex);
      if (self->m_cancelled || !self->m_pendingFire || self->m_suspendCount > 0) {
        self->m_delivering = false;
        return;
      }
      self->m_pendingFire = false;
    }
  };
  if (m_queue == DispatchQueueKind::kGlobal)
    dispatchGlobalAsync(std::move(run));
  else if (NSRunLoop::isMainThread())
    run();
  else
    dispatchMainAsync(std::move(run));
}

void DispatchTimerSource::suspend() {
  std::lock_guard<std::mutex> hold(m_mutex);
  if (!m_cancelled) ++m_suspendCount;
}

void DispatchTimerSource::resume() {
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    if (m_cancelled || m_suspendCount == 0) return;  // an unbalanced resume is ignored
    if (--m_suspendCount > 0) return;
    if (!m_started) {
      m_started = true;
      arm(m_startMs);
      return;
    }
    if (!m_pendingFire || m_delivering) return;
    m_pendingFire = false;
    m_delivering = true;
  }
  deliver();
}

void DispatchTimerSource::cancel() {
  std::function<void()> released;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_cancelled = true;
    ++m_generation;
    released = std::move(m_handler);
    m_handler = nullptr;
  }
  // The handler may hold this source; let it go outside the lock.
}

bool DispatchTimerSource::isCancelled() const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_cancelled;
}
