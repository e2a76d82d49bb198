#pragma once
// Base of every worker thread: a body (ThreadProcEx) that loops on its own bounded
// queue of WBASE_MSG records. Any thread may post; only the worker calls GetMessage,
// PeekMessage and WaitForStop; a controlling thread starts and stops it.
//
// Every class that derives from WThread stops its thread in its own destructor, before
// its members go. Destroying a thread object that still runs is a fault of its class:
// the base destructor reports it on the standard error stream and, as a last resort,
// stops and joins the thread.
#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "base/WBaseNotify.h"
#include "base/WElementAllocator.h"
#include "base/WMsgQueue.h"

namespace WBASELIB {

class WThreadPool;

class WThread {
 public:
  static constexpr uint32_t kQueueCapacity = 10000;

  // A thread that only ever hears its stop message can ask for a small queue: the queue's
  // slots are allocated when the object is made.
  explicit WThread(uint32_t queueCapacity = kQueueCapacity);
  virtual ~WThread();
  WThread(const WThread&) = delete;
  WThread& operator=(const WThread&) = delete;

  // 0 when the system refused to start a thread; nonzero otherwise (also when running).
  virtual int StartThread();
  // Runs the body on a thread of the pool from the next start on, instead of a thread
  // of its own; stopping still waits for the body to end. The pool outlives the object.
  void SetThreadPool(WThreadPool* pool) { m_threadPool = pool; }
  virtual void SetAutoDelete(int flag);
  virtual int SuspendThread() { return 0; }
  virtual int ResumeThread() { return 0; }
  virtual int SetThreadPriority(int /*priority*/) { return 0; }
  virtual int GetExitCode(int* out);
  // Signals stop, joins the thread and empties the queue. From the body itself it cannot
  // wait for its own end: the thread then still counts as running until its owner stops it.
  virtual void StopThread();
  // Sets the stop flag and posts message 199 to wake the body.
  virtual void SignalStop();
  virtual int ThreadProcEx() { return 0; }
  // A message let go unread (the queue emptied, or taken once stop was signalled): a
  // subclass whose messages own what they point at frees it here. Called on the thread
  // that lets it go.
  virtual void DiscardMessage(const WBASE_MSG& /*msg*/) {}
  // The body's thread: its own once started; a pool's only while it runs the body.
  virtual pthread_t GetThreadHandle() { return BodyThread(); }
  virtual int IsRunning() { return m_running.load() ? 1 : 0; }

  // 1 when queued; 0 when the pool is exhausted, the queue stopped or full.
  int PostMessage(uint32_t type, void* data, uint64_t value);
  // 0 stop signalled (a message taken then goes to DiscardMessage), 1 message copied to
  // *out, 2 time ran out (0xFFFFFFFF: no limit).
  int GetMessage(uint32_t milliseconds, WBASE_MSG* out);
  // As GetMessage, but the time runs out at the tick `deadline` (WGetTickCount), however
  // long the caller took to get here: a wait computed from a tick read earlier cannot
  // overshoot when the clock moves in between.
  int GetMessageUntil(uint32_t deadline, WBASE_MSG* out);
  // 1 and a copy when a message was queued, else 0; ignores the stop flag.
  int PeekMessage(WBASE_MSG* out);
  // 0 as soon as stop is signalled, 2 when the time ran out.
  int WaitForStop(uint32_t milliseconds);
  // Lets every queued message go, each through DiscardMessage first.
  void ClearMessages();
  // A mode 5 record whose deliveries arrive here as {message, param1, param2}.
  WBASE_NOTIFY* GetThreadNotify(WBASE_NOTIFY* out, uint32_t message);

  // Messages refused because the queue was full or stopped.
  uint64_t GetRefusedCount() const { return m_refused.load(); }
  // Message records taken from and held by this thread's own pool.
  WPoolCounts GetMessagePoolCounts() { return m_pool.GetCounts(); }

 protected:
  bool IsStopSignalled() const { return m_stop.load(); }
  // The stack of the threads started from now on; 0 (the default) is the system's. A
  // short-lived thread with a small stack keeps its stack in the C library's cache of
  // stacks, which holds only a few of the default size.
  void SetStackSize(size_t bytes) { m_stackSize = bytes; }

 private:
  static void* ThreadProc(void* self);
  static void PooledProc(void* self);
  static int PostFromNotify(uint32_t message, uint64_t param1, uint64_t param2, uint32_t reserved, uint64_t user,
                            const WBASE_NOTIFY* notify);
  void Join();
  // One pop of at most `milliseconds`, with GetMessage's results.
  int TakeMessage(int milliseconds, WBASE_MSG* out);
  int TakeMessageUntil(uint64_t deadlineUs, WBASE_MSG* out);
  int Taken(WBASE_MSG* msg, WBASE_MSG* out);
  pthread_t BodyThread() const { return m_handle.load(); }
  bool IsPooled() const { return m_threadPool != nullptr; }

  std::atomic<int> m_autoDelete{0};
  int m_exitCode = 0;
  std::atomic<bool> m_stop{false};
  // The body's thread: its own from the start on (joined by it), a pool's only while it
  // runs the body.
  std::atomic<pthread_t> m_handle{};
  std::atomic<bool> m_running{false};
  // The pool is declared first so it outlives the queue, which returns entries to it.
  WElementAllocator<WBASE_MSG> m_pool{100};
  WMsgQueue<WBASE_MSG> m_queue;
  size_t m_stackSize = 0;
  WThreadPool* m_threadPool = nullptr;
  // Guards m_bodyDone; held by StartThread until a thread of its own has its handle.
  std::mutex m_bodyMutex;
  std::condition_variable m_bodyEnded;
  bool m_bodyDone = false;  // guarded by m_bodyMutex
  std::atomic<uint64_t> m_refused{0};
};

}  // namespace WBASELIB
