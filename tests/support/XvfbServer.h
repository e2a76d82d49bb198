#pragma once
// An Xvfb server of the test's own, started as a child process on a display number it
// picks itself (-displayfd), so that parallel test programs never share a display. It
// ends with the object.
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace testsupport {

class XvfbServer {
 public:
  // Starts "Xvfb -screen 0 <screen> <extra...> -nolisten tcp" and waits up to 20 s for
  // its display number; display() stays empty when it did not come up.
  explicit XvfbServer(const std::string& screen, const std::vector<std::string>& extra = {});
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // ":N", or "" when the server is not running.
  const std::string& display() const { return m_display; }
  // "WxH" of the X window `id` (0x...) as xdotool reports it; its output when it reports
  // no geometry.
  std::string windowGeometry(const std::string& id) const;
  // Waits (at most timeoutMs) until the window is `wanted`; the last geometry seen.
  std::string waitForWindowGeometry(const std::string& id, const std::string& wanted, int timeoutMs) const;

 private:
  std::unique_ptr<ChildProcess> m_server;
  std::string m_display;
};

}  // namespace testsupport
