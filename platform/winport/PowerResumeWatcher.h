#pragma once
// Stands in for the power broadcast of an automatic resume: logind's PrepareForSleep
// signal with false (the machine has woken up) on the system bus
// ($DBUS_SYSTEM_BUS_ADDRESS when set), heard over sd-bus on a thread of its own.
//
// Threads: Start and Stop on one thread; the callback runs on the watcher's thread and
// must not call Stop. Once Stop returns, no callback runs.
#include <atomic>
#include <functional>
#include <thread>

namespace winport {

class PowerResumeWatcher {
 public:
  PowerResumeWatcher() = default;
  ~PowerResumeWatcher() { Stop(); }
  PowerResumeWatcher(const PowerResumeWatcher&) = delete;
  PowerResumeWatcher& operator=(const PowerResumeWatcher&) = delete;

  // False (logged once) when the bus cannot be reached or the match not added; true
  // once the watcher listens.
  bool Start(std::function<void()> onResume);
  void Stop();

 private:
  void Run(void* bus);

  std::function<void()> m_onResume;
  int m_wake = -1;  // eventfd that ends the thread
  std::thread m_thread;
};

}  // namespace winport
