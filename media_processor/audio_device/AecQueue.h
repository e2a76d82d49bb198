#pragma once
// "AECQueue": the engine's serial executor for capture frames and for the control work
// that touches the same state. Frames are copied into a fixed set of slots by the capture
// thread and processed one at a time, in order, on the queue's own thread. Control tasks
// run on the same thread, their caller waiting until they are done. The owner starts and
// stops the queue, and stops it before it goes, so no task outlives the engine it works on.
//
// Threads: one capture thread calls PostFrame and PostNotice; they never wait and never
// allocate (a single-producer ring with atomic head and tail, an atomic notice flag and a
// semaphore post), so a control thread holding m_controlLock cannot hold up capture. A
// frame that finds every slot taken is dropped and counted. Control threads call
// RunAndWait and Flush; m_controlLock guards the control list and m_accepting, and only
// control threads and the queue thread take it.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/WakeSemaphore.h"

class AecQueue {
 public:
  static constexpr int kSlots = 16;
  static constexpr int kFrameBytes = 1920;
  using FrameHandler = std::function<void(const uint8_t* frame, int length)>;

  explicit AecQueue(FrameHandler handler);
  ~AecQueue();
  AecQueue(const AecQueue&) = delete;
  AecQueue& operator=(const AecQueue&) = delete;

  // False when the system refused a thread.
  bool Start();
  // Returns once every frame queued before it and every control task was processed.
  void Stop();
  // Capture thread: copies the frame and queues it; false when dropped.
  bool PostFrame(const void* bytes);
  // Capture thread: has the handler called with no frame (null, 0) on the queue's thread,
  // for work the capture thread must not do itself. Notices posted before the queue
  // thread gets to them are handled once.
  bool PostNotice();
  // Runs task on the queue's thread, after the notices and frames queued before it, and returns once
  // it ran. Inline when the queue is not running or on its own thread; a task still queued
  // when the queue stops runs before the stop completes, so its caller never waits forever.
  void RunAndWait(const std::function<void()>& task);
  // Returns once every notice and frame queued before the call was handled.
  void Flush();
  uint64_t DroppedFrames() const { return m_dropped.load(); }
  bool OnQueueThread() const;

 private:
  struct ControlTask;
  friend class AecQueueTestAccess;

  void Run();
  void DrainFrames();

  FrameHandler m_handler;
  uint8_t m_slots[kSlots][kFrameBytes] = {};
  std::atomic<uint64_t> m_head{0};  // next slot to process; written by the queue thread
  std::atomic<uint64_t> m_tail{0};  // next slot to fill; written by the capture thread
  std::atomic<uint64_t> m_dropped{0};
  std::atomic<bool> m_notice{false};
  platform::WakeSemaphore m_wake;

  std::mutex m_controlLock;
  std::condition_variable m_controlDone;
  ControlTask* m_firstControl = nullptr;  // guarded by m_controlLock
  ControlTask* m_lastControl = nullptr;   // guarded by m_controlLock
  bool m_accepting = false;               // guarded by m_controlLock
  bool m_stopping = false;                // guarded by m_controlLock

  std::thread m_thread;  // Start and Stop only
};
