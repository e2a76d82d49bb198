#pragma once
// The shell's short-lived worker threads (the dongle's delayed notify, the access point's
// open, pairing, the resume wait, the adapter check, the power scheme): each belongs to
// the shell, which cuts their waits when it stops and joins them before it deletes what
// they use. A worker that has ended is joined when the next one starts.
//
// Threads: Start, Stop and Join from the shell's threads (Join never from a worker);
// Wait and Stopped from the workers.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

class ShellWorkers {
 public:
  ShellWorkers() = default;
  ~ShellWorkers();
  ShellWorkers(const ShellWorkers&) = delete;
  ShellWorkers& operator=(const ShellWorkers&) = delete;

  // False, and body not run, once stopped.
  bool Start(std::function<void()> body);
  // Waits ms on the process clock; false when a stop cut it short.
  bool Wait(uint32_t ms);
  // The same until the process tick `deadline` (WGetTickCount), taken by whoever starts
  // the worker, so that a worker's late start does not lengthen its wait.
  bool WaitUntil(uint32_t deadline);
  bool Stopped();
  // Cuts every wait and refuses new workers.
  void Stop();
  // Stop, then wait for every worker to end.
  void Join();
  size_t Running();

 private:
  struct Worker {
    std::thread thread;
    std::shared_ptr<bool> done;  // m_lock
  };
  void ReapLocked(std::list<Worker>* ended);

  std::mutex m_lock;
  std::condition_variable m_wake;
  bool m_stopped = false;      // m_lock
  std::list<Worker> m_workers;  // m_lock
};
