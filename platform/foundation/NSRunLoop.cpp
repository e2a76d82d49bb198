#include "platform/foundation/NSRunLoop.h"

#include <condition_variable>
#include <mutex>

#include "platform/main_loop.h"

bool NSRunLoop::useVirtualClock() { return platform::SelectProcessMainLoop(platform::MainLoopKind::kVirtual); }

bool NSRunLoop::usesVirtualClock() {
  return dynamic_cast<platform::VirtualMainLoop*>(&platform::ProcessMainLoop()) != nullptr;
}

void NSRunLoop::post(std::function<void()> task) { platform::ProcessMainLoop().Post(std::move(task)); }

void NSRunLoop::postAndWait(const std::function<void()>& task) {
  if (isMainThread()) {
    task();
    return;
  }
  std::mutex mutex;
  std::condition_variable ran;
  bool done = false;
  post([&] {
    task();
    std::lock_guard<std::mutex> hold(mutex);
    done = true;
    ran.notify_one();
  });
  std::unique_lock<std::mutex> hold(mutex);
  ran.wait(hold, [&] { return done; });
}

void NSRunLoop::postAfter(uint32_t delayMs, std::function<void()> task) {
  platform::ProcessMainLoop().PostDelayed(delayMs, std::move(task));
}

bool NSRunLoop::runUntil(const std::function<bool()>& done, uint32_t timeoutMs) {
  return platform::ProcessMainLoop().PumpUntil(done, timeoutMs);
}

bool NSRunLoop::runNestedUntil(const std::function<bool()>& done, uint32_t timeoutMs) {
  if (!usesVirtualClock()) return runUntil(done, timeoutMs);
  // One task at a time, so that done() is seen as soon as it holds.
  while (!done() && platform::ProcessMainLoop().PendingCount() > 0) runUntil(done, 1);
  return done();
}

size_t NSRunLoop::runUntilIdle() { return platform::ProcessMainLoop().RunUntilIdle(); }

void NSRunLoop::advance(uint64_t ms) {
  if (auto loop = dynamic_cast<platform::VirtualMainLoop*>(&platform::ProcessMainLoop())) loop->AdvanceMs(ms);
}

int NSRunLoop::watchDescriptor(int fd, std::function<bool()> hasPending, std::function<void()> onReady) {
  return platform::ProcessMainLoop().Watch(fd, std::move(hasPending), std::move(onReady));
}

void NSRunLoop::unwatchDescriptor(int id) { platform::ProcessMainLoop().Unwatch(id); }

uint64_t NSRunLoop::nowMs() { return platform::ProcessMainLoop().NowMs(); }

bool NSRunLoop::isMainThread() { return platform::ProcessMainLoop().IsMainThread(); }

std::shared_ptr<NSTimer> NSTimer::scheduledTimer(uint32_t intervalMs, bool repeats, std::function<void(NSTimer&)> block) {
  auto timer = std::make_shared<NSTimer>();
  timer->m_intervalMs = intervalMs;
  timer->m_repeats = repeats;
  timer->m_block = std::move(block);
  timer->arm();
  return timer;
}

void NSTimer::arm() {
  // The run loop keeps the timer alive while it is scheduled, as the platform's does.
  auto self = std::static_pointer_cast<NSTimer>(shared_from_this());
  NSRunLoop::postAfter(m_intervalMs, [self] {
    if (!self->m_valid) return;
    if (!self->m_repeats) self->m_valid = false;
    self->m_block(*self);
    if (self->m_valid) self->arm();
  });
}
