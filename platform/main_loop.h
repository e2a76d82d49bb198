#pragma once
// The main loop: a FIFO of tasks that any thread posts to without waiting, run by
// whichever thread pumps it (that thread is the main thread). An eventfd is readable
// while tasks wait, so a later UI loop can watch it and call RunUntilIdle.
//
// Two backends share the queue and differ in the clock of delayed tasks: the real one
// runs them on the monotonic clock; the virtual one only when the test moves its clock
// (AdvanceMs). ProcessMainLoop() is the one loop of the process; its backend is chosen
// once, before first use, by SelectProcessMainLoop.
//
// Descriptors of the pumping thread's own (a display connection) are waited on with the
// eventfd: a readable one, or one whose owner says input is already buffered, queues
// its task, so the loop sleeps until there is something to do; a busy loop looks at them
// each time it takes new tasks, so they are never starved.
//
// Threads: Post, PostDelayed and Stop from any thread (one mutex guards the incoming
// queue and the timers); Run, Pump*, RunUntilIdle, AdvanceMs, Watch and Unwatch on the
// pumping thread only, which may pump again from inside a task.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

class MainLoop {
 public:
  using TaskFn = void (*)(void* first, void* second);

  virtual ~MainLoop();
  MainLoop(const MainLoop&) = delete;
  MainLoop& operator=(const MainLoop&) = delete;

  // Queues fn(first, second). Never blocks on the pumping thread; the queue is unbounded.
  void Post(TaskFn fn, void* first, void* second = nullptr);
  void Post(std::function<void()> task);
  // Runs the task once delayMs have passed on this loop's clock.
  void PostDelayed(uint32_t delayMs, std::function<void()> task);

  // False when the eventfd could not be made (logged once, at construction): Run then
  // refuses, and the bounded pumps see posts only when their time is up.
  bool IsReady() const { return m_eventFd >= 0; }

  // Runs tasks until Stop (true); a Stop made before Run makes it return at once. False
  // at once, with a line logged, on a loop that is not ready: it could never wake.
  bool Run();
  void Stop();
  // Runs tasks as they come for this many milliseconds; answers how many ran.
  size_t PumpFor(uint32_t ms);
  // Runs tasks until done() holds (checked before waiting and after every task) or the
  // time limit passes; answers done().
  bool PumpUntil(const std::function<bool()>& done, uint32_t timeoutMs);
  // Runs what is queued and due now, and what those tasks queue, without waiting.
  size_t RunUntilIdle();

  int EventFd() const { return m_eventFd; }
  // Queues onReady whenever fd is readable or hasPending (when set; asked before each
  // wait, it may flush what its owner buffered) holds; once queued, not again until it
  // has run. Answers the id Unwatch takes.
  int Watch(int fd, std::function<bool()> hasPending, std::function<void()> onReady);
  void Unwatch(int id);
  // True on the thread that pumped last (before any pumping: on no thread).
  bool IsMainThread() const { return m_pumpThread.load() == std::this_thread::get_id(); }
  // Tasks queued and not yet run (timers not counted).
  size_t PendingCount();
  // This loop's clock in milliseconds.
  virtual uint64_t NowMs() const = 0;

 protected:
  MainLoop();
  // Wakes the pumping thread (a timer came due earlier than it waits for).
  void Wake();
  // Moves the timers due by NowMs() to the ready queue; answers the ms until the next
  // one (-1: none).
  int64_t TakeDueTimers();

 private:
  struct Task {
    TaskFn fn;
    void* first;
    void* second;
  };
  static void RunFunction(void* function, void*);
  static void NoTask(void*, void*);
  // Waits up to waitMs (-1: no limit) for posted tasks or a due timer, then runs one
  // task; false when nothing ran.
  bool RunOne(int64_t waitMs);
  bool TakeIncoming();
  // Queues the task of each watch with input; waitMs > 0 (or -1) waits for that long
  // on the eventfd and the watched descriptors alike.
  void PollWatches(int64_t waitMs);
  static void RunWatch(void* loop, void* id);
  struct Watched {
    int fd;
    std::function<bool()> hasPending;
    std::function<void()> onReady;
    bool queued = false;
  };
  std::map<intptr_t, Watched> m_watches;  // pumping thread only
  intptr_t m_nextWatch = 1;
  virtual int64_t WaitCapMs(int64_t untilTimerMs) const = 0;

  int m_eventFd = -1;
  std::atomic<bool> m_stop{false};
  std::atomic<std::thread::id> m_pumpThread{};

  std::mutex m_mutex;
  std::vector<Task> m_incoming;  // guarded by m_mutex
  bool m_wakePending = false;    // guarded by m_mutex: the eventfd was written since the last take
  std::multimap<uint64_t, std::function<void()>> m_timers;  // guarded by m_mutex; due ms -> task

  std::deque<Task> m_ready;  // pumping thread only
};

// Delayed tasks on the monotonic clock (platform::MonotonicUs, so the test hook moves it).
class RealMainLoop final : public MainLoop {
 public:
  RealMainLoop() = default;
  uint64_t NowMs() const override;

 private:
  int64_t WaitCapMs(int64_t untilTimerMs) const override;
};

// Delayed tasks on a clock that moves only by AdvanceMs; posts from other threads are
// still waited for in real time.
class VirtualMainLoop final : public MainLoop {
 public:
  VirtualMainLoop() = default;
  uint64_t NowMs() const override { return m_nowMs.load(); }
  // Moves the clock forward, running in order every timer that comes due on the way
  // and everything those tasks queue.
  void AdvanceMs(uint64_t ms);
  // Moves the clock as a task that kept the thread busy that long would: at once, then
  // the timers that came due meanwhile run late, each once, and what they queue.
  void HoldMs(uint64_t ms);

 private:
  int64_t WaitCapMs(int64_t) const override { return -1; }
  std::atomic<uint64_t> m_nowMs{0};
};

enum class MainLoopKind { kReal, kVirtual };

std::unique_ptr<MainLoop> CreateMainLoop(MainLoopKind kind);
// Chooses the backend of ProcessMainLoop; false when it already exists with another.
bool SelectProcessMainLoop(MainLoopKind kind);
// The process's main loop, made on first use (real unless chosen otherwise).
MainLoop& ProcessMainLoop();

}  // namespace platform
