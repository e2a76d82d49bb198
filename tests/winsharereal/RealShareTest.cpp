// The share holders with the real components, each seen from the server side: the
// application share's host logs in to the relay fixture over the room's VNC server entry,
// and the file share's manager logs in to the file-list fixture with the room's values.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Sonvix/WVncMP/IVncHostMP.h"
#include "Sonvix/WVncMP/VncHostConfig.h"
#include "tests/support/FakeFileListServer.h"
#include "tests/support/VncRelay.h"
#include "tests/winsessions/SessionKit.h"
#include "windows/client/meetingcore/AppShareComponent.h"
#include "windows/client/meetingcore/FileShareComponent.h"
#include "windows/client/meetingcore/LoginParam.h"
#include "windows/client/meetingcore/MeetingConfig.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"
#include "windows/client/standins/ScreenPaint.h"

namespace {

using sessiontest::AppPump;
using sessiontest::Components;

constexpr uint16_t kRelayApp = 64;
constexpr uint16_t kListApp = 14;
constexpr uint32_t kWaitMs = 15000;

meetingcore::ServerParam Loopback(int32_t kind, uint16_t appId, uint16_t port) {
  meetingcore::ServerParam server;
  server.nServerType = kind;
  server.nAppID = appId;
  server.nCheckCode = 4242;
  server.guid.Data1 = 0xC0FFEE00u + uint32_t(kind);
  server.lsAddress.push_back({port, L"127.0.0.1"});
  return server;
}

class Observer final : public meetingcore::IFileShareComponentNotify {
 public:
  void OnLoginResult(uint32_t result) override { results.push_back(result); }
  void OnAddFile(const WFILELISTITEM*) override {}
  void OnDelFile(const GUID&) override {}
  void OnAddDir(const WFILELISTITEM*) override {}
  void OnDelDir(const GUID&) override {}
  void OnRenameRep(const GUID&, const wchar_t*, int32_t) override {}
  void OnMoveFileRep(const GUID&, const GUID&, int32_t) override {}
  std::vector<uint32_t> results;
};

class RealShare : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(container.Init(AppPump(), nullptr));
    meetingcore::MeetingConfig& config = *container.GetMeetingConfig();
    meetingcore::RoomInfo room;
    room.dwRoomUserID = 5001;
    room.dwRoomID = 500;
    room.strRoomNodeID = "room-node";
    config.WriteRoomInfo(room);
    meetingcore::LoginParam login;
    login.user_name = L"alice";
    login.token = L"tok";
    config.WriteLoginParam(login);
  }
  void Servers(const std::vector<meetingcore::ServerParam>& servers) {
    meetingcore::RoomSrvInfo info;
    for (const meetingcore::ServerParam& server : servers) {
      info.mapServer[server.nServerType] = server;
      container.GetMeetingConfig()->WriteServerParam(server.nServerType, server);
    }
    container.GetMeetingConfig()->WriteRoomSrvInfo(info);
    ASSERT_TRUE(container.InitShareComponents(AppPump()));
  }

  meetingcore::MeetingDataContainer container;
};

TEST_F(RealShare, TheHostLogsInToTheRelayOverTheVncServerPath) {
  testsupport::VncRelay relay(Components().GetComponentFactory());
  const uint16_t port = relay.Start(kRelayApp);
  ASSERT_NE(port, 0);
  relay.SetHostLoginReply(0, 1);
  Servers({Loopback(4, kRelayApp, port)});
  standins::ClearScreenPaintCallLog();
  meetingcore::AppShareComponent& share = *container.GetAppShareComponent();
  vnchost::VncHostConfig config;
  IVncHostMP* host = share.StartVncHost(&config, nullptr);
  ASSERT_NE(host, nullptr);
  EXPECT_TRUE(relay.WaitUntil([&] { return relay.HostLoggedIn(); }, kWaitMs)) << "the relay saw no host";
  EXPECT_FALSE(standins::ScreenPaintCallLog().empty()) << "a started host gets its screen paint";
  share.StopVncHost();
  EXPECT_EQ(share.GetVncHost(), nullptr);
  EXPECT_EQ(standins::ScreenPaintCallLog().back(), "ScreenPaint.StopPaint()");
}

TEST_F(RealShare, TheFileManagerLogsInToTheFileListServerWithTheRoomsValues) {
  testsupport::FakeFileListServer list(Components().GetComponentFactory(), kListApp);
  const uint16_t port = list.Listen();
  ASSERT_NE(port, 0);
  Servers({Loopback(5, kListApp, port)});
  meetingcore::FileShareComponent& files = *container.GetFileShareComponent();
  Observer observer;
  files.AddFileShareComponentNotify(&observer);
  testsupport::TempDir data;
  ASSERT_TRUE(files.LoginFileServer(sessiontest::Wide(data.path())));
  ASSERT_TRUE(sessiontest::Pump([&] { return !observer.results.empty(); }, kWaitMs)) << "no login result";
  EXPECT_EQ(observer.results, std::vector<uint32_t>{0});
  const std::vector<testsupport::FileListRequest> logins = list.RequestsWithId(8700);
  ASSERT_EQ(logins.size(), 1u);
  bool sawRoom = false;
  for (const auto& [name, value] : logins.front().values) sawRoom |= value == "room-node";
  EXPECT_TRUE(sawRoom) << logins.front().text;
  files.RemoveFileShareComponentNotify(&observer);
  files.LogoutFileServer();
  EXPECT_TRUE(list.WaitForRequests(8701, 1, kWaitMs)) << "the logout reached the server";
}

}  // namespace
