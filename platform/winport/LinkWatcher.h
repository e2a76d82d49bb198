#pragma once
// Stands in for the device broadcasts of network adapters: the kernel's rtnetlink link
// messages, so that an interface that appears or goes (a USB Wi-Fi stick, a veth pair)
// is told as an arrival or a removal. Works where no udevd runs (network namespaces).
// The socket belongs to the network namespace of the thread that calls Start.
//
// Threads: Start and Stop on one thread; the callback runs on the watcher's thread and
// must not call Stop. Once Stop returns, no callback runs.
#include <functional>
#include <string>
#include <thread>

namespace winport {

class LinkWatcher {
 public:
  using Callback = std::function<void(const std::string& interfaceName, bool added)>;

  LinkWatcher() = default;
  ~LinkWatcher() { Stop(); }
  LinkWatcher(const LinkWatcher&) = delete;
  LinkWatcher& operator=(const LinkWatcher&) = delete;

  // False (logged once) when the kernel's link messages cannot be heard.
  bool Start(Callback callback);
  void Stop();

 private:
  void Run();

  Callback m_callback;
  int m_socket = -1;
  int m_wake = -1;
  std::thread m_thread;
};

}  // namespace winport
