#include "platform/main_loop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/clock.h"

namespace platform {

namespace {

int64_t RealNowMs() {
  const timespec now = RealMonotonicNow();
  return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The shorter of two waits, -1 standing for no limit.
int64_t ShorterWait(int64_t a, int64_t b) {
  if (a < 0) return b;
  if (b < 0) return a;
  return a < b ? a : b;
}

}  // namespace

MainLoop::MainLoop() {
  m_eventFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (m_eventFd < 0) std::perror("main loop: eventfd");
}

MainLoop::~MainLoop() {
  // Tasks that never ran still own their function objects.
  TakeIncoming();
  for (const Task& task : m_ready)
    if (task.fn == &MainLoop::RunFunction) delete static_cast<std::function<void()>*>(task.first);
  if (m_eventFd >= 0) close(m_eventFd);
}

void MainLoop::Post(TaskFn fn, void* first, void* second) {
  // The pumping thread posting to itself is not waiting: it takes the queue before it
  // next waits, so its posts cost no eventfd write (nor the read that clears it). Asked
  // under the lock the queue is taken under: a thread that starts pumping meanwhile
  // either is seen here or takes this post before it waits.
  bool wake = false;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    const bool own = IsMainThread();
    m_incoming.push_back({fn, first, second});
    wake = !own && !m_wakePending;
    m_wakePending = m_wakePending || wake;
  }
  if (wake) Wake();
}

void MainLoop::Post(std::function<void()> task) {
  Post(&MainLoop::RunFunction, new std::function<void()>(std::move(task)), nullptr);
}

void MainLoop::PostDelayed(uint32_t delayMs, std::function<void()> task) {
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_timers.emplace(NowMs() + delayMs, std::move(task));
  }
  // The pumping thread may be waiting for a later timer.
  Wake();
}

void MainLoop::RunFunction(void* function, void*) {
  std::unique_ptr<std::function<void()>> task(static_cast<std::function<void()>*>(function));
  (*task)();
}

void MainLoop::Wake() {
  const uint64_t one = 1;
  while (write(m_eventFd, &one, sizeof(one)) < 0 && errno == EINTR) {
  }
}

void MainLoop::ClearEventFd() {
  uint64_t count = 0;
  while (read(m_eventFd, &count, sizeof(count)) < 0 && errno == EINTR) {
  }
}

bool MainLoop::TakeIncoming() {
  // Clear the eventfd before taking the queue: a post after this point either is taken
  // below or writes the eventfd again. Without a wake pending there is nothing to clear
  // but a late write of a post already taken, which the wait clears (PollWatches).
  bool pending = false;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    pending = m_wakePending;
  }
  if (pending) ClearEventFd();
  std::vector<Task> taken;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    taken.swap(m_incoming);
    m_wakePending = false;
  }
  m_ready.insert(m_ready.end(), taken.begin(), taken.end());
  return !taken.empty();
}

int64_t MainLoop::TakeDueTimers() {
  std::lock_guard<std::mutex> hold(m_mutex);
  const uint64_t now = NowMs();
  while (!m_timers.empty() && m_timers.begin()->first <= now) {
    auto node = m_timers.extract(m_timers.begin());
    m_ready.push_back({&MainLoop::RunFunction, new std::function<void()>(std::move(node.mapped())), nullptr});
  }
  if (m_timers.empty()) return -1;
  return int64_t(m_timers.begin()->first - now);
}

int MainLoop::Watch(int fd, std::function<bool()> hasPending, std::function<void()> onReady) {
  const intptr_t id = m_nextWatch++;
  m_watches.emplace(id, Watched{fd, std::move(hasPending), std::move(onReady)});
  return int(id);
}

void MainLoop::Unwatch(int id) { m_watches.erase(id); }

void MainLoop::RunWatch(void* loop, void* id) {
  auto& self = *static_cast<MainLoop*>(loop);
  auto found = self.m_watches.find(reinterpret_cast<intptr_t>(id));
  if (found == self.m_watches.end()) return;  // unwatched meanwhile
  found->second.queued = false;
  const auto onReady = found->second.onReady;  // the task may unwatch itself
  onReady();
}

void MainLoop::PollWatches(int64_t waitMs) {
  // A turn that does not wait, with nothing to watch, has nothing to ask the kernel.
  if (waitMs == 0 && m_watches.empty()) return;
  std::vector<pollfd> fds{{m_eventFd, POLLIN, 0}};
  std::vector<intptr_t> ids{0};
  bool buffered = false;
  for (auto& [id, watch] : m_watches) {
    if (watch.queued) continue;
    if (watch.hasPending && watch.hasPending()) {
      watch.queued = true;
      m_ready.push_back({&MainLoop::RunWatch, this, reinterpret_cast<void*>(id)});
      buffered = true;
      continue;
    }
    fds.push_back({watch.fd, POLLIN, 0});
    ids.push_back(id);
  }
  if (buffered) waitMs = 0;
  if (waitMs == 0 && fds.size() == 1) return;
  const int timeout = waitMs < 0 ? -1 : waitMs > INT32_MAX ? INT32_MAX : int(waitMs);
  if (poll(fds.data(), fds.size(), timeout) <= 0) return;
  if (fds[0].revents & POLLIN) ClearEventFd();
  for (size_t i = 1; i < fds.size(); ++i) {
    if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    auto found = m_watches.find(ids[i]);
    if (found == m_watches.end() || found->second.queued) continue;
    found->second.queued = true;
    m_ready.push_back({&MainLoop::RunWatch, this, reinterpret_cast<void*>(ids[i])});
  }
}

bool MainLoop::RunOne(int64_t waitMs) {
  m_pumpThread.store(std::this_thread::get_id());
  if (m_ready.empty()) {
    TakeIncoming();
    const int64_t untilTimer = TakeDueTimers();
    // Watches are looked at on every turn that takes new work, not only when idle: tasks
    // that keep posting more (a redraw after every drawing) never starve a descriptor.
    const bool idle = m_ready.empty();
    PollWatches(idle && waitMs != 0 ? ShorterWait(waitMs, WaitCapMs(untilTimer)) : 0);
    if (idle) {
      TakeIncoming();
      TakeDueTimers();
    }
  }
  if (m_ready.empty()) return false;
  const Task task = m_ready.front();
  m_ready.pop_front();
  task.fn(task.first, task.second);
  return true;
}

bool MainLoop::Run() {
  if (!IsReady()) {
    std::fprintf(stderr, "main loop: Run refused, the loop has no eventfd to wait on\n");
    return false;
  }
  while (!m_stop.exchange(false)) RunOne(-1);
  return true;
}

void MainLoop::Stop() {
  m_stop.store(true);
  // A task, not a bare wake-up: a Run that looked at the flag just before it was set
  // clears the eventfd before it sleeps, and would lose a wake-up, but never a task.
  Post(&MainLoop::NoTask, nullptr, nullptr);
}

void MainLoop::NoTask(void*, void*) {}

size_t MainLoop::PumpFor(uint32_t ms) {
  const int64_t deadline = RealNowMs() + ms;
  size_t ran = 0;
  for (int64_t left = ms; left > 0; left = deadline - RealNowMs())
    if (RunOne(left)) ++ran;
  return ran + RunUntilIdle();
}

bool MainLoop::PumpUntil(const std::function<bool()>& done, uint32_t timeoutMs) {
  const int64_t deadline = RealNowMs() + timeoutMs;
  while (!done()) {
    const int64_t left = deadline - RealNowMs();
    if (left <= 0) return done();
    RunOne(left);
  }
  return true;
}

size_t MainLoop::RunUntilIdle() {
  size_t ran = 0;
  while (RunOne(0)) ++ran;
  return ran;
}

size_t MainLoop::PendingCount() {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_incoming.size() + (IsMainThread() ? m_ready.size() : 0);
}

uint64_t RealMainLoop::NowMs() const { return MonotonicUs() / 1000; }

int64_t RealMainLoop::WaitCapMs(int64_t untilTimerMs) const {
  // A test that moves the clock expects timers to notice within a slice.
  const int slice = ClockWaitSliceMs();
  return slice > 0 ? ShorterWait(untilTimerMs, slice) : untilTimerMs;
}

void VirtualMainLoop::AdvanceMs(uint64_t ms) {
  const uint64_t target = m_nowMs.load() + ms;
  while (true) {
    RunUntilIdle();
    const int64_t untilTimer = TakeDueTimers();
    if (untilTimer < 0 || m_nowMs.load() + uint64_t(untilTimer) > target) break;
    m_nowMs.store(m_nowMs.load() + uint64_t(untilTimer));
  }
  m_nowMs.store(target);
  RunUntilIdle();
}

void VirtualMainLoop::HoldMs(uint64_t ms) {
  m_nowMs.store(m_nowMs.load() + ms);
  RunUntilIdle();
}

std::unique_ptr<MainLoop> CreateMainLoop(MainLoopKind kind) {
  if (kind == MainLoopKind::kVirtual) return std::make_unique<VirtualMainLoop>();
  return std::make_unique<RealMainLoop>();
}

namespace {
std::mutex g_processLoopMutex;
// Never destroyed: a thread that outlives main, such as a detached name lookup, may
// still post to the loop while the process exits.
MainLoop* g_processLoop = nullptr;  // guarded by g_processLoopMutex until made
MainLoopKind g_processKind = MainLoopKind::kReal;
}  // namespace

bool SelectProcessMainLoop(MainLoopKind kind) {
  std::lock_guard<std::mutex> hold(g_processLoopMutex);
  if (g_processLoop) return g_processKind == kind;
  g_processKind = kind;
  return true;
}

MainLoop& ProcessMainLoop() {
  std::lock_guard<std::mutex> hold(g_processLoopMutex);
  if (!g_processLoop) g_processLoop = CreateMainLoop(g_processKind).release();
  return *g_processLoop;
}

}  // namespace platform
