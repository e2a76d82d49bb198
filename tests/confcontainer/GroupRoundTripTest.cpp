// A trip into a group room and back over real sessions to three fake servers (front,
// room, group room) with the fake component kit: what each server hears, which sessions
// close, and that the main room is as it was when the user comes back, its
// permission indexes included.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "clientcommon/meetingcore/RolePermissionEngine.h"
#include "gantrel/framework/componentfactory.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "gantrel/sessionmanager/SessionTypes.h"
#include "tests/confcontainer/ContainerFixture.h"
#include "tests/support/FakeComponents.h"
#include "tests/support/FakeConfServer.h"
#include "tests/support/SessionEventPump.h"

namespace containertest {

namespace grouptrip {

constexpr uint32_t kLocalUser = 5001;
constexpr uint32_t kRemoteUser = 5002;
constexpr uint32_t kGroupId = 70;
constexpr uint16_t kAppId = 11;
constexpr uint32_t kWaitMs = 10000;

using testsupport::FakeConfServer;

bool SameEntry(const RoomServerEntry& a, const RoomServerEntry& b) {
  return a.wAppID == b.wAppID && a.dwCheckCode == b.dwCheckCode && a.strAddr == b.strAddr && a.guid == b.guid;
}

bool SameServices(const RoomServiceInfo& a, const RoomServiceInfo& b) {
  return a.strVersion == b.strVersion && a.bSupportJWP == b.bSupportJWP && SameEntry(a.avServer, b.avServer) &&
         SameEntry(a.vncServer, b.vncServer) && SameEntry(a.wbDocServer, b.wbDocServer) &&
         SameEntry(a.filesServer, b.filesServer);
}

std::string RoomText(const RoomInfo& room) {
  std::string text = std::to_string(room.dwRoomID) + "|" + room.strRoomName + "|" + room.strRoomNodeID + "|" +
                     room.strRoomSrvNodeID + "|" + room.strToken + "|" + std::to_string(room.dwRoomUserID) + "|" +
                     std::to_string(room.wRoomAppID);
  for (const RoomServiceEntry& entry : room.lsService) text += "|" + entry.strSrvAddr + "=" + entry.strSrvName;
  return text;
}

class GroupRoundTrip : public ContainerFixture {
 protected:
  void TearDown() override {
    for (uint16_t id : {m_groupSession}) {
      if (id) m_container->GetSessionManager()->CloseSession(id);
    }
    m_container->ExitRoom();
    if (m_pump) m_pump->Stop();
    m_servers.clear();
    ContainerFixture::TearDown();
  }

  FakeConfServer& Server(const std::string& name) {
    auto& server = m_servers[name];
    if (!server) {
      server = std::make_unique<FakeConfServer>(m_container->GetComponentFactory());
      EXPECT_TRUE(server->Start(kAppId, SESSION_SECURITY_NONE));
    }
    return *server;
  }

  // A session to the server, once it is up.
  uint16_t Connect(FakeConfServer& server) {
    if (!m_pump) {
      m_pump = std::make_unique<testsupport::SessionEventPump>(
          m_container->GetSessionManager(), [this](uint32_t, SESSION_EVENT2* event) {
            if (event->type != SESSION_EVENT_CREATED) return;
            std::lock_guard<std::mutex> hold(m_mutex);
            m_created.insert(event->sessionid);
          });
    }
    const WBASE_NOTIFY notify = m_pump->Notify();
    const uint16_t id = m_container->GetSessionManager()->CreateSession2(server.AddrLink().c_str(), 0, kAppId, &notify, 0);
    EXPECT_NE(id, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    for (;;) {
      {
        std::lock_guard<std::mutex> hold(m_mutex);
        if (m_created.count(id)) return id;
      }
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the session did not come up";
        return id;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  bool IsOpen(uint16_t id) {
    SESSION_INFO info{};
    return SUCCEEDED(m_container->GetSessionManager()->GetSessionInfo(id, &info));
  }

  // The command ids the server received, once at least `count` came.
  std::vector<int32_t> CommandIds(FakeConfServer& server, size_t count) {
    EXPECT_TRUE(server.WaitForCommands(count, kWaitMs));
    std::vector<int32_t> ids;
    for (const auto& command : server.Commands()) ids.push_back(command.commandId);
    return ids;
  }

  void AddUser(uint32_t id, const char* role) {
    RoomUserInfo user;
    user.dwUserID = id;
    user.strRole = role;
    m_container->m_userMgr.AddUser(user);
  }

  testsupport::FakeComponents kit;
  std::map<std::string, std::unique_ptr<FakeConfServer>> m_servers;
  std::unique_ptr<testsupport::SessionEventPump> m_pump;
  std::mutex m_mutex;
  std::set<uint16_t> m_created;
  uint16_t m_groupSession = 0;
};

TEST_F(GroupRoundTrip, TheMainRoomIsAsItWasAfterAGroupRoom) {
  Start();
  CConfDataContainer& c = *m_container;
  FakeConfServer& front = Server("front");
  FakeConfServer& room = Server("room");
  FakeConfServer& groupServer = Server("group");

  // The main room as the join left it.
  const uint16_t frontSession = Connect(front);
  const uint16_t roomSession = Connect(room);
  c.SetLoginSessionID(frontSession);
  c.SetMainSessionID(roomSession);
  c.SetLocalUserID(kLocalUser);
  c.m_userMgr.SetLocalUserID(kLocalUser);
  AddUser(kLocalUser, "attendee");
  AddUser(kRemoteUser, "host");
  c.m_curRoomInfo.dwRoomID = 500;
  c.m_curRoomInfo.strRoomName = "Main room";
  c.m_curRoomInfo.strRoomNodeID = "room-node";
  c.m_curRoomInfo.strRoomSrvNodeID = "room-srv-node";
  c.m_curRoomInfo.strToken = "room-token";
  c.m_curRoomInfo.dwRoomUserID = kLocalUser;
  c.m_curRoomInfo.wRoomAppID = kAppId;
  c.m_curRoomInfo.lsService = {{room.AddrLink(), "room"}};
  c.m_roomService.strVersion = "1.0";
  c.m_roomService.bSupportJWP = 1;
  c.m_roomService.avServer.strAddr = "TCP:127.0.0.1:3;";
  c.m_roomService.avServer.dwCheckCode = 42;
  c.m_roomService.avServer.guid.Data1 = 0xAB;
  c.m_roomConfig.dwVideoWidth = 1280;
  c.m_roomConfig.dwVideoHeight = 720;
  void* board = nullptr;
  ASSERT_TRUE(SUCCEEDED(
      c.GetComponentFactory()->CreateComponent(CLSID_MultiWhiteBoard, IID_IWMultiWhiteBoard, nullptr, &board)));
  c.m_pWhiteBoard = static_cast<IWMultiWhiteBoard*>(board);

  // The main room learnt a permission outside the fixed table; its role holds it.
  const uint32_t foo = RolePermissionEngine::GetRolePermissionIndex("FooPermission");
  c.UpdateRolePermissionInfo(std::make_shared<RoleList>(RoleList{{"attendee", {"FooPermission", "Chat"}}}),
                             std::make_shared<RolePermissionMap>());
  c.OnUserPermissionNotify(kLocalUser, "Chat", 0);
  RolePermissionEngine* mainEngine = c.GetRolePermissionEngine();
  ASSERT_NE(mainEngine, nullptr);
  const uint32_t chat = RolePermissionEngine::GetRolePermissionIndex("Chat");
  ASSERT_TRUE(mainEngine->CheckUserPermission(foo, 0));
  ASSERT_FALSE(mainEngine->CheckUserPermission(chat, 0));

  GroupRoomInfo group;
  group.dwRoomID = kGroupId;
  group.strTheme = "Breakout";
  group.strRoomSrvNodeID = "grp-node";
  group.strToken = "grp-token";
  group.strSrvAddr = groupServer.AddrLink();
  c.AddGroupRoom(group);

  const std::string roomBefore = RoomText(c.m_curRoomInfo);
  const RoomServiceInfo servicesBefore = c.m_roomService;

  // Into the group room.
  ASSERT_TRUE(c.ReadySwitchGroupRoom(kGroupId));
  EXPECT_EQ(CommandIds(front, 2), (std::vector<int32_t>{30008, 30010}));
  EXPECT_EQ(c.GetLoginSessionID(), 0);
  EXPECT_TRUE(c.IsGroupRoomMode());
  const std::vector<int32_t> roomIds = CommandIds(room, 1);
  ASSERT_EQ(roomIds, std::vector<int32_t>{6509});
  const std::string groupState = room.Commands().front().text;
  EXPECT_NE(groupState.find("<GroupState val=\"2\" />"), std::string::npos) << groupState;
  EXPECT_NE(groupState.find("<UserID val=\"5001\" />"), std::string::npos) << groupState;
  EXPECT_EQ(c.GetMainRoomSessionID(), roomSession);
  EXPECT_EQ(c.GetMainSessionID(), 0);
  EXPECT_EQ(RoomText(c.m_curRoomInfo),
            "70|Breakout|room-node|grp-node|grp-token|5001|11|" + groupServer.AddrLink() + "=");
  EXPECT_NE(c.GetRolePermissionEngine(), mainEngine);
  EXPECT_EQ(c.m_userMgr.GetUserCount(), 0u);
  EXPECT_EQ(c.m_mainUserMgr.GetUserCount(), 2u);
  EXPECT_EQ(kit.Trace().CallsOf("MultiWhiteBoard.Destroy").size(), 1u);
  EXPECT_TRUE(c.SwitchGroupRoom(nullptr));

  // In the group room (as its action does): its session, participants and roles, and
  // a permission name of its own.
  m_groupSession = Connect(groupServer);
  c.SetMainSessionID(m_groupSession);
  c.m_userMgr.SetLocalUserID(kLocalUser);
  AddUser(kLocalUser, "attendee");
  c.UpdateRolePermissionInfo(std::make_shared<RoleList>(RoleList{{"attendee", {"BarPermission"}}}),
                             std::make_shared<RolePermissionMap>());
  const uint32_t bar = RolePermissionEngine::GetRolePermissionIndex("BarPermission");
  EXPECT_NE(bar, foo);
  EXPECT_TRUE(c.GetRolePermissionEngine()->CheckUserPermission(bar, 0));

  // Back in the main room.
  ASSERT_TRUE(c.ReadySwitchMainRoom());
  EXPECT_FALSE(c.IsGroupRoomMode());
  EXPECT_EQ(RoomText(c.m_curRoomInfo), roomBefore);
  EXPECT_TRUE(SameServices(c.m_roomService, servicesBefore));
  EXPECT_EQ(c.m_roomConfig.dwVideoWidth, 1280u);
  EXPECT_EQ(c.m_roomConfig.dwVideoHeight, 720u);
  EXPECT_EQ(c.GetRolePermissionEngine(), mainEngine);
  EXPECT_STREQ(mainEngine->GetPermissionName(foo), "FooPermission");
  EXPECT_FALSE(IsOpen(m_groupSession));
  m_groupSession = 0;
  // The kept session is the room's session again, and the room hears the user is back.
  EXPECT_EQ(c.GetMainSessionID(), roomSession);
  EXPECT_EQ(c.GetMainRoomSessionID(), 0);
  EXPECT_TRUE(IsOpen(roomSession));
  const std::vector<int32_t> back = CommandIds(room, 2);
  ASSERT_EQ(back, (std::vector<int32_t>{6509, 6509}));
  EXPECT_NE(room.Commands().back().text.find("<GroupState val=\"0\" />"), std::string::npos)
      << room.Commands().back().text;
  EXPECT_FALSE(IsOpen(frontSession));
  EXPECT_EQ(c.m_userMgr.GetUserCount(), 0u);
  EXPECT_EQ(kit.Trace().CallsOf("MultiWhiteBoard.Destroy").size(), 2u);
  EXPECT_TRUE(c.SwitchMainRoom(nullptr));

  // The participant table waits for the main room's list; then the checks answer as
  // before the trip, the override included.
  c.m_userMgr.SetLocalUserID(kLocalUser);
  AddUser(kLocalUser, "attendee");
  EXPECT_TRUE(mainEngine->CheckUserPermission(foo, 0));
  EXPECT_FALSE(mainEngine->CheckUserPermission(chat, 0));
  EXPECT_FALSE(mainEngine->CheckUserPermission(bar, 0));
  c.m_pWhiteBoard->Release();
  c.m_pWhiteBoard = nullptr;
}

}  // namespace grouptrip

}  // namespace containertest
