#include "media_processor/audio_device/AecQueue.h"

#include <cstring>
#include <system_error>

namespace {

// The queue whose thread this is, so a task it runs can call back in without waiting on itself.
thread_local const AecQueue* tAecQueueOfThisThread = nullptr;

}  // namespace

// Lives on the stack of the RunAndWait caller, which waits until finished is set.
struct AecQueue::ControlTask {
  const std::function<void()>* task = nullptr;
  ControlTask* next = nullptr;
  bool finished = false;  // guarded by m_controlLock
};

AecQueue::AecQueue(FrameHandler handler) : m_handler(std::move(handler)) {}

AecQueue::~AecQueue() { Stop(); }

bool AecQueue::Start() {
  if (m_thread.joinable()) return true;
  {
    std::lock_guard<std::mutex> hold(m_controlLock);
    m_stopping = false;
  }
  try {
    m_thread = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    return false;
  }
  std::lock_guard<std::mutex> hold(m_controlLock);
  m_accepting = true;
  return true;
}

void AecQueue::Stop() {
  if (!m_thread.joinable() || OnQueueThread()) return;
  {
    std::lock_guard<std::mutex> hold(m_controlLock);
    m_stopping = true;
  }
  m_wake.Post();
  m_thread.join();
}

bool AecQueue::OnQueueThread() const { return tAecQueueOfThisThread == this; }

bool AecQueue::PostFrame(const void* bytes) {
  const uint64_t tail = m_tail.load(std::memory_order_relaxed);
  if (tail - m_head.load(std::memory_order_acquire) >= kSlots) {
    m_dropped.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  std::memcpy(m_slots[tail % kSlots], bytes, kFrameBytes);
  m_tail.store(tail + 1, std::memory_order_release);
  m_wake.Post();
  return true;
}

bool AecQueue::PostNotice() {
  if (!m_notice.exchange(true, std::memory_order_acq_rel)) m_wake.Post();
  return true;
}

void AecQueue::RunAndWait(const std::function<void()>& task) {
  if (OnQueueThread()) {
    task();
    return;
  }
  ControlTask control;
  control.task = &task;
  std::unique_lock<std::mutex> hold(m_controlLock);
  if (!m_accepting) {
    hold.unlock();
    task();
    return;
  }
  if (m_lastControl != nullptr) {
    m_lastControl->next = &control;
  } else {
    m_firstControl = &control;
  }
  m_lastControl = &control;
  hold.unlock();
  m_wake.Post();
  hold.lock();
  m_controlDone.wait(hold, [&] { return control.finished; });
}

void AecQueue::Flush() { RunAndWait([] {}); }

void AecQueue::DrainFrames() {
  uint64_t head = m_head.load(std::memory_order_relaxed);
  const uint64_t tail = m_tail.load(std::memory_order_acquire);
  for (; head != tail; ++head) {
    m_handler(m_slots[head % kSlots], kFrameBytes);
    m_head.store(head + 1, std::memory_order_release);
  }
}

void AecQueue::Run() {
  tAecQueueOfThisThread = this;
  for (;;) {
    m_wake.Wait();
    if (m_notice.exchange(false, std::memory_order_acq_rel)) m_handler(nullptr, 0);
    DrainFrames();
    std::unique_lock<std::mutex> hold(m_controlLock);
    while (m_firstControl != nullptr) {
      ControlTask* control = m_firstControl;
      m_firstControl = control->next;
      if (m_firstControl == nullptr) m_lastControl = nullptr;
      hold.unlock();
      // Notices and frames queued before the task was are handled first.
      if (m_notice.exchange(false, std::memory_order_acq_rel)) m_handler(nullptr, 0);
      DrainFrames();
      (*control->task)();
      hold.lock();
      control->finished = true;
      m_controlDone.notify_all();
    }
    if (m_stopping) {
      // Later tasks run on their caller's thread; what capture queued before the stop
      // (and this pass may have missed) is still handled.
      m_accepting = false;
      hold.unlock();
      if (m_notice.exchange(false, std::memory_order_acq_rel)) m_handler(nullptr, 0);
      DrainFrames();
      break;
    }
  }
  tAecQueueOfThisThread = nullptr;
}
