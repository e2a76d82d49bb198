// The session manager as the framework and the monitor agent use it before sessions
// exist: its interfaces, its server list of an address link, its start and stop.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <string>
#include <vector>

#include "gantrel/sessionmanager/SessionManager.h"

namespace {

// Each test gets its own manager, which none of them brings to a started state. Its lifetime hangs
// on the reference taken in SetUp and dropped in TearDown, so a test must give back any reference
// it gains.
class SessionManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { manager->NonDelegatingAddRef(); }
  void TearDown() override { manager->NonDelegatingRelease(); }
  CWSessionManager* manager = new CWSessionManager(nullptr, nullptr);
};

// The list is ordered by the server selector, which runs only while the manager does
// (its ordering is tested with the selector and in SessionSelectionTest).
TEST_F(SessionManagerTest, ServerListNeedsAStartedManager) {
  // Starts as null, so the last check shows that no list was handed out.
  ServerAddrItem* list = nullptr;
  EXPECT_EQ(manager->GetServerPingList("TCP:192.0.2.10:8000;UDP:192.0.2.11:8001;", 3, 0, nullptr, &list), 0);
  EXPECT_EQ(list, nullptr);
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
  // An object with several base classes can have a different address for each, so the untyped
  // result is compared with the pointer cast to the interface asked for.
  EXPECT_EQ(out, static_cast<ISessionManager*>(manager));
  // Gives back the reference that the successful query added.
  manager->NonDelegatingRelease();
  ASSERT_EQ(manager->NonDelegatingQueryInterface(IID_ISessionManager2, &out), S_OK);
  EXPECT_EQ(out, static_cast<ISessionManager2*>(manager));
  manager->NonDelegatingRelease();
  const IID other = {0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  EXPECT_EQ(manager->NonDelegatingQueryInterface(other, &out), E_NOINTERFACE);
}

// Sending to an unknown session fails, while closing it or freeing its event counts as done and
// returns S_OK.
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
  // A null value buffer is refused, yet length still goes from 0 to 4, the size of the uint32_t
  // that holds this option.
  EXPECT_EQ(manager->GetSessionOption(1, SESSION_OPTION_TIMEOUT, nullptr, &length), E_INVALIDARG);
  EXPECT_EQ(length, 4);
  EXPECT_EQ(manager->AddTcpListen(0, 1000), 0);
  EXPECT_EQ(manager->RemoveUdpListen(1), E_POINTER);
}

// Stop is called both before any start and after a refused one; the refused Start must leave the
// manager not started.
TEST_F(SessionManagerTest, StartNeedsTheFrameworkAndStopIsHarmlessBeforeIt) {
  EXPECT_EQ(manager->Stop(), S_OK);
  EXPECT_EQ(manager->Start(nullptr, 0), E_POINTER);
  EXPECT_FALSE(manager->IsStarted());
  EXPECT_EQ(manager->Stop(), S_OK);
}

}  // namespace
