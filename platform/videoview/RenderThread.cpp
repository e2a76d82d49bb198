#include "platform/videoview/RenderThread.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdio>

namespace platform {

RenderThread::RenderThread(std::string label, int fd, std::function<void()> onReadable)
    : m_label(std::move(label)), m_fd(fd), m_onReadable(std::move(onReadable)) {
  m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (m_wake < 0) std::perror("RenderThread eventfd");
  std::mutex started;
  std::condition_variable startedCv;
  bool ready = false;
  m_thread = std::thread([&] {
    {
      // Notified under the lock: the constructor's condition ends with its scope.
      std::lock_guard<std::mutex> hold(started);
      m_id = std::this_thread::get_id();
      ready = true;
      startedCv.notify_one();
    }
    Loop();
  });
  std::unique_lock<std::mutex> hold(started);
  startedCv.wait(hold, [&] { return ready; });
}

RenderThread::~RenderThread() {
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_stop = true;
  }
  Wake();
  if (m_thread.joinable()) m_thread.join();
  if (m_wake >= 0) close(m_wake);
}

void RenderThread::Wake() {
  const uint64_t one = 1;
  if (m_wake >= 0 && write(m_wake, &one, sizeof one) < 0) {
    // A full counter still wakes the thread.
  }
}

void RenderThread::Post(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_tasks.push_back(std::move(task));
  }
  Wake();
}

void RenderThread::RunSync(const std::function<void()>& task) {
  if (IsCurrent()) {
    task();
    return;
  }
  std::mutex doneMutex;
  std::condition_variable doneCv;
  bool done = false;
  Post([&] {
    task();
    std::lock_guard<std::mutex> hold(doneMutex);
    done = true;
    doneCv.notify_one();
  });
  std::unique_lock<std::mutex> hold(doneMutex);
  doneCv.wait(hold, [&] { return done; });
}

void RenderThread::Loop() {
  for (;;) {
    std::deque<std::function<void()>> tasks;
    bool stop = false;
    {
      std::lock_guard<std::mutex> hold(m_mutex);
      tasks.swap(m_tasks);
      stop = m_stop;
    }
    for (auto& task : tasks) {
      task();
      if (m_onReadable) m_onReadable();
    }
    if (stop && tasks.empty()) return;
    if (!tasks.empty()) continue;
    pollfd fds[2] = {{m_wake, POLLIN, 0}, {m_fd, POLLIN, 0}};
    const nfds_t count = m_fd >= 0 ? 2 : 1;
    if (poll(fds, count, -1) < 0) continue;
    if (fds[0].revents & POLLIN) {
      uint64_t value = 0;
      if (read(m_wake, &value, sizeof value) < 0) {
        // Already drained.
      }
    }
    if (count == 2 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) && m_onReadable) m_onReadable();
    // A lost connection stays readable for ever; tasks still run without it.
    if (count == 2 && (fds[1].revents & (POLLHUP | POLLERR))) m_fd = -1;
  }
}

}  // namespace platform
