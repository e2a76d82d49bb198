#include "tests/support/XvfbServer.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>

namespace testsupport {

namespace {

constexpr int kXvfbStartMs = 20000;

// Reads the display number Xvfb writes to -displayfd once it listens; "" on timeout.
std::string ReadDisplayNumber(int fd, int timeoutMs) {
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char c = 0;
    if (read(fd, &c, 1) != 1) break;
    if (c == '\n') return text;
    text += c;
  }
  return {};
}

}  // namespace

XvfbServer::XvfbServer(const std::string& screen, const std::vector<std::string>& extra) {
  std::vector<std::string> argv{"Xvfb", "-displayfd", "1", "-screen", "0", screen};
  argv.insert(argv.end(), extra.begin(), extra.end());
  argv.insert(argv.end(), {"-nolisten", "tcp"});
  ChildOptions options;
  options.pipes = true;
  m_server = std::make_unique<ChildProcess>(argv, options);
  if (!m_server->Started()) return;
  const std::string number = ReadDisplayNumber(m_server->out(), kXvfbStartMs);
  if (!number.empty()) m_display = ":" + number;
}

XvfbServer::~XvfbServer() = default;

}  // namespace testsupport
