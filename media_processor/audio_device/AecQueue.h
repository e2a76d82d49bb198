#pragma once
// "AECQueue": the engine's serial executor for capture frames and for the control work
// that touches the same state. Frames are copied into a fixed set of slots by the capture
// thread (which never blocks: a frame that finds every slot taken is dropped and counted)
// and processed one at a time, in order, on the queue's own thread. Control tasks run on
// the same thread, their caller waiting until they are done. The owner stops the queue
// before it goes, so no task outlives the engine it works on.
#include <atomic>
#include <cstdint>
#include <functional>

#include "base/WThread.h"

class AecQueue : public WBASELIB::WThread {
 public:
  static constexpr int kSlots = 16;
  static constexpr int kFrameBytes = 1920;
  using FrameHandler = std::function<void(const uint8_t* frame, int length)>;

  explicit AecQueue(FrameHandler handler);
  ~AecQueue() override;

  bool Start();
  void Stop();
  // Capture thread: copies the frame and queues it; false when dropped.
  bool PostFrame(const void* bytes);
  // Capture thread: has the handler called with no frame (null, 0) on the queue's thread,
  // for work the capture thread must not do itself.
  bool PostNotice();
  // Runs task on the queue's thread and returns once it ran (inline when the queue is
  // not running).
  void RunAndWait(const std::function<void()>& task);
  // Returns once every frame queued before the call was processed.
  void Flush();
  uint64_t DroppedFrames() const { return m_dropped.load(); }
  bool OnQueueThread() const;

  int ThreadProcEx() override;
  // A control task let go at stop still runs, so its caller never waits forever.
  void DiscardMessage(const WBASE_MSG& msg) override;

 private:
  struct ControlTask;
  static void Finish(ControlTask* control);

  FrameHandler m_handler;
  uint8_t m_slots[kSlots][kFrameBytes] = {};
  std::atomic<uint64_t> m_head{0};  // next slot to process
  std::atomic<uint64_t> m_tail{0};  // next slot to fill
  std::atomic<uint64_t> m_dropped{0};
};
