#pragma once
// Stands in for a power action set to "do nothing" in the global power policy: a logind
// inhibitor lock ("block" mode) taken over sd-bus from org.freedesktop.login1 on the
// system bus ($DBUS_SYSTEM_BUS_ADDRESS when set). logind keeps the lock while the
// descriptor it returns stays open; closing it gives the lock back. The call waits at
// most a few seconds for logind. Main thread only.
#include <string>

namespace winport {

class LogindInhibitor {
 public:
  LogindInhibitor() = default;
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
  int m_fd = -1;
};

}  // namespace winport
