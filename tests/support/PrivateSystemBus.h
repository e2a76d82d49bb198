#pragma once
// A message bus of the test's own standing in for the system bus: a dbus-daemon on a
// socket in a temporary folder, with an open policy (every peer may own any name and
// call anything), as a session bus has. While it lives DBUS_SYSTEM_BUS_ADDRESS points at
// it, so sd-bus, dbus-send and python3-dbusmock reach it as the system bus; the variable
// is restored and the daemon ends with the object.
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace testsupport {

class PrivateSystemBus {
 public:
  // Waits up to 10 s for the daemon; address() stays empty when it did not come up.
  PrivateSystemBus();
  ~PrivateSystemBus();
  PrivateSystemBus(const PrivateSystemBus&) = delete;
  PrivateSystemBus& operator=(const PrivateSystemBus&) = delete;

  const std::string& address() const { return m_address; }
  // The daemon itself, for a test that makes the bus hang (SIGSTOP).
  ChildProcess* daemon() { return m_daemon.get(); }
  // Runs "python3 -m dbusmock --system <args>" on the bus and waits up to 15 s until
  // `name` has an owner; null when it did not come up.
  std::unique_ptr<ChildProcess> StartMock(const std::vector<std::string>& args, const std::string& name);
  bool HasOwner(const std::string& name);
  // What "dbus-send --system --print-reply <arguments>" prints (standard output and error).
  std::string Send(const std::string& arguments);

 private:
  TempDir m_dir;
  std::unique_ptr<ChildProcess> m_daemon;
  std::string m_address;
  bool m_hadAddress = false;
  std::string m_savedAddress;
};

}  // namespace testsupport
