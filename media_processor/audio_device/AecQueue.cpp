#include "media_processor/audio_device/AecQueue.h"

#include <pthread.h>

#include <condition_variable>
#include <cstring>
#include <mutex>

namespace {

constexpr uint32_t kAecQueueFrameMessage = 1;
constexpr uint32_t kAecQueueControlMessage = 2;
constexpr uint32_t kAecQueueNoticeMessage = 3;

}  // namespace

struct AecQueue::ControlTask {
  const std::function<void()>* task;
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
};

AecQueue::AecQueue(FrameHandler handler) : m_handler(std::move(handler)) {}

AecQueue::~AecQueue() { Stop(); }

bool AecQueue::Start() {
  if (IsRunning()) return true;
  return StartThread() != 0;
}

void AecQueue::Stop() {
  if (!IsRunning()) return;
  Flush();
  StopThread();
}

bool AecQueue::OnQueueThread() const {
  auto* self = const_cast<AecQueue*>(this);
  return self->IsRunning() && pthread_equal(pthread_self(), self->GetThreadHandle());
}

void AecQueue::DiscardMessage(const WBASE_MSG& msg) {
  if (msg.type == kAecQueueControlMessage) Finish(static_cast<ControlTask*>(msg.data));
}

void AecQueue::Finish(ControlTask* control) {
  (*control->task)();
  std::lock_guard<std::mutex> hold(control->mutex);
  control->finished = true;
  control->done.notify_one();
}

bool AecQueue::PostFrame(const void* bytes) {
  const uint64_t tail = m_tail.load(std::memory_order_relaxed);
  if (tail - m_head.load(std::memory_order_acquire) >= kSlots) {
    m_dropped.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  std::memcpy(m_slots[tail % kSlots], bytes, kFrameBytes);
  m_tail.store(tail + 1, std::memory_order_release);
  if (PostMessage(kAecQueueFrameMessage, nullptr, tail) == 0) {
    // Not queued: give the slot back.
    m_tail.store(tail, std::memory_order_release);
    m_dropped.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  return true;
}

bool AecQueue::PostNotice() { return PostMessage(kAecQueueNoticeMessage, nullptr, 0) != 0; }

void AecQueue::RunAndWait(const std::function<void()>& task) {
  if (!IsRunning() || OnQueueThread()) {
    task();
    return;
  }
  ControlTask control;
  control.task = &task;
  if (PostMessage(kAecQueueControlMessage, &control, 0) == 0) {
    task();
    return;
  }
  std::unique_lock<std::mutex> hold(control.mutex);
  control.done.wait(hold, [&] { return control.finished; });
}

void AecQueue::Flush() { RunAndWait([] {}); }

int AecQueue::ThreadProcEx() {
  WBASE_MSG msg;
  while (GetMessage(0xFFFFFFFF, &msg) == 1) {
    if (msg.type == kAecQueueFrameMessage) {
      const uint64_t head = m_head.load(std::memory_order_relaxed);
      m_handler(m_slots[head % kSlots], kFrameBytes);
      m_head.store(head + 1, std::memory_order_release);
    } else if (msg.type == kAecQueueNoticeMessage) {
      m_handler(nullptr, 0);
    } else if (msg.type == kAecQueueControlMessage) {
      Finish(static_cast<ControlTask*>(msg.data));
    }
  }
  return 0;
}
