#pragma once
// What the live web suites share: a display of their own with WebKitGTK's backend on it,
// and the fixture pages read from the tree.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/webkit/WebKitGtkBackend.h"
#include "tests/support/XvfbServer.h"

namespace livewebkit {

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Starts a 1024x768 Xvfb into *xvfb and, when it has a display, makes it this process's
// display and installs WebKitGTK's backend; whether the backend is installed.
inline bool StartOnXvfb(testsupport::XvfbServer** xvfb) {
  *xvfb = new testsupport::XvfbServer("1024x768x24");
  if ((*xvfb)->display().empty()) return false;
  ::setenv("DISPLAY", (*xvfb)->display().c_str(), 1);
  // The web process's sandbox cannot start as root: the tests alone turn it off.
  if (::geteuid() == 0) ::setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", 1);
  std::string reason;
  return platform::InstallWebKitGtkBackend(&reason);
}

}  // namespace livewebkit
