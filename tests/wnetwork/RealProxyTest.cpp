// Connections through real proxy servers started on loopback by the test: dante
// (SOCKS4, SOCKS5 with and without user name and password, UDP association), tinyproxy
// (CONNECT with and without Basic authentication) and squid authenticating with NTLM
// through Samba's ntlm_auth. Each sits in front of a socat echo server that records
// what reaches it, so the test sees that the target got exactly the application's bytes.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gantrel/wnetwork/proxyconnect.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FreePort.h"
#include "tests/support/ProxyServers.h"
#include "tests/support/TempDir.h"

using namespace WNET_NETWORK;
using testsupport::ReadFile;
using testsupport::Shell;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

constexpr uint32_t kRealStepMs = 3000;

// Below the ephemeral range: a port the kernel handed out for port 0 and that was let go
// can go to another test's listener before the daemon binds it.
uint16_t FreePort() { return testsupport::FreePort(); }

using Daemon = testsupport::ServerProcess;

// A TCP and UDP echo server that appends everything it receives to a file.
class Echo {
 public:
  explicit Echo(const TempDir& dir)
      : m_port(FreePort()),
        m_log(dir / "echo.log"),
        m_tcp({"socat", "TCP4-LISTEN:" + std::to_string(m_port) + ",bind=127.0.0.1,reuseaddr,fork",
               "SYSTEM:tee -a " + m_log},
              dir / "socat-tcp.out"),
        m_udpPort(FreePort()),
        m_udp({"socat", "-T2", "UDP4-RECVFROM:" + std::to_string(m_udpPort) + ",bind=127.0.0.1,fork",
               "SYSTEM:tee -a " + m_log},
              dir / "socat-udp.out") {}

  bool Ready() { return m_tcp.WaitListening(m_port); }
  uint16_t port() const { return m_port; }
  uint16_t udpPort() const { return m_udpPort; }
  // What the echo received since the last call, once at least `length` new bytes are
  // there (bounded).
  std::string TakeReceived(size_t length) {
    std::string text;
    for (int i = 0; i < 200 && (text = ReadFile(m_log)).size() < m_taken + length; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::string fresh = text.substr(std::min(m_taken, text.size()));
    m_taken = text.size();
    return fresh;
  }

 private:
  uint16_t m_port;
  std::string m_log;
  size_t m_taken = 0;
  Daemon m_tcp;
  uint16_t m_udpPort;
  Daemon m_udp;
};

std::string ReadExactly(int fd, size_t n) {
  std::string data;
  while (data.size() < n) {
    pollfd entry{fd, POLLIN, 0};
    if (poll(&entry, 1, 3000) <= 0) break;
    char buffer[4096];
    const ssize_t got = recv(fd, buffer, std::min(sizeof buffer, n - data.size()), 0);
    if (got <= 0) break;
    data.append(buffer, size_t(got));
  }
  return data;
}

// Sends a message through the tunnel, expects it echoed, and checks that the echo
// server received exactly that message and nothing else.
void ExpectTunnel(int fd, Echo& echo, const std::string& message) {
  ASSERT_GE(fd, 0);
  ASSERT_EQ(send(fd, message.data(), message.size(), MSG_NOSIGNAL), ssize_t(message.size()));
  EXPECT_EQ(ReadExactly(fd, message.size()), message);
  close(fd);
  EXPECT_EQ(echo.TakeReceived(message.size()), message);
}

class RealProxy : public testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "starting proxy servers and adding a system user needs root";
    chmod(m_dir.path().c_str(), 0755);
    m_echo = std::make_unique<Echo>(m_dir);
    ASSERT_TRUE(m_echo->Ready()) << "socat echo server did not start";
  }

  // A folder the proxies may write to after dropping their privileges.
  std::string WritableDir(const std::string& name) {
    const std::string path = m_dir / name;
    mkdir(path.c_str(), 0777);
    chmod(path.c_str(), 0777);
    return path;
  }

  std::unique_ptr<Daemon> StartDante(const std::string& method, uint16_t port) {
    auto daemon = testsupport::StartDante(m_dir, method, port);
    EXPECT_TRUE(daemon) << ReadFile(m_dir / ("danted-" + method + ".out"));
    return daemon;
  }

  TempDir m_dir;
  std::unique_ptr<Echo> m_echo;
};

using testsupport::ThrowawayUser;

TEST_F(RealProxy, DanteSocks4AndSocks5WithoutAuthentication) {
  const uint16_t port = FreePort();
  auto dante = StartDante("none", port);
  const uint16_t echoPort = m_echo->port();

  ExpectTunnel(Socks4Connect("127.0.0.1", port, "127.0.0.1", echoPort, kRealStepMs), *m_echo, "socks4 payload");
  ExpectTunnel(Socks5Connect("127.0.0.1", port, "", "", "127.0.0.1", echoPort, kRealStepMs), *m_echo,
               "socks5 payload");

  WNET_CONFIG config;
  config.nProxyType = WNET_PROXY_SOCKS5;
  std::strcpy(config.szProxyAddr, "127.0.0.1");
  config.wProxyPort = port;
  EXPECT_EQ(TestProxy(&config, "127.0.0.1", echoPort), 0u);
  // A target nothing listens on is refused by the proxy.
  EXPECT_EQ(Socks5Connect("127.0.0.1", port, "", "", "127.0.0.1", FreePort(), kRealStepMs), -1);
  EXPECT_EQ(Socks4Connect("127.0.0.1", port, "127.0.0.1", FreePort(), kRealStepMs), -1);
}

TEST_F(RealProxy, DanteSocks5WithUserNameAndPassword) {
  ThrowawayUser user;
  ASSERT_TRUE(user.ok()) << "useradd/chpasswd failed";
  const uint16_t port = FreePort();
  auto dante = StartDante("username", port);

  EXPECT_EQ(Socks5Connect("127.0.0.1", port, user.name().c_str(), "wrong", "127.0.0.1", m_echo->port(), kRealStepMs),
            -1);
  EXPECT_EQ(Socks5Connect("127.0.0.1", port, "", "", "127.0.0.1", m_echo->port(), kRealStepMs), -1);
  ExpectTunnel(Socks5Connect("127.0.0.1", port, user.name().c_str(), ThrowawayUser::password().c_str(),
                             "127.0.0.1", m_echo->port(), kRealStepMs),
               *m_echo, "authenticated payload");
}

TEST_F(RealProxy, DanteUdpAssociationRelaysDatagrams) {
  ThrowawayUser user;
  ASSERT_TRUE(user.ok()) << "useradd/chpasswd failed";
  const uint16_t openPort = FreePort(), guardedPort = FreePort();
  auto open = StartDante("none", openPort);
  auto guarded = StartDante("username", guardedPort);

  for (uint16_t port : {openPort, guardedPort}) {
    SCOPED_TRACE(port == openPort ? "no authentication" : "user name and password");
    const int udp = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof local;
    ASSERT_EQ(bind(udp, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    getsockname(udp, reinterpret_cast<sockaddr*>(&local), &length);

    char relay[16] = {};
    uint16_t relayPort = 0;
    const int control = Socks5UdpAssociate(ntohs(local.sin_port), "127.0.0.1", port, user.name().c_str(),
                                           ThrowawayUser::password().c_str(), relay, &relayPort, kRealStepMs);
    ASSERT_GE(control, 0);

    // SOCKS5 UDP header: reserved, fragment 0, IPv4, the echo's address and port.
    const std::string payload = "datagram via " + std::to_string(port);
    std::string datagram("\0\0\0\x01\x7f\0\0\x01", 8);
    datagram += char(m_echo->udpPort() >> 8);
    datagram += char(m_echo->udpPort() & 0xFF);
    datagram += payload;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(relayPort);
    inet_pton(AF_INET, relay, &to.sin_addr);
    ASSERT_EQ(sendto(udp, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
              ssize_t(datagram.size()));

    pollfd entry{udp, POLLIN, 0};
    ASSERT_EQ(poll(&entry, 1, 3000), 1) << "no datagram came back through the relay";
    char reply[2048];
    const ssize_t got = recv(udp, reply, sizeof reply, 0);
    ASSERT_GE(got, 10);
    EXPECT_EQ(reply[3], 1);  // from an IPv4 sender: the echo
    EXPECT_EQ(std::string(reply + 10, size_t(got) - 10), payload);
    EXPECT_EQ(m_echo->TakeReceived(payload.size()), payload);
    close(udp);
    close(control);
  }
  // Wrong credentials get no association.
  char relay[16];
  uint16_t relayPort;
  EXPECT_EQ(Socks5UdpAssociate(40000, "127.0.0.1", guardedPort, user.name().c_str(), "wrong", relay, &relayPort,
                               kRealStepMs),
            -1);
}

TEST_F(RealProxy, TinyproxyConnectWithAndWithoutBasicAuthentication) {
  const std::string run = WritableDir("tinyproxy");
  auto start = [&](const std::string& name, uint16_t port, const std::string& extra) {
    auto daemon = testsupport::StartTinyproxy(run, name, port, extra);
    EXPECT_TRUE(daemon) << ReadFile(run + "/" + name + ".out");
    return daemon;
  };
  const uint16_t open = FreePort(), guarded = FreePort();
  auto plain = start("open", open, "");
  auto basic = start("basic", guarded, "BasicAuth traveller s3cret-pass\n");

  ExpectTunnel(HttpProxyConnect("127.0.0.1", open, "", "", "127.0.0.1", m_echo->port(), kRealStepMs), *m_echo,
               "through tinyproxy");
  EXPECT_EQ(HttpProxyConnect("127.0.0.1", guarded, "traveller", "wrong", "127.0.0.1", m_echo->port(), kRealStepMs), -1);
  EXPECT_EQ(HttpProxyConnect("127.0.0.1", guarded, "", "", "127.0.0.1", m_echo->port(), kRealStepMs), -1);
  ExpectTunnel(HttpProxyConnect("127.0.0.1", guarded, "traveller", "s3cret-pass", "127.0.0.1", m_echo->port(),
                                kRealStepMs),
               *m_echo, "through basic");
}

// A squid on loopback with the given access rules, writing its files to `run`.
std::unique_ptr<Daemon> StartSquid(const std::string& run, uint16_t port, const std::string& rules) {
  const std::string config = run + "/squid.conf";
  WriteFile(config,
            "http_port 127.0.0.1:" + std::to_string(port) + "\n"
            "pid_filename " + run + "/squid.pid\n"
            "cache_log " + run + "/cache.log\n"
            "access_log " + run + "/access.log\n"
            "coredump_dir " + run + "\n"
            "cache deny all\n"
            "cache_mem 8 MB\n"
            "cache_effective_user proxy\n"
            "shutdown_lifetime 0 seconds\n"
            "dns_nameservers 127.0.0.1\n" + rules);
  auto squid = std::make_unique<Daemon>(std::vector<std::string>{"squid", "-N", "-f", config}, run + "/squid.out");
  EXPECT_TRUE(squid->WaitListening(port)) << ReadFile(run + "/squid.out") << ReadFile(run + "/cache.log");
  return squid;
}

const std::string kSquidNtlm =
    "auth_param ntlm program /usr/bin/ntlm_auth --helper-protocol=squid-2.5-ntlmssp --password=Ntlm-s3cret\n"
    "auth_param ntlm children 2\n";
// CONNECT only to port 443, refused before any credentials are asked for.
const std::string kSquidNoTunnels =
    "acl SSL_ports port 443\n"
    "acl CONNECT method CONNECT\n"
    "http_access deny CONNECT !SSL_ports\n";
const std::string kSquidAuthenticatedOnly =
    "acl authenticated proxy_auth REQUIRED\n"
    "http_access allow authenticated\n"
    "http_access deny all\n";

TEST_F(RealProxy, SquidWithNtlmAuthentication) {
  const uint16_t port = FreePort();
  auto squid = StartSquid(WritableDir("squid"), port, kSquidNtlm + kSquidAuthenticatedOnly);

  EXPECT_EQ(HttpProxyConnect("127.0.0.1", port, "meeting", "wrong", "127.0.0.1", m_echo->port(), kRealStepMs), -1);
  ExpectTunnel(HttpProxyConnect("127.0.0.1", port, "meeting", "Ntlm-s3cret", "127.0.0.1", m_echo->port(), kRealStepMs),
               *m_echo, "through squid with NTLMv2");
}

// A plain HTTP server that answers every request 200 and records the request heads.
class AckServer {
 public:
  AckServer() : m_port(FreePort()) {
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    m_ok = bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(m_listen, 16) == 0;
    if (m_ok) m_thread = std::thread([this] { Serve(); });
  }
  ~AckServer() {
    m_stop = true;
    shutdown(m_listen, SHUT_RDWR);
    if (m_thread.joinable()) m_thread.join();
    close(m_listen);
  }
  bool ok() const { return m_ok; }
  uint16_t port() const { return m_port; }
  std::vector<std::string> Requests() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_requests;
  }

 private:
  void Serve() {
    while (!m_stop) {
      pollfd entry{m_listen, POLLIN, 0};
      if (poll(&entry, 1, 50) <= 0) continue;
      const int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      std::string head;
      while (head.find("\r\n\r\n") == std::string::npos) {
        const std::string byte = ReadExactly(fd, 1);
        if (byte.empty()) break;
        head += byte;
      }
      {
        std::lock_guard<std::mutex> guard(m_lock);
        m_requests.push_back(head);
      }
      const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
      send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
      close(fd);
    }
  }
  uint16_t m_port;
  int m_listen = -1;
  bool m_ok = false;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
  std::mutex m_lock;
  std::vector<std::string> m_requests;
};

// Squid tunnels to port 443 only and asks for credentials after that rule: CONNECT to
// another port is refused without a challenge, so the handshake falls back to the GET
// probe, answers its Basic or NTLM challenge, and squid forwards the probe to the target.
TEST_F(RealProxy, SquidAnswersTheGetProbeWithBasicAndNtlm) {
  AckServer target;
  ASSERT_TRUE(target.ok());
  const std::string passwords = WritableDir("passwords") + "/basic";
  ASSERT_EQ(Shell("printf 'traveller:%s\\n' \"$(openssl passwd -1 'Probe-s3cret')\" > " + passwords), 0);
  chmod(passwords.c_str(), 0644);
  const uint16_t basicPort = FreePort(), ntlmPort = FreePort();
  auto basic = StartSquid(WritableDir("squid-basic"), basicPort,
                          "auth_param basic program /usr/lib/squid/basic_ncsa_auth " + passwords + "\n" +
                              kSquidNoTunnels + kSquidAuthenticatedOnly);
  auto ntlm = StartSquid(WritableDir("squid-ntlm"), ntlmPort, kSquidNtlm + kSquidNoTunnels + kSquidAuthenticatedOnly);

  const struct {
    const char* what;
    uint16_t port;
    const char* user;
    const char* right;
  } cases[] = {
      {"Basic", basicPort, "traveller", "Probe-s3cret"},
      {"NTLM", ntlmPort, "meeting", "Ntlm-s3cret"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t before = target.Requests().size();
    EXPECT_EQ(HttpProxyConnect("127.0.0.1", c.port, c.user, "wrong", "127.0.0.1", target.port(), kRealStepMs), -1);
    EXPECT_EQ(target.Requests().size(), before);  // nothing forwarded without credentials
    const int fd = HttpProxyConnect("127.0.0.1", c.port, c.user, c.right, "127.0.0.1", target.port(), kRealStepMs);
    ASSERT_GE(fd, 0);
    close(fd);
    const auto requests = target.Requests();
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_EQ(requests.back().rfind("GET /httpproxy.ack HTTP/1.1\r\n", 0), 0u) << requests.back();
    EXPECT_NE(requests.back().find("Host: 127.0.0.1:" + std::to_string(target.port()) + "\r\n"), std::string::npos);
    EXPECT_EQ(requests.back().find("Proxy-Authorization"), std::string::npos);  // the proxy's, not forwarded
  }
}

// Tinyproxy refuses CONNECT to ports it is not told of and forwards the GET probe.
TEST_F(RealProxy, TinyproxyForwardsTheGetProbeWhereItRefusesTheTunnel) {
  AckServer target;
  ASSERT_TRUE(target.ok());
  const std::string run = WritableDir("tinyproxy-probe");
  const uint16_t port = FreePort();
  const std::string config = run + "/tinyproxy.conf";
  WriteFile(config, "User nobody\nGroup nogroup\nPort " + std::to_string(port) +
                        "\nListen 127.0.0.1\nTimeout 30\nMaxClients 8\nLogLevel Info\nConnectPort 443\n"
                        "LogFile \"" + run + "/tinyproxy.log\"\n");
  Daemon tinyproxy({"tinyproxy", "-d", "-c", config}, run + "/tinyproxy.out");
  ASSERT_TRUE(tinyproxy.WaitListening(port)) << ReadFile(run + "/tinyproxy.out");

  const int fd = HttpProxyConnect("127.0.0.1", port, "", "", "127.0.0.1", target.port(), kRealStepMs);
  ASSERT_GE(fd, 0) << ReadFile(run + "/tinyproxy.log");
  close(fd);
  const auto requests = target.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].rfind("GET /httpproxy.ack HTTP/1.1\r\n", 0), 0u) << requests[0];
}

}  // namespace
