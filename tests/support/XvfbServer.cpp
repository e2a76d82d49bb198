/*
 * Runs Xvfb on a display number the server picks itself and reads window sizes back through
 * xdotool.
 */
#include "tests/support/XvfbServer.h"

#include <unistd.h>

#include <chrono>

#include "tests/support/TempDir.h"

namespace testsupport {

namespace {

constexpr int kXvfbStartMs = 20000;

}  // namespace

XvfbServer::XvfbServer(const std::string& screen, const std::vector<std::string>& extra) {
  // -noreset: an X server otherwise resets when its last client leaves, and a connection
  // opened meanwhile is closed at once.
  std::vector<std::string> argv{"Xvfb", "-displayfd", "1", "-noreset", "-screen", "0", screen};
  argv.insert(argv.end(), extra.begin(), extra.end());
  argv.insert(argv.end(), {"-nolisten", "tcp"});
  ChildOptions options;
  // "-displayfd 1" makes the server write its number to standard output, so that has to be a pipe
  // this process can read.
  options.pipes = true;
  m_server = std::make_unique<ChildProcess>(argv, options);
  if (!m_server->Started()) return;
  // The line "7" becomes display ":7". If none comes in time, the display stays empty, which is
  // how callers see the failure.
  const std::string number = ReadLineWithin(m_server->out(), kXvfbStartMs);
  if (!number.empty()) m_display = ":" + number;
}

XvfbServer::~XvfbServer() = default;

std::string XvfbServer::windowGeometry(const std::string& id) const {
  const std::string text = ShellOutput("DISPLAY=" + m_display + " xdotool getwindowgeometry " + id);
  const size_t at = text.find("Geometry: ");
  // "Geometry: " is 10 characters long, so "Geometry: 320x240" gives "320x240". Without it the
  // whole output is returned, which shows what xdotool said.
  return at == std::string::npos ? text : text.substr(at + 10, text.find('\n', at) - at - 10);
}

std::string XvfbServer::waitForWindowGeometry(const std::string& id, const std::string& wanted, int timeoutMs) const {
  std::string seen;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while ((seen = windowGeometry(id)) != wanted && std::chrono::steady_clock::now() < deadline) usleep(50 * 1000);
  // The last geometry read, wanted or not; it is read at least once, even with a timeout of 0.
  return seen;
}

}  // namespace testsupport
