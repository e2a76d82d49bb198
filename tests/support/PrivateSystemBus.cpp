/*
 * Starts a dbus-daemon child and points the process environment at it, so programs started
 * afterwards take it for the system bus. The constructor saves the old variable, writes the
 * configuration, then reads the address the daemon prints. Owner queries and mocks rely on that
 * environment being inherited. The variable is process-wide, so objects whose lifetimes overlap
 * must end in reverse order of creation.
 */
#include "tests/support/PrivateSystemBus.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace testsupport {

namespace {

constexpr int kDaemonStartMs = 10000;
constexpr int kMockStartMs = 15000;

}  // namespace

PrivateSystemBus::PrivateSystemBus() {
  // The value is copied because setenv may invalidate the pointer getenv returned. The flag tells
  // a variable that was set but empty from one that was not set.
  if (const char* saved = std::getenv("DBUS_SYSTEM_BUS_ADDRESS")) {
    m_hadAddress = true;
    m_savedAddress = saved;
  }
  const std::string config = m_dir / "bus.conf";
  WriteFile(config,
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig>\n"
            "  <type>session</type>\n"
            "  <listen>unix:path=" + (m_dir / "system_bus_socket") + "</listen>\n"
            "  <auth>EXTERNAL</auth>\n"
            "  <policy context=\"default\">\n"
            "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
            "    <allow eavesdrop=\"true\"/>\n"
            "    <allow own=\"*\"/>\n"
            "  </policy>\n"
            "</busconfig>\n");
  ChildOptions options;
  // The pipes carry the daemon's standard output, where --print-address=1 writes the address.
  options.pipes = true;
  m_daemon = std::make_unique<ChildProcess>(
      std::vector<std::string>{"dbus-daemon", "--config-file=" + config, "--nofork", "--nopidfile", "--print-address=1"},
      options);
  if (!m_daemon->Started()) return;
  m_address = ReadLineWithin(m_daemon->out(), kDaemonStartMs);
  // Without an address the environment stays as it was, and the empty m_address makes StartMock
  // return null.
  if (!m_address.empty()) setenv("DBUS_SYSTEM_BUS_ADDRESS", m_address.c_str(), 1);
}

PrivateSystemBus::~PrivateSystemBus() {
  m_daemon.reset();
  if (m_hadAddress) {
    setenv("DBUS_SYSTEM_BUS_ADDRESS", m_savedAddress.c_str(), 1);
  } else {
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  }
}

bool PrivateSystemBus::HasOwner(const std::string& name) {
  const std::string reply = Send("--dest=org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner string:" + name);
  // An error text lacks this phrase just as a "boolean false" reply does, so both count as having
  // no owner.
  return reply.find("boolean true") != std::string::npos;
}

std::string PrivateSystemBus::Send(const std::string& arguments) {
  return ShellOutput("dbus-send --system --print-reply " + arguments + " 2>&1");
}

std::unique_ptr<ChildProcess> PrivateSystemBus::StartMock(const std::vector<std::string>& args, const std::string& name) {
  if (m_address.empty()) return nullptr;
  // Debian's interpreter, which has the module, whatever python3 comes first on PATH.
  std::vector<std::string> argv{"/usr/bin/python3", "-m", "dbusmock", "--system"};
  argv.insert(argv.end(), args.begin(), args.end());
  auto mock = std::make_unique<ChildProcess>(argv, m_dir / "dbusmock.log");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kMockStartMs);
  while (mock->Started() && !HasOwner(name)) {
    // Wait(0) is non-negative once the mock has ended, so a mock that dies early fails at once
    // instead of using up the 15 seconds.
    if (mock->Wait(0) >= 0 || std::chrono::steady_clock::now() >= deadline) return nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The loop is also skipped when the process never started, hence the second check.
  return mock->Started() ? std::move(mock) : nullptr;
}

}  // namespace testsupport
