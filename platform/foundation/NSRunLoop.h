#pragma once
// The main run loop and main queue, grown from the process's main loop
// (platform::ProcessMainLoop): posting, posting with a wait, posting after a delay,
// timers, nested loops that keep draining the queue (modal and tracking loops), and the
// virtual clock of tests (choose it with useVirtualClock before first use).
// Input sources are descriptors the loop waits on with its queue (watchDescriptor).
// Leaves out: run-loop modes, other threads' run loops.
// Threads: post, postAndWait and postAfter from any thread; the rest on the main thread.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/foundation/NSObject.h"

class NSRunLoop {
 public:
  // Selects the virtual clock for the process; false when the loop already runs on the other.
  static bool useVirtualClock();
  static bool usesVirtualClock();
  static void post(std::function<void()> task);
  // Runs the task on the main thread and returns when it has run; at once on the main thread.
  static void postAndWait(const std::function<void()>& task);
  static void postAfter(uint32_t delayMs, std::function<void()> task);
  // Runs posted tasks until done() holds or the time is up (a nested loop when called from a task).
  static bool runUntil(const std::function<bool()>& done, uint32_t timeoutMs);
  static size_t runUntilIdle();
  // As runUntil, but on the virtual clock it gives up once no task is queued instead of
  // waiting out the time (nothing else would come): the nested loops use it.
  static bool runNestedUntil(const std::function<bool()>& done, uint32_t timeoutMs);
  // Virtual clock only: moves it, running the timers that come due.
  static void advance(uint64_t ms);
  static uint64_t nowMs();
  // Main thread: runs onReady on the loop whenever fd is readable or hasPending (asked
  // before the loop waits; may be empty) holds, nested loops included. The id removes it.
  static int watchDescriptor(int fd, std::function<bool()> hasPending, std::function<void()> onReady);
  static void unwatchDescriptor(int id);
  static bool isMainThread();
};

// A timer on the main run loop; the block gets the timer. Invalidate stops it for good.
class NSTimer final : public NSObject {
 public:
  static std::shared_ptr<NSTimer> scheduledTimer(uint32_t intervalMs, bool repeats,
                                                 std::function<void(NSTimer&)> block);
  void invalidate() { m_valid = false; }
  bool isValid() const { return m_valid; }

 private:
  void arm();
  uint32_t m_intervalMs = 0;
  bool m_repeats = false;
  bool m_valid = true;
  std::function<void(NSTimer&)> m_block;
};
