// The online manager, its PaaS online object and both meeting tunnels over fake access
// connections: one row per behaviour, each on a manager of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "base/NotifyList.h"
#include "clientcommon/onlinemanager/OnlineManagerModule.h"
#include "tests/onlinemanager/OnlineFixture.h"

namespace onlinetest {
namespace {

using Observations = std::vector<std::string>;

std::string Hex(int32_t code) {
  char text[16];
  std::snprintf(text, sizeof(text), "%x", unsigned(code));
  return text;
}

// "<result> <tag of the connection handed out or null>"
std::string AvmpConnection(OnlineRig& rig) {
  IUnknown* connection = reinterpret_cast<IUnknown*>(1);
  const int32_t result = rig.manager->GetJwpConnectionForAVMP(&connection);
  std::string tag = "null";
  for (auto* made : rig.factory.made)
    if (connection == static_cast<sonvix::IJwpConnection*>(made)) tag = made->Tag();
  return Hex(result) + " " + tag;
}

std::string Property(OnlineRig& rig, int32_t key, int32_t size) {
  std::vector<char> buffer(size_t(size) + 1, '#');
  int32_t needed = -1;
  const bool found = rig.Paas()->GetConnectProperty(key, buffer.data(), size, &needed);
  return found ? std::string(buffer.data()) : "false needed=" + std::to_string(needed);
}

const GUID kMeeting = {0x01234567, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};

struct Row {
  const char* name;
  std::function<Observations(OnlineRig&)> act;
  Observations expected;
};

// Signs in (online), sets the strategy and fires a reconnection start on the online
// connection: the combined answer, the login state as Relogin sees it, the notifications.
Observations ReconnectWith(OnlineRig& rig, onlinemanager::IReconnectionStrategy* strategy) {
  rig.Start();
  rig.SignIn();
  rig.Paas()->SetReconnectionStrategy(strategy);
  rig.notes.Clear();
  Observations seen{"answer " + std::to_string(rig.Online().FireReconnectStart())};
  for (const auto& note : rig.notes.Calls()) seen.push_back(note);
  seen.push_back("relogin " + std::to_string(rig.Paas()->Relogin(false)));
  return seen;
}

Strategy g_go(1), g_hold(0), g_stop(2);

const Row kRows[] = {
    {"AvmpConnectionFollowsTheLastTunnelTypeAsked",
     [](OnlineRig& rig) {
       rig.Start();
       onlinemanager::IMeetingTunnel* tunnel = nullptr;
       Observations seen{AvmpConnection(rig)};
       for (int32_t type : {1, 2, 3}) {
         rig.manager->GetMeetingTunnel(type, &tunnel);
         seen.push_back(std::to_string(type) + ": " + AvmpConnection(rig));
       }
       return seen;
     },
     {"80004005 null", "1: 0 JwpConnection#0", "2: 0 JwpConnection#1", "3: 80004005 null"}},
    {"AFailedTunnelRequestStillRecordsItsTypeAndANullOutRecordsNothing",
     [](OnlineRig& rig) {
       rig.factory.refused = {"JwpConnection#0"};
       Observations seen{"initialize " + Hex(rig.Start())};
       onlinemanager::IMeetingTunnel* tunnel = nullptr;
       seen.push_back("type 1: " + std::to_string(rig.manager->GetMeetingTunnel(1, &tunnel)));
       seen.push_back(AvmpConnection(rig));
       seen.push_back("null out: " + std::to_string(rig.manager->GetMeetingTunnel(3, nullptr)));
       seen.push_back(AvmpConnection(rig));
       return seen;
     },
     {"initialize 80004005", "type 1: 1", "0 null", "null out: 1", "0 null"}},
    {"LoginRefusesAMissingUserAndAnHttpAddressWithoutHelper",
     [](OnlineRig& rig) {
       rig.Start();
       auto param = rig.Param("tcp://127.0.0.1:1");
       param.userId = 0;
       Observations seen{"no user " + std::to_string(rig.Paas()->Login(param, false))};
       seen.push_back("upper-case https " + std::to_string(rig.Paas()->Login(rig.Param("HTTPS://ap.example"), false)));
       seen.push_back("log " + std::to_string(rig.log.Count(
                                   "Login online server address is HTTP protocel, but m_http_helper == nullptr.\n")));
       seen.push_back("tcp " + std::to_string(rig.Paas()->Login(rig.Param("tcp://127.0.0.1:1"), true)));
       for (const auto& call : rig.factory.trace.CallsOf("JwpConnection#0.Login")) seen.push_back(call);
       return seen;
     },
     {"no user 0", "upper-case https 0", "log 1", "tcp 1",
      "JwpConnection#0.Login(tcp://127.0.0.1:1,0,app,secret-token-123,device-1,7,1001,pc,{\"tt\":3},1,0)"}},
    {"ReloginActsOnlyWhenOffline",
     [](OnlineRig& rig) {
       rig.factory.script.loginResult = std::nullopt;
       rig.Start();
       Observations seen{"nothing stored " + std::to_string(rig.Paas()->Relogin(false))};
       rig.SignIn();
       seen.push_back("state 1 " + std::to_string(rig.Paas()->Relogin(false)));
       rig.Online().FireLoginResult(0);
       seen.push_back("state 2 " + std::to_string(rig.Paas()->Relogin(false)));
       rig.Online().FireLogoutResult(0);
       seen.push_back("state 0 " + std::to_string(rig.Paas()->Relogin(true)));
       seen.push_back("logins " + std::to_string(rig.factory.trace.CallsOf("JwpConnection#0.Login").size()));
       return seen;
     },
     {"nothing stored 0", "state 1 0", "state 2 1", "state 0 1", "logins 2"}},
    {"StrategyGoOnReconnects",
     [](OnlineRig& rig) { return ReconnectWith(rig, &g_go); },
     {"answer 1", "Paas.OnReadyReconnect(1)", "Paas.OnReconnectStart(1)", "relogin 0"}},
    {"StrategyOffWithholdsTheReconnection",
     [](OnlineRig& rig) { return ReconnectWith(rig, &g_hold); },
     {"answer 0", "Paas.OnReadyReconnect(1)", "relogin 0"}},
    {"StrategyStopGoesOffline",
     [](OnlineRig& rig) { return ReconnectWith(rig, &g_stop); },
     {"answer 2", "Paas.OnReadyReconnect(1)", "Paas.OnReconnectFail(1,50010)", "relogin 1"}},
    {"NoStrategyGoesOffline",
     [](OnlineRig& rig) { return ReconnectWith(rig, nullptr); },
     {"answer 2", "Paas.OnReadyReconnect(1)", "Paas.OnReconnectFail(1,50010)", "relogin 1"}},
    {"LoggedInElsewhereThenForcedOut",
     [](OnlineRig& rig) {
       rig.factory.script.loginResult = std::nullopt;
       rig.Start();
       rig.SignIn();
       rig.Online().FireLoginResult(36, "device-9", "{\"inmeeting\":1}", "{\"tt\":2}");
       rig.Online().FireLogoutResult(36);
       Observations seen = rig.notes.Calls();
       seen.push_back(Property(rig, 0, 512));
       seen.push_back(Property(rig, 1, 512));
       seen.push_back(Property(rig, 2, 512));
       seen.push_back(Property(rig, 2, int32_t(std::strlen("device-9"))));
       seen.push_back(Property(rig, 2, int32_t(std::strlen("device-9")) + 1));
       return seen;
     },
     {"Paas.OnOffline(36)", "Paas.OnOffline(50002)", "false", "{\"inmeeting\":1}", "device-9",
      "false needed=9", "device-9"}},
    {"AReconnectionCutsAPendingJoinShortFirst",
     [](OnlineRig& rig) {
       rig.factory.script.joinResult = std::nullopt;
       rig.Start();
       rig.SignIn();
       rig.Paas()->SetReconnectionStrategy(&g_go);
       Observations seen{"join " + std::to_string(rig.Tunnel(1)->JoinMeeting(&kMeeting))};
       rig.Online().FireReconnectStart();
       for (const auto& note : rig.notes.Calls())
         if (note != "Paas.OnOnline()") seen.push_back(note);
       seen.push_back("gateway not joined answers " + std::to_string(rig.Gateway().FireReconnectStart()));
       return seen;
     },
     {"join 1", "Tunnel.OnJoinMeetingResult(50001)", "Paas.OnReadyReconnect(1)", "Paas.OnReconnectStart(1)",
      "gateway not joined answers 2"}},
    {"AJoinResultBeforeTheJoinCallReturnsLeavesNoJoinPending",
     [](OnlineRig& rig) {
       rig.factory.script.answerBeforeReturn = true;
       rig.Start();
       rig.SignIn();
       rig.Paas()->SetReconnectionStrategy(&g_go);
       onlinemanager::GwJoinParam gateway;
       gateway.userId = 5;
       gateway.serverAddr = "TCP:127.0.0.1:2;";
       Observations seen{"join " + std::to_string(rig.Tunnel(1)->JoinMeeting(&kMeeting)) + " " +
                         std::to_string(rig.Tunnel(2)->JoinMeeting(&gateway))};
       rig.notes.Clear();
       rig.Online().FireReconnectStart();
       seen.push_back("gateway answers " + std::to_string(rig.Gateway().FireReconnectStart()));
       for (const auto& note : rig.notes.Calls()) seen.push_back(note);
       return seen;
     },
     {"join 1 1", "gateway answers 1", "Paas.OnReadyReconnect(1)", "Paas.OnReconnectStart(1)",
      "Paas.OnReadyReconnect(2)", "Paas.OnReconnectStart(2)"}},
    {"GroupUsersAndTheGroupIdOfAGuid",
     [](OnlineRig& rig) {
       rig.Start();
       rig.SignIn();
       rig.Tunnel(1)->JoinMeeting(&kMeeting);
       rig.Online().WaitIdle();
       rig.Online().FireUserJoined("abc");
       rig.Tunnel(2);
       rig.Gateway().FireUserJoined("abc");
       rig.Gateway().FireUserLeft("42");
       Observations seen;
       for (const auto& note : rig.notes.Calls())
         if (note != "Paas.OnOnline()") seen.push_back(note);
       seen.push_back(rig.factory.trace.CallsOf("JwpConnection#0.JoinGroup").at(0));
       seen.push_back("log " + std::to_string(rig.log.Count("GwConnectionImp::OnGroupUserJoined param error.\n")));
       return seen;
     },
     {"Tunnel.OnJoinMeetingResult(0)", "Tunnel.OnMeetingUserJoined(0)", "Tunnel.OnMeetingUserLeaved(42)",
      "JwpConnection#0.JoinGroup(01234567-89ab-cdef-0123-456789abcdef)", "log 1"}},
    {"AUserIdPast32BitsNamesNoUser",
     [](OnlineRig& rig) {
       rig.Start();
       rig.SignIn();
       rig.Tunnel(1)->JoinMeeting(&kMeeting);
       rig.Online().WaitIdle();
       rig.Online().FireUserJoined("4294967297");  // 2^32 + 1
       rig.Online().FireUserLeft("4294967295x");
       rig.Tunnel(2);
       rig.Gateway().FireUserJoined("4294967297");
       rig.Gateway().FireUserLeft("18446744073709551617");
       Observations seen;
       for (const auto& note : rig.notes.Calls())
         if (note != "Paas.OnOnline()" && note != "Tunnel.OnJoinMeetingResult(0)") seen.push_back(note);
       seen.push_back("log " + std::to_string(rig.log.Count("GwConnectionImp::OnGroupUserJoined param error.\n") +
                                              rig.log.Count("GwConnectionImp::OnGroupUserLeaved param error.\n")));
       return seen;
     },
     {"Tunnel.OnMeetingUserJoined(0)", "Tunnel.OnMeetingUserLeaved(-1)", "log 2"}},
};

class OnlineManagerTable : public ::testing::TestWithParam<Row> {};

TEST_P(OnlineManagerTable, Behaves) {
  OnlineRig rig;
  const Observations seen = GetParam().act(rig);
  EXPECT_EQ(seen, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, OnlineManagerTable, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& row) { return std::string(row.param.name); });

// A notify that removes another one from inside its own call.
class Remover final : public onlinemanager::IMeetingTunnelNotify {
 public:
  Remover(onlinemanager::IMeetingTunnel* tunnel, onlinemanager::IMeetingTunnelNotify* victim, int* calls)
      : m_tunnel(tunnel), m_victim(victim), m_calls(calls) {}
  void OnJoinMeetingResult(int32_t) override {}
  void OnLeaveMeetingResult(int32_t) override {}
  void OnMeetingUserJoined(int32_t) override {
    ++*m_calls;
    m_tunnel->RemoveNotify(m_victim);
  }
  void OnMeetingUserLeaved(int32_t) override {}

 private:
  onlinemanager::IMeetingTunnel* m_tunnel;
  onlinemanager::IMeetingTunnelNotify* m_victim;
  int* m_calls;
};

TEST(OnlineManagerTable, NotifyListCallsEachOnceAndNotAfterItsRemoval) {
  OnlineRig rig;
  rig.Start();
  onlinemanager::IMeetingTunnel* tunnel = rig.Tunnel(2);
  tunnel->AddNotify(&rig.tunnelNotify);  // a second time: still one entry
  rig.Gateway().FireUserJoined("5");
  tunnel->RemoveNotify(&rig.tunnelNotify);
  tunnel->AddNotify(&rig.tunnelNotify);  // removed and added again: called again
  rig.Gateway().FireUserJoined("6");
  tunnel->RemoveNotify(&rig.tunnelNotify);
  rig.Gateway().FireUserJoined("7");

  RecordingNotify victim(&rig.notes, "Victim");
  int removerCalls = 0;
  Remover remover(tunnel, &victim, &removerCalls);
  tunnel->AddNotify(&remover);
  tunnel->AddNotify(&victim);
  rig.Gateway().FireUserJoined("8");  // the remover takes the victim out before its turn
  rig.Gateway().FireUserJoined("9");
  EXPECT_EQ(rig.notes.Calls(), (Observations{"Tunnel.OnMeetingUserJoined(5)", "Tunnel.OnMeetingUserJoined(6)"}));
  EXPECT_EQ(removerCalls, 2);
}

// Remove returns only once a call into the notify on another thread has returned, so the
// caller may destroy the notify at once; a notify removing itself in its call goes on.
TEST(OnlineManagerTable, NotifyListRemoveWaitsForACallOnAnotherThread) {
  struct Slow {
    std::atomic<bool> inside{false}, release{false}, done{false};
  };
  WBASELIB::NotifyList<Slow> list;
  Slow slow;
  list.Add(&slow);
  std::thread caller([&] {
    list.Notify([](Slow* s) {
      s->inside = true;
      while (!s->release) std::this_thread::yield();
      s->done = true;
    });
  });
  while (!slow.inside) std::this_thread::yield();
  std::atomic<bool> removed{false};
  bool callEndedFirst = false;
  std::thread remover([&] {
    list.Remove(&slow);
    callEndedFirst = slow.done;
    removed = true;
  });
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
  while (!removed && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  slow.release = true;
  caller.join();
  remover.join();
  EXPECT_TRUE(callEndedFirst);

  WBASELIB::NotifyList<Slow> self;
  self.Add(&slow);
  int calls = 0;
  self.Notify([&](Slow* s) {
    ++calls;
    self.Remove(s);
  });
  self.Notify([&](Slow*) { ++calls; });
  EXPECT_EQ(calls, 1);
}

TEST(OnlineManagerTable, LoginLogsTheTokenMasked) {
  OnlineRig rig;
  rig.Start();
  rig.SignIn();
  EXPECT_EQ(rig.log.Count("Paas login param: server=TCP:127.0.0.1:1;, appid=app, token=***.\n"), 1u);
  EXPECT_EQ(rig.log.CountContaining("secret-token-123"), 0u);
}

TEST(OnlineManagerTable, DestroyReleasesBothConnectionsAndUnbindsEveryListener) {
  OnlineRig rig;
  ASSERT_EQ(rig.Start(), 0);
  EXPECT_EQ(rig.Online().ListenerCount(), 2u);
  EXPECT_EQ(rig.Gateway().ListenerCount(), 1u);
  EXPECT_EQ(rig.manager->Destroy(), 0);
  EXPECT_EQ(rig.manager->Destroy(), 0);
  onlinemanager::IPaasOnline* kept = reinterpret_cast<onlinemanager::IPaasOnline*>(8);
  EXPECT_EQ(rig.manager->GetPaasOnline(&kept), 1);
  EXPECT_EQ(kept, reinterpret_cast<onlinemanager::IPaasOnline*>(8));
  for (auto* connection : rig.factory.made) {
    EXPECT_EQ(connection->ListenerCount(), 0u) << connection->Tag();
    EXPECT_EQ(connection->RefCount(), 1u) << connection->Tag() << ": only the factory's reference is left";
  }
}

TEST(OnlineManagerModule, FillsAComponentTableWithItsClass) {
  EXPECT_EQ(onlinemanager::OnlineManagerFillModuleTable(nullptr), E_POINTER);
  ModuleFunctionTable table{};
  table.size = kFrameworkModuleTableSize;
  EXPECT_EQ(onlinemanager::OnlineManagerFillModuleTable(&table), E_FAIL);
  table.size = kComponentModuleTableSize;
  ASSERT_EQ(onlinemanager::OnlineManagerFillModuleTable(&table), S_OK);
  uint32_t version = 0, second = 0, third = 5;
  table.GetVersion(&version, &second, &third);
  EXPECT_EQ(version, 0x1000001u);
  EXPECT_EQ(second, 1u);
  EXPECT_EQ(third, 0u);
  const ComponentClassEntry* classes = nullptr;
  uint32_t count = 0;
  table.GetClassTable(&classes, &count);
  ASSERT_EQ(count, 1u);
  EXPECT_STREQ(classes[0].name, "OnlineManager");
  EXPECT_TRUE(WBASELIB::IsEqualGuid(*classes[0].clsid, onlinemanager::CLSID_OnlineManager));
  HRESULT hr = S_OK;
  EXPECT_EQ(onlinemanager::OnlineManager::CreateInstance(nullptr, nullptr, &hr), nullptr);
  EXPECT_EQ(hr, E_FAIL);
}

}  // namespace
}  // namespace onlinetest
