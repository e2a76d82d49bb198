#pragma once
// Stands in for a power action set to "do nothing" in the global power policy: a logind
// inhibitor lock ("block" mode) taken over sd-bus from org.freedesktop.login1 on the
// system bus ($DBUS_SYSTEM_BUS_ADDRESS when set). logind keeps the lock while the
// descriptor it returns stays open; closing it gives the lock back. The call waits at
// most callTimeout (3 s by default) for the bus and logind: a hung one costs each call that much,
// and the answer is false. The lock outlives a logind restart (logind takes its
// inhibitors back from /run), so nothing watches for one. Main thread only.
#include <chrono>
#include <string>

namespace winport {

class LogindInhibitor {
 public:
  explicit LogindInhibitor(std::chrono::milliseconds callTimeout = std::chrono::seconds(3))
      : m_callTimeout(callTimeout) {}
  ~LogindInhibitor() { Release(); }
  LogindInhibitor(const LogindInhibitor&) = delete;
  LogindInhibitor& operator=(const LogindInhibitor&) = delete;

  // Takes the lock on what (such as "handle-suspend-key") for who, giving why; true when
  // held, at once when it already is. A missing bus or a refused call is logged once and
  // answers false.
  bool Take(const std::string& what, const std::string& who, const std::string& why);
  void Release();
  bool Held() const { return m_fd >= 0; }

 private:
  const std::chrono::milliseconds m_callTimeout;
  int m_fd = -1;
};

}  // namespace winport
