/*
 * Launches proxy servers as child processes and hands them out once their loopback port accepts a
 * TCP connection. Both start functions take the same path: write a configuration file, start the
 * process, call WaitListening, and return null if that fails. The throwaway account is independent
 * of them: its constructor creates it with shell commands and its destructor deletes it.
 */
#include "tests/support/ProxyServers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace testsupport {

namespace {

// Makes a real connection and closes it straight away, so the server sees a short connection
// without data for the successful probe.
bool PortAccepts(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

}  // namespace

bool ServerProcess::WaitListening(uint16_t port) {
  // Up to 500 probes 10 ms apart, so about 5 seconds plus the time the probes take. Whatever
  // listens on the port satisfies the probe, so the port must be free before the server starts.
  for (int i = 0; i < 500; ++i) {
    if (PortAccepts(port)) return true;
    // A server that exits, for instance over its configuration, ends the wait here rather than at
    // the limit.
    if (Wait(0) >= 0) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The method is part of the file names, so a "none" and a "username" server can share one folder.
std::string DanteLog(const TempDir& dir, const std::string& method) { return dir / ("danted-" + method + ".log"); }

std::unique_ptr<ServerProcess> StartDante(const TempDir& dir, const std::string& method, uint16_t port) {
  const std::string config = dir / ("danted-" + method + ".conf");
  // Dante applies the client rules when a connection arrives and the socks rules to the request
  // inside it, so both blocks are needed. The udpreply command lets answers to relayed datagrams
  // back through.
  WriteFile(config,
            "logoutput: " + DanteLog(dir, method) + "\n"
            "internal: 127.0.0.1 port = " + std::to_string(port) + "\n"
            "external: 127.0.0.1\n"
            "clientmethod: none\n"
            "socksmethod: " + method + "\n"
            "user.privileged: root\n"
            "user.unprivileged: nobody\n"
            "client pass {\n  from: 127.0.0.0/8 to: 0.0.0.0/0\n}\n"
            "socks pass {\n  from: 127.0.0.0/8 to: 0.0.0.0/0\n  command: connect udpassociate udpreply\n"
            "  protocol: tcp udp\n  log: connect\n}\n");
  auto daemon = std::make_unique<ServerProcess>(
      std::vector<std::string>{"danted", "-f", config, "-p", dir / ("danted-" + method + ".pid")},
      dir / ("danted-" + method + ".out"));
  if (!daemon->WaitListening(port)) return nullptr;
  return daemon;
}

std::unique_ptr<ServerProcess> StartTinyproxy(const std::string& runDir, const std::string& name, uint16_t port,
                                              const std::string& extra) {
  const std::string config = runDir + "/" + name + ".conf";
  // The extra lines come last, after a line break, so they need no leading one. The -d option
  // below keeps tinyproxy in the foreground, so the child stays the server itself.
  WriteFile(config, "User nobody\nGroup nogroup\nPort " + std::to_string(port) +
                        "\nListen 127.0.0.1\nTimeout 30\nMaxClients 8\nLogLevel Info\n"
                        "LogFile \"" + runDir + "/" + name + ".log\"\n" + extra);
  auto daemon = std::make_unique<ServerProcess>(std::vector<std::string>{"tinyproxy", "-d", "-c", config},
                                                runDir + "/" + name + ".out");
  if (!daemon->WaitListening(port)) return nullptr;
  return daemon;
}

ThrowawayUser::ThrowawayUser(const std::string& shell, const std::string& home)
    : m_name("corvapx" + std::to_string(getpid())) {
  const std::string homeOption = home.empty() ? "" : " -d '" + home + "'";
  // The process id in the name keeps test processes running side by side apart. The password is
  // set only after the account was created, and ok() needs both commands to succeed.
  m_ok = Shell("useradd -M -N -s " + shell + homeOption + " " + m_name + " 2>/dev/null") == 0 &&
         Shell("echo '" + m_name + ":" + password() + "' | chpasswd -c SHA512") == 0;
}

// Forced: a server's session process may still run as the user (vsftpd's outlive their
// listener while a client holds them), and a plain userdel then leaves the account behind.
ThrowawayUser::~ThrowawayUser() { Shell("userdel -f " + m_name + " 2>/dev/null"); }

}  // namespace testsupport
