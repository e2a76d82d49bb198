#pragma once
// Dispatch queues and timer sources of the stand-in. The main queue is the main run
// loop; the global queue is a pool of worker threads taking posted blocks in order of
// posting. A timer source measures its delays on the main run loop's clock (virtual in
// tests) and runs its handler on its queue.
// Threads: dispatchGlobalAsync and every source call from any thread. A source's
// handler is copied under its lock and called without it, so a handler may cancel,
// suspend or resume its own source.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/foundation/NSObject.h"

enum class DispatchQueueKind { kMain, kGlobal };

// Runs the block on a worker of the global pool.
void dispatchGlobalAsync(std::function<void()> block);
// Runs the block on the main queue.
void dispatchMainAsync(std::function<void()> block);
// True on a worker thread of the global pool.
bool dispatchIsGlobalWorker();

// A timer source: made suspended; setTimer, setEventHandler, then resume to start.
// Its handler never runs twice at once; firings that come meanwhile merge into one.
class DispatchTimerSource final : public NSObject {
 public:
  static std::shared_ptr<DispatchTimerSource> make(DispatchQueueKind queue);
  explicit DispatchTimerSource(DispatchQueueKind queue) : m_queue(queue) {}
  // First firing after startMs, then every intervalMs (0: only once). Leeway is 0.
  void setTimer(uint64_t startMs, uint64_t intervalMs);
  void setEventHandler(std::function<void()> handler);
  // Suspensions count; a firing due while suspended is delivered once on the last resume.
  void suspend();
  void resume();
  // Final: no firing is delivered after it, and the handler is released (which breaks a
  // handler's hold on its own source).
  void cancel();
  bool isCancelled() const;
  DispatchQueueKind queue() const { return m_queue; }

 private:
  void arm(uint64_t delayMs);  // with m_mutex held
  void armFor(uint64_t delayMs, uint64_t generation);  // with m_mutex held
  void fire(uint64_t generation);
  void deliver();

  const DispatchQueueKind m_queue;
  mutable std::mutex m_mutex;
  // All guarded by m_mutex.
  std::function<void()> m_handler;
  uint64_t m_startMs = 0;
  uint64_t m_intervalMs = 0;
  int m_suspendCount = 1;
  bool m_started = false;
  bool m_pendingFire = false;
  bool m_cancelled = false;
  bool m_delivering = false;  // the handler is queued or running
  uint64_t m_generation = 0;
};
