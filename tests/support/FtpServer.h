#pragma once
// vsftpd from Debian, started by a test on 127.0.0.1 with a configuration of its own and
// a throwaway system user (PAM login, files written into `root`, passive mode). With
// `tls` it demands TLS for login and data, with a self-signed certificate it makes, or
// with `caSigned` one signed by a CA of the test's own that it makes;
// `maxRate` (bytes per second, 0 for none) slows every transfer down like a slow line.
// Needs root. Ended, with its session processes, when the object goes.
#include <cstdint>
#include <memory>
#include <string>

#include "tests/support/ProxyServers.h"
#include "tests/support/TempDir.h"

namespace testsupport {

class FtpServer {
 public:
  // Null when vsftpd is missing or did not start (reason in *why).
  static std::unique_ptr<FtpServer> Start(const TempDir& dir, std::string* why, bool tls = false,
                                          uint64_t maxRate = 0, bool caSigned = false);
  ~FtpServer();

  uint16_t port() const { return m_port; }
  std::string host() const { return "127.0.0.1:" + std::to_string(m_port); }
  const std::string& root() const { return m_root; }  // what the user uploads into
  const std::string& user() const { return m_user->name(); }
  static std::string password() { return ThrowawayUser::password(); }
  // With tls: the certificate a client trusts: the server's own (for 127.0.0.1), or with
  // caSigned the test CA's.
  const std::string& certificate() const { return m_certificate; }
  // Ends the server and its sessions at once, as a server that goes away mid-transfer.
  void Stop();

 private:
  FtpServer() = default;
  std::unique_ptr<ThrowawayUser> m_user;
  std::unique_ptr<ServerProcess> m_process;
  std::string m_root;
  std::string m_certificate;
  uint16_t m_port = 0;
};

}  // namespace testsupport
