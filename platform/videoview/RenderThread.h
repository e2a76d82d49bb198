#pragma once
// One serial thread that runs tasks in order, and watches one file descriptor beside
// them (a view's X connection). It stands in for a render view's serial queue and for its
// hops to the main queue.
//
// Threads: any thread may post or run a task synchronously; RunSync from the thread
// itself runs the task inline, so a task may call it without waiting on itself.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

class RenderThread {
 public:
  // onReadable runs on the thread whenever fd is readable and after every task.
  RenderThread(std::string label, int fd, std::function<void()> onReadable);
  // Runs what is queued, then ends and joins the thread.
  ~RenderThread();
  RenderThread(const RenderThread&) = delete;
  RenderThread& operator=(const RenderThread&) = delete;

  void Post(std::function<void()> task);
  void RunSync(const std::function<void()>& task);
  bool IsCurrent() const { return std::this_thread::get_id() == m_id; }
  const std::string& label() const { return m_label; }

 private:
  void Loop();
  void Wake();

  std::string m_label;
  int m_fd;
  int m_wake = -1;  // eventfd
  std::function<void()> m_onReadable;
  std::mutex m_mutex;
  std::deque<std::function<void()>> m_tasks;  // guarded by m_mutex
  bool m_stop = false;                        // guarded by m_mutex
  std::thread::id m_id;
  std::thread m_thread;
};

}  // namespace platform
