// The session manager as the framework and the monitor agent use it before sessions
// exist: its interfaces, its server list of an address link, its start and stop.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <string>
#include <vector>

#include "gantrel/sessionmanager/SessionManager.h"

bool operator==(const ServerAddrItem& a, const ServerAddrItem& b) {
  return a.ip == b.ip && a.port == b.port && a.addrType == b.addrType;
}

namespace {

uint32_t Ip(const char* text) { return inet_addr(text); }

struct LinkCase {
  const char* link;
  int32_t mask;
  std::vector<ServerAddrItem> expected;
};

class SessionManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { manager->NonDelegatingAddRef(); }
  void TearDown() override { manager->NonDelegatingRelease(); }
  CWSessionManager* manager = new CWSessionManager(nullptr, nullptr);
};

TEST_F(SessionManagerTest, ServerListKeepsTheEntriesTheMaskAllowsInLinkOrder) {
  const LinkCase cases[] = {
      {"TCP:192.0.2.10:8000;UDP:192.0.2.11:8001;", 3, {{Ip("192.0.2.10"), 8000, 1}, {Ip("192.0.2.11"), 8001, 2}}},
      {"TCP:192.0.2.10:8000;UDP:192.0.2.11:8001;", 1, {{Ip("192.0.2.10"), 8000, 1}}},
      {"udp:192.0.2.11:8001;kcp:192.0.2.12:9;http:192.0.2.13:80", 15,
       {{Ip("192.0.2.11"), 8001, 2}, {Ip("192.0.2.12"), 9, 8}, {Ip("192.0.2.13"), 80, 4}}},
      {"TCP:localhost:443", 1, {{Ip("127.0.0.1"), 443, 1}}},
      // Skipped: unknown protocol, no port part, zero or non-numeric port, empty pieces.
      {"FTP:192.0.2.1:21;TCP:192.0.2.1;;TCP:192.0.2.1:0;TCP:192.0.2.1:x;TCP:192.0.2.2:65537", 1,
       {{Ip("192.0.2.2"), 1, 1}}},
      {"", 1, {}},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.link);
    ServerAddrItem* list = nullptr;
    const int32_t count = manager->GetServerPingList(c.link, c.mask, 0, nullptr, &list);
    ASSERT_EQ(count, static_cast<int32_t>(c.expected.size()));
    if (count == 0) {
      EXPECT_EQ(list, nullptr);
      continue;
    }
    EXPECT_EQ(std::vector<ServerAddrItem>(list, list + count), c.expected);
    EXPECT_EQ(manager->FreeServerPingList(list), 0);
  }
}

TEST_F(SessionManagerTest, ServerListRefusesNullArguments) {
  ServerAddrItem* list = nullptr;
  EXPECT_EQ(manager->GetServerPingList(nullptr, 1, 0, nullptr, &list), 0);
  EXPECT_EQ(manager->GetServerPingList("TCP:192.0.2.1:1", 1, 0, nullptr, nullptr), 0);
  EXPECT_EQ(manager->FreeServerPingList(nullptr), 0);
}

TEST_F(SessionManagerTest, AnswersItsTwoInterfacesAndNothingElse) {
  void* out = nullptr;
  EXPECT_EQ(manager->NonDelegatingQueryInterface(IID_ISessionManager, nullptr), E_POINTER);
  ASSERT_EQ(manager->NonDelegatingQueryInterface(IID_ISessionManager, &out), S_OK);
  EXPECT_EQ(out, static_cast<ISessionManager*>(manager));
  manager->NonDelegatingRelease();
  ASSERT_EQ(manager->NonDelegatingQueryInterface(IID_ISessionManager2, &out), S_OK);
  EXPECT_EQ(out, static_cast<ISessionManager2*>(manager));
  manager->NonDelegatingRelease();
  const IID other = {0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  EXPECT_EQ(manager->NonDelegatingQueryInterface(other, &out), E_NOINTERFACE);
}

TEST_F(SessionManagerTest, WithoutSessionsCreatesNothingAndAnswersFailure) {
  WBASE_NOTIFY notify;
  EXPECT_EQ(manager->CreateSession("TCP:192.0.2.1:1", 3, 1, &notify), 0);
  EXPECT_EQ(manager->CreateSession(nullptr, 0, 1, &notify), 0);
  EXPECT_EQ(manager->CreateSession("TCP:192.0.2.1:1", 0, 1, &notify), 0);
  EXPECT_EQ(manager->SendData(1, reinterpret_cast<const uint8_t*>("x"), 1), E_FAIL);
  EXPECT_EQ(manager->GetSessionEvent(1), nullptr);
  EXPECT_EQ(manager->FreeSessionEvent(1, nullptr), S_OK);
  EXPECT_EQ(manager->CloseSession(1), S_OK);
  EXPECT_EQ(manager->GetSessionInfo(1, nullptr), E_POINTER);
  int32_t length = 0;
  EXPECT_EQ(manager->GetSessionOption(1, SESSION_OPTION_TIMEOUT, nullptr, &length), E_INVALIDARG);
  EXPECT_EQ(length, 4);
  EXPECT_EQ(manager->AddTcpListen(0, 1000), 0);
  EXPECT_EQ(manager->RemoveUdpListen(1), E_POINTER);
}

TEST_F(SessionManagerTest, StartNeedsTheFrameworkAndStopIsHarmlessBeforeIt) {
  EXPECT_EQ(manager->Stop(), S_OK);
  EXPECT_EQ(manager->Start(nullptr, 0), E_POINTER);
  EXPECT_FALSE(manager->IsStarted());
  EXPECT_EQ(manager->Stop(), S_OK);
}

}  // namespace
