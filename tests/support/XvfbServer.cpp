#include "tests/support/XvfbServer.h"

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
  options.pipes = true;
  m_server = std::make_unique<ChildProcess>(argv, options);
  if (!m_server->Started()) return;
  const std::string number = ReadLineWithin(m_server->out(), kXvfbStartMs);
  if (!number.empty()) m_display = ":" + number;
}

XvfbServer::~XvfbServer() = default;

}  // namespace testsupport
