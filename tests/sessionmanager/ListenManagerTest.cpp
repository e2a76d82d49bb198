// The listen manager's ids, removal results and the address list it publishes.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <string>
#include <vector>

#include "gantrel/framework/iaddrconfig.h"
#include "gantrel/sessionmanager/ListenManager.h"
#include "tests/sessionmanager/SessionFakes.h"

namespace {

// Listen sockets 1, 2, ... on any port but `refusedPort`.
class ListenNetwork : public NullNetwork {
 public:
  virtual ~ListenNetwork() = default;
  uint32_t AddTcpListen(uint32_t, uint16_t port, const WBASE_NOTIFY*) override {
    return port == refusedPort ? 0 : ++last;
  }
  uint32_t CreateUdpSock(uint32_t, uint16_t port, bool, const WBASE_NOTIFY*, uint64_t) override {
    return port == refusedPort ? 0 : 1000 + ++last;
  }
  uint32_t RemoveTcpListen(uint32_t) override { return 0; }
  uint32_t CloseUdpSock(uint32_t) override { return 0; }
  uint16_t refusedPort = 1;
  uint32_t last = 0;
};

// A framework object that answers only the address configuration.
class AddrConfigFramework : public IAddrConfig {
 public:
  explicit AddrConfigFramework(std::string text) : m_text(std::move(text)) {}
  virtual ~AddrConfigFramework() = default;
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (iid != IID_IAddrConfig) return E_NOINTERFACE;
    *out = static_cast<IAddrConfig*>(this);
    return S_OK;
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  HRESULT SetIPList(const char*, uint32_t) override { return E_FAIL; }
  HRESULT GetIPListWithoutPort(char*, uint32_t) override { return E_FAIL; }
  HRESULT SetAddr(const char*, uint32_t, uint32_t) override { return E_FAIL; }
  HRESULT GetIPList(char* buffer, uint32_t capacity) override {
    if (m_text.size() >= capacity) return E_FAIL;
    std::copy(m_text.begin(), m_text.end() + 1, buffer);
    return S_OK;
  }

 private:
  std::string m_text;
};

struct AddrListCase {
  const char* configured;
  std::vector<std::string> physical;
  std::vector<std::pair<uint32_t, uint16_t>> tcp;  // (address, port)
  std::vector<std::pair<uint32_t, uint16_t>> udp;
  bool wantTcp;
  bool wantUdp;
  const char* expected;
};

TEST(SessionListenManager, AddressListNamesEveryListenerOnEveryAddress) {
  const AddrListCase cases[] = {
      {"1.2.3.4", {"192.168.1.10"}, {{0, 5000}}, {{0, 5001}}, true, true,
       "TCP:1.2.3.4:5000;TCP:192.168.1.10:5000;UDP:1.2.3.4:5001;KCP:1.2.3.4:5001;UDP:192.168.1.10:5001;"
       "KCP:192.168.1.10:5001;"},
      {"5.6.7.8:9000", {"192.168.1.10"}, {{inet_addr("10.0.0.2"), 5000}}, {}, true, false,
       "TCP:5.6.7.8:9000;TCP:10.0.0.2:5000;"},
      {"5.6.7.8", {}, {}, {}, true, false, "TCP:5.6.7.8:0;"},
      {"", {}, {{0, 7000}}, {}, true, false, "TCP:127.0.0.1:7000;"},
  };
  for (const AddrListCase& c : cases) {
    SCOPED_TRACE(c.expected);
    ListenNetwork network;
    AddrConfigFramework framework(c.configured);
    CListenManager listens;
    ASSERT_TRUE(listens.Start(&network, &framework));
    listens.SetPhysicalAddressSource([&c](std::vector<std::string>* out) {
      *out = c.physical;
      return true;
    });
    WBASE_NOTIFY notify;
    for (const auto& [ip, port] : c.tcp) ASSERT_NE(listens.AddTcpListen(ip, port, &notify, 0), 0u);
    for (const auto& [ip, port] : c.udp) ASSERT_NE(listens.AddUdpListen(ip, port, &notify, 0), 0u);
    char text[512] = {};
    int32_t length = sizeof(text);
    ASSERT_EQ(listens.GetListenAddrList(text, &length, c.wantTcp, c.wantUdp), S_OK);
    EXPECT_EQ(std::string(text), c.expected);
    EXPECT_EQ(length, int32_t(std::string(c.expected).size()));
  }
}

TEST(SessionListenManager, AShortBufferTakesOnlyWholeEntries) {
  ListenNetwork network;
  AddrConfigFramework framework("5.6.7.8");
  CListenManager listens;
  ASSERT_TRUE(listens.Start(&network, &framework));
  listens.SetPhysicalAddressSource([](std::vector<std::string>* out) {
    out->clear();
    return true;
  });
  char text[8] = {'x'};
  int32_t length = sizeof(text);
  ASSERT_EQ(listens.GetListenAddrList(text, &length, true, false), S_OK);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(text[0], '\0');
  EXPECT_EQ(listens.GetListenAddrList(nullptr, &length, true, false), E_POINTER);
}

TEST(SessionListenManager, IdsCountSuccessfulOpensAndRemovalAnswersByType) {
  ListenNetwork network;
  AddrConfigFramework framework("");
  CListenManager listens;
  ASSERT_TRUE(listens.Start(&network, &framework));
  WBASE_NOTIFY notify;
  EXPECT_EQ(listens.AddTcpListen(0, 5000, &notify, 0), 1u);
  EXPECT_EQ(listens.AddTcpListen(0, network.refusedPort, &notify, 0), 0u) << "a failed open takes no id";
  EXPECT_EQ(listens.AddUdpListen(0, 5001, &notify, 1), 2u);
  uint8_t persistent = 0;
  EXPECT_NE(listens.GetUdpListenSock(2, &persistent), 0u);
  EXPECT_EQ(persistent, 1);
  EXPECT_EQ(listens.RemoveUdpListen(1), E_INVALIDARG) << "id 1 is a TCP listener";
  EXPECT_EQ(listens.RemoveTcpListen(99), S_OK);
  EXPECT_EQ(listens.RemoveTcpListen(1), S_OK);
  EXPECT_EQ(listens.RemoveUdpListen(2), S_OK);
  EXPECT_EQ(listens.GetUdpListenSock(2, nullptr), 0u);
}

TEST(SessionListenManager, APersistentListenerWhoseSocketClosedIsReopenedUnderANewId) {
  ListenNetwork network;
  AddrConfigFramework framework("");
  CListenManager listens;
  ASSERT_TRUE(listens.Start(&network, &framework));
  WBASE_NOTIFY notify;
  const uint32_t persistentId = listens.AddUdpListen(0, 6000, &notify, 1);
  const uint32_t plainId = listens.AddUdpListen(0, 6001, &notify, 0);
  const uint32_t persistentSock = listens.GetUdpListenSock(persistentId, nullptr);
  const uint32_t plainSock = listens.GetUdpListenSock(plainId, nullptr);
  uint8_t persistent = 0;
  EXPECT_TRUE(listens.OnUdpSockClosed(persistentSock, &persistent));
  EXPECT_EQ(persistent, 1);
  EXPECT_TRUE(listens.OnUdpSockClosed(plainSock, &persistent));
  EXPECT_EQ(persistent, 0);
  EXPECT_FALSE(listens.OnUdpSockClosed(12345, &persistent));
  EXPECT_EQ(persistent, 1);
  listens.ReopenListens();
  EXPECT_EQ(listens.GetUdpListenSock(persistentId, nullptr), 0u);
  EXPECT_NE(listens.GetUdpListenSock(3, nullptr), 0u) << "reopened as id 3";
  EXPECT_EQ(listens.GetUdpListenSock(4, nullptr), 0u) << "the plain listener stays closed";
}

}  // namespace
