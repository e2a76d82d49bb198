// A client session through a SOCKS5 proxy (dante on loopback) in front of the fake
// server: the connector's socket connects through the proxy without its caller waiting
// for the handshake, and once the proxy went away and came back, the reconnector's
// sockets connect through it again.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gantrel/sessionmanager/SessionSecurity.h"
#include "gantrel/wnetwork/iwnetwork.h"
#include "gantrel/wnetwork/wnetdefine.h"
#include "tests/sessionmanager/ClockSteps.h"
#include "tests/sessionmanager/SessionPeers.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeServer.h"
#include "tests/support/TempDir.h"

namespace {

using sessiontest::ClientManager;
using sessiontest::ClientRecorder;
using sessiontest::Framework;
using testsupport::ChildProcess;
using testsupport::FakeServer;
using testsupport::FakeServerAction;

constexpr uint16_t kProxyApp = 47;

bool Accepts(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

// dante without authentication on 127.0.0.1:port, logging to the folder.
std::unique_ptr<ChildProcess> StartDante(const testsupport::TempDir& dir, uint16_t port, const std::string& name) {
  const std::string config = dir / (name + ".conf");
  testsupport::WriteFile(config,
                         "logoutput: " + (dir / (name + ".log")) + "\n"
                         "internal: 127.0.0.1 port = " + std::to_string(port) + "\n"
                         "external: 127.0.0.1\n"
                         "clientmethod: none\n"
                         "socksmethod: none\n"
                         "user.privileged: root\n"
                         "user.unprivileged: nobody\n"
                         "client pass {\n  from: 127.0.0.0/8 to: 0.0.0.0/0\n}\n"
                         "socks pass {\n  from: 127.0.0.0/8 to: 0.0.0.0/0\n  command: connect\n  log: connect\n}\n");
  auto dante = std::make_unique<ChildProcess>(
      std::vector<std::string>{"danted", "-f", config, "-p", dir / (name + ".pid")}, dir / (name + ".out"));
  for (int i = 0; i < 500 && dante->Started(); ++i) {
    if (Accepts(port)) return dante;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return nullptr;
}

// The layer's proxy record for the test's duration; no proxy again afterwards.
class ProxySetting {
 public:
  explicit ProxySetting(uint16_t port) {
    Framework()->QueryInterface(IID_IWNetwork, reinterpret_cast<void**>(&m_network));
    WNET_CONFIG config;
    config.nProxyType = WNET_PROXY_SOCKS5;
    std::strcpy(config.szProxyAddr, "127.0.0.1");
    config.wProxyPort = port;
    if (m_network) m_network->SetConfig(&config);
  }
  ~ProxySetting() {
    if (!m_network) return;
    m_network->SetConfig(nullptr);
    m_network->Release();
  }
  bool ok() const { return m_network != nullptr; }

 private:
  IWNetwork* m_network = nullptr;
};

TEST(SessionProxyTest, AReliableSessionConnectsAndReconnectsThroughASocks5Proxy) {
  if (geteuid() != 0) GTEST_SKIP() << "dante needs root";
  FakeServer server(Framework());
  ASSERT_TRUE(server.AddApplication(kProxyApp, SESSION_SECURITY_AES_ECB));
  const uint16_t serverPort = server.ListenTcp();
  ASSERT_NE(serverPort, 0);
  server.AddRule({{}, {FakeServerAction::Echo()}});
  testsupport::TempDir dir;
  chmod(dir.path().c_str(), 0755);
  const uint16_t proxyPort = sessiontest::FreePort();
  std::unique_ptr<ChildProcess> dante = StartDante(dir, proxyPort, "dante-1");
  ASSERT_TRUE(dante) << testsupport::ReadFile(dir / "dante-1.out");
  ProxySetting proxy(proxyPort);
  ASSERT_TRUE(proxy.ok());

  ClientRecorder client;
  const WBASE_NOTIFY notify = client.Notify();
  const std::string link = "TCP:127.0.0.1:" + std::to_string(serverPort) + ";";
  const uint16_t id = ClientManager()->CreateSession(link.c_str(), SESSION_TYPE_RELIABLE, kProxyApp, &notify);
  ASSERT_NE(id, 0);
  ASSERT_TRUE(client.WaitForCode(id, SESSION_EVENT_CREATED));
  const std::vector<uint8_t> first = {'v', 'i', 'a', ' ', '1'};
  ASSERT_EQ(ClientManager()->SendData(id, first.data(), uint32_t(first.size())), S_OK);
  ASSERT_TRUE(client.WaitForCount(id, SESSION_EVENT_DATA, 1));
  // The proxy carried the session to the server.
  EXPECT_NE(testsupport::ReadFile(dir / "dante-1.log").find("127.0.0.1." + std::to_string(serverPort)),
            std::string::npos);

  // The proxy goes: the session reconnects through it once it is back.
  dante.reset();
  ASSERT_TRUE(client.WaitForCode(id, SESSION_EVENT_RECONNECTING));
  dante = StartDante(dir, proxyPort, "dante-2");
  ASSERT_TRUE(dante) << testsupport::ReadFile(dir / "dante-2.out");
  // Small steps: each attempt's time-out runs on the moved clock, and a loaded machine
  // needs real time to pass the proxy's two connections.
  EXPECT_GE(sessiontest::MoveClockUntil([&] { return client.Has(id, SESSION_EVENT_RECONNECTED); }, 20000, 50), 0);
  const std::vector<uint8_t> second = {'v', 'i', 'a', ' ', '2'};
  ASSERT_EQ(ClientManager()->SendData(id, second.data(), uint32_t(second.size())), S_OK);
  ASSERT_TRUE(client.WaitForCount(id, SESSION_EVENT_DATA, 2));
  EXPECT_NE(testsupport::ReadFile(dir / "dante-2.log").find("127.0.0.1." + std::to_string(serverPort)),
            std::string::npos);
  ClientManager()->CloseSession(id);
}

}  // namespace
