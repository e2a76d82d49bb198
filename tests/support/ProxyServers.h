#pragma once
// Real proxy servers from Debian started by a test on loopback: dante (SOCKS4/5, with
// or without user name and password) and tinyproxy (HTTP CONNECT), each logging the
// connections it makes, and a throwaway system user for dante's user name method.
// Starting them needs root.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace testsupport {

// A server process of the test, ended with every child it forks.
class ServerProcess : public ChildProcess {
 public:
  using ChildProcess::ChildProcess;
  // Waits (bounded) until the server accepts connections on the loopback port; false
  // when it ended or never did.
  bool WaitListening(uint16_t port);
};

// dante on 127.0.0.1:port with the socks method ("none" or "username"); its log, with
// a line per connection made, is DanteLog(dir, method). Null when it did not start.
std::unique_ptr<ServerProcess> StartDante(const TempDir& dir, const std::string& method, uint16_t port);
std::string DanteLog(const TempDir& dir, const std::string& method);

// tinyproxy on 127.0.0.1:port, running as nobody and writing `runDir`/<name>.log (the
// folder must be writable by nobody); `extra` adds configuration lines. Null when it
// did not start.
std::unique_ptr<ServerProcess> StartTinyproxy(const std::string& runDir, const std::string& name, uint16_t port,
                                              const std::string& extra = "");

// A system user for dante's user name authentication, removed again at the end. Its
// shell is nologin unless given (PAM services that check /etc/shells need a listed one);
// its home folder, never created, is the given one or the system's default.
class ThrowawayUser {
 public:
  explicit ThrowawayUser(const std::string& shell = "/usr/sbin/nologin", const std::string& home = "");
  ~ThrowawayUser();
  ThrowawayUser(const ThrowawayUser&) = delete;
  ThrowawayUser& operator=(const ThrowawayUser&) = delete;

  bool ok() const { return m_ok; }
  const std::string& name() const { return m_name; }
  static std::string password() { return "Tr4vel-p4ss"; }

 private:
  std::string m_name;
  bool m_ok = false;
};

}  // namespace testsupport
