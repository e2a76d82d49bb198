// The meeting data container: binding of its two processors, the share components'
// lifecycle, the storing of a room login result and of the local user, the file list,
// the send family and the dispatcher of typed messages.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstring>
#include <string>

#include "base/WXmlParser.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "gantrel/sessionmanager/isessionmanager.h"
#include "tests/support/FakeConfServer.h"
#include "tests/winappconfig/ConfigFiles.h"
#include "tests/winsessions/SessionKit.h"
#include "windows/client/meetingcore/MeetingConfig.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"
#include "windows/client/meetingcore/MeetingUserManager.h"

namespace sessiontest {
namespace {

using meetingcore::MeetingDataContainer;

constexpr uint16_t kContainerAppId = 12;

void LoadProduct(const std::string& inner) {
  testsupport::TempDir dir;
  const std::string path = dir / "config.data";
  appconfigtest::WriteProductConfig(path, inner);
  ASSERT_TRUE(meetingcore::KQApplication::GetInstance()->Config().LoadProductConfig(Wide(path).c_str()));
}

TEST(MeetingDataContainer, InitBindsTheFrontProcessorOnlyWithoutAParent) {
  MeetingDataContainer top;
  EXPECT_FALSE(top.InitShareComponents(AppPump())) << "before Init";
  EXPECT_EQ(top.GetUserManager(), nullptr);
  ASSERT_TRUE(top.Init(AppPump(), nullptr));
  EXPECT_NE(top.FrontServer().m_handlerId, 0u);
  EXPECT_NE(top.MeetingServer().m_handlerId, 0u);
  EXPECT_NE(top.GetUserManager(), nullptr);
  EXPECT_NE(top.GetCallInfoManager(), nullptr);
  EXPECT_NE(top.GetMeetingConfig(), nullptr);
  EXPECT_NE(top.GetRolePermissionEngine(), nullptr);
  EXPECT_NE(top.GetProductFunctionsEngine(), nullptr);
  EXPECT_NE(top.GetTranslateEngine(), nullptr);
  EXPECT_EQ(top.GetMeetingSessionId(), 0);

  MeetingDataContainer child;
  ASSERT_TRUE(child.Init(AppPump(), &top));
  EXPECT_EQ(child.FrontServer().m_handlerId, 0u) << "a switched meeting keeps its parent's front session";
  EXPECT_NE(child.MeetingServer().m_handlerId, 0u);
  EXPECT_EQ(child.Parent(), &top);
}

TEST(MeetingDataContainer, ShareComponentsAreMadeOnce) {
  MeetingDataContainer container;
  ASSERT_TRUE(container.Init(AppPump(), nullptr));
  ASSERT_TRUE(container.InitShareComponents(AppPump()));
  EXPECT_TRUE(container.ShareComponentsMade());
  // The process has no local AV devices here: the AV share's Init fails and it is absent.
  EXPECT_EQ(container.GetAVShareComponent(), nullptr);
  EXPECT_NE(container.GetAppShareComponent(), nullptr);
  EXPECT_NE(container.GetFileShareComponent(), nullptr);
  EXPECT_NE(container.GetLocalVideoPolling(), nullptr) << "made with the meeting's pump";
  container.ReleaseShareComponents();
  EXPECT_EQ(container.GetAppShareComponent(), nullptr);
  EXPECT_EQ(container.GetFileShareComponent(), nullptr);
  EXPECT_EQ(container.GetLocalVideoPolling(), nullptr);
  EXPECT_TRUE(container.InitShareComponents(AppPump()));
  EXPECT_EQ(container.GetAVShareComponent(), nullptr) << "a second call makes nothing";
  EXPECT_EQ(container.GetAppShareComponent(), nullptr);
  EXPECT_EQ(container.GetLocalVideoPolling(), nullptr);

  MeetingDataContainer withoutPump;
  ASSERT_TRUE(withoutPump.Init(AppPump(), nullptr));
  ASSERT_TRUE(withoutPump.InitShareComponents(nullptr));
  EXPECT_EQ(withoutPump.GetLocalVideoPolling(), nullptr) << "deleted again without a pump";
}

TEST(MeetingDataContainer, ApplyRoomInfoCompletesTheVideoSize) {
  struct Case {
    int vertical, width, height, wantWidth, wantHeight;
  };
  const Case cases[] = {
      {1, 1280, 720, 720, 1280}, {0, 1280, 720, 1280, 720}, {1, 0, 0, 480, 640}, {0, 0, 0, 640, 480},
      {1, 720, 1280, 720, 1280},
  };
  for (const Case& c : cases) {
    LoadProduct("<CameraVerticalMode>" + std::to_string(c.vertical) + "</CameraVerticalMode>");
    MeetingDataContainer container;
    ASSERT_TRUE(container.Init(AppPump(), nullptr));
    meetingcore::RoomSrvInfo server;
    server.mapServer[3].nAppID = 33;
    meetingcore::RoomInfo room;
    room.strRoomName = L"Room";
    room.bLock = 1;
    room.dwRoomID = 999;  // allocation fields are the front server's, not the reply's
    meetingcore::RoomConfig config;
    config.nVideoWidth = c.width;
    config.nVideoHeight = c.height;
    container.ApplyRoomInfo(server, room, config, meetingcore::RoomDefaultAVConfig{});
    meetingcore::MeetingConfig* stored = container.GetMeetingConfig();
    ASSERT_NE(stored->ReadRoomConfig(), nullptr);
    EXPECT_EQ(stored->ReadRoomConfig()->nVideoWidth, c.wantWidth) << c.vertical << " " << c.width;
    EXPECT_EQ(stored->ReadRoomConfig()->nVideoHeight, c.wantHeight) << c.vertical << " " << c.width;
    const meetingcore::ProductInfo* product = meetingcore::KQApplication::GetInstance()->Config().GetProductInfoRef();
    EXPECT_EQ(product->roomConfig.nVideoWidth, c.wantWidth);
    EXPECT_EQ(stored->ReadRoomInfo()->strRoomName, L"Room");
    EXPECT_EQ(stored->ReadRoomInfo()->bLock, 1);
    EXPECT_EQ(stored->ReadRoomInfo()->dwRoomID, 0u);
    ASSERT_NE(stored->ReadServerParam(3), nullptr);
    EXPECT_EQ(stored->ReadServerParam(3)->nAppID, 33);
  }
  LoadProduct("");
}

TEST(MeetingDataContainer, ApplyLocalUserResetsRuntimeFieldsAndKeepsTheProfile) {
  MeetingDataContainer container;
  ASSERT_TRUE(container.Init(AppPump(), nullptr));
  meetingcore::RoomInfo room;
  room.dwRoomUserID = 4711;
  container.GetMeetingConfig()->WriteRoomInfo(room);
  meetingcore::LoginParam login;
  login.account_type = 1;
  login.user_name = L"alice";
  container.GetMeetingConfig()->WriteLoginParam(login);

  meetingcore::RoomUserInfo user;
  user.dwUserID = 1;
  user.strName = L"server name";
  user.strRole = L"host";
  user.nTerminalType = 7;
  user.bUserState = 3;
  user.bDataState = 2;
  user.bAudioOutMute = 1;
  user.bGroupState = 1;
  user.privateTalk = {2, 5, 6};
  user.mediaShare = {2, 1, 3, 4};
  user.vnc = {2, 9};
  user.audioChannel.bID = 1;
  user.audioChannel.bState = 2;
  user.audioChannel.bHasAudio = 1;
  user.audioChannel.dwCapDevIndex = 8;
  user.audioChannel.dwOperation = 3;
  user.nDefVideoDevID = 5;
  container.ApplyLocalUser(user, {}, {{L"p1", meetingcore::kPermissionGrant}});

  const meetingcore::RoomUserInfo* local = container.GetUserManager()->GetLocalUser();
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(local->dwUserID, 4711u);
  EXPECT_EQ(local->bUserType, 1);
  EXPECT_EQ(local->strName, L"alice");
  EXPECT_EQ(local->strRole, L"host") << "profile kept";
  EXPECT_EQ(local->nTerminalType, 7) << "profile kept";
  EXPECT_EQ(local->bUserState, 0);
  EXPECT_EQ(local->bDataState, 0);
  EXPECT_EQ(local->bAudioOutMute, 0);
  EXPECT_EQ(local->bGroupState, 0);
  EXPECT_EQ(local->privateTalk.bState, 0);
  EXPECT_EQ(local->privateTalk.dwOptUserID, 0u);
  EXPECT_EQ(local->privateTalk.dwDstUserID, 0u);
  EXPECT_EQ(local->mediaShare.bState, 0);
  EXPECT_EQ(local->mediaShare.bAudioShareID, 0);
  EXPECT_EQ(local->mediaShare.bVideoShareID, 0);
  EXPECT_EQ(local->vnc.bState, 0);
  EXPECT_EQ(local->vnc.bAudioID, 0);
  EXPECT_EQ(local->audioChannel.bID, 0);
  EXPECT_EQ(local->audioChannel.bState, 0);
  EXPECT_EQ(local->audioChannel.bHasAudio, 0);
  EXPECT_EQ(local->audioChannel.dwCapDevIndex, 0u);
  EXPECT_EQ(local->audioChannel.dwOperation, 1u);
  EXPECT_EQ(local->nDefVideoDevID, 0);
}

TEST(MeetingDataContainer, AddFileKeepsOneCopyPerGuidAndTracksTheLastDocument) {
  MeetingDataContainer container;
  WFILELISTITEM first;
  first.guidFile.Data1 = 1;
  first.wFileType = 1;
  std::wcscpy(first.szFileName, L"first");
  WFILELISTITEM again = first;
  std::wcscpy(again.szFileName, L"again");
  container.AddFile(first);
  container.AddFile(again);
  ASSERT_EQ(container.FileList().size(), 1u);
  EXPECT_EQ(std::wstring(container.FileList().front().szFileName), L"first");
  const GUID zero{};
  EXPECT_EQ(std::memcmp(&container.LastDocumentId(), &zero, sizeof(GUID)), 0);

  WFILELISTITEM document = first;
  document.wFileType = 4;
  container.AddFile(document);
  EXPECT_EQ(container.FileList().size(), 1u);
  EXPECT_EQ(container.LastDocumentId().Data1, 1u) << "a listed type-4 record still sets the last document";
  WFILELISTITEM other;
  other.guidFile.Data1 = 2;
  container.AddFile(other);
  EXPECT_EQ(container.FileList().size(), 2u);
  EXPECT_EQ(container.LastDocumentId().Data1, 1u);
}

TEST(MeetingDataContainer, DispatcherAnswersOnlyForItsOwnType) {
  using Login = meetingcore::SessionMsgMultiData<int, meetingcore::RoomInfo>;
  using Change = meetingcore::SessionMsgMultiData<std::wstring, std::wstring, int>;
  int called = 0;
  auto handler = [&called](int&, meetingcore::RoomInfo&) { ++called; };
  EXPECT_FALSE((meetingcore::DispatchSessionMsg<int, meetingcore::RoomInfo>(nullptr, handler)));
  EXPECT_FALSE((meetingcore::DispatchSessionMsg<int, meetingcore::RoomInfo>(std::make_shared<Change>(), handler)));
  EXPECT_EQ(called, 0);
  EXPECT_TRUE((meetingcore::DispatchSessionMsg<int, meetingcore::RoomInfo>(std::make_shared<Login>(), handler)));
  EXPECT_EQ(called, 1);
}

TEST(MeetingDataContainerSessions, SendsOnTheMeetingSessionOnly) {
  testsupport::FakeConfServer server{Framework()};
  ASSERT_TRUE(server.Start(kContainerAppId, SESSION_SECURITY_NONE));
  MeetingDataContainer container;
  ASSERT_TRUE(container.Init(AppPump(), nullptr));
  int calls = 0;
  auto writer = [&calls](TiXmlElement* cmd) {
    ++calls;
    return WXmlParser_SetCommand(cmd, 6505) != 0;
  };
  EXPECT_FALSE(container.SendProtocolMsg(writer));
  EXPECT_EQ(calls, 0);
  CallbackLog log;
  const uint16_t id = container.MeetingServer().Create2(server.AddrLink(), kContainerAppId, log.Callback());
  ASSERT_NE(id, 0);
  EXPECT_EQ(container.GetMeetingSessionId(), id);
  ASSERT_TRUE(Pump([&] { return log.Count(SESSION_EVENT_CREATED) == 1; }));
  EXPECT_TRUE(container.SendProtocolMsg(writer));
  ASSERT_TRUE(server.WaitForCommands(1, 5000));
  EXPECT_EQ(server.Commands()[0].commandId, 6505);
  container.MeetingServer().Closed();
  EXPECT_EQ(container.GetMeetingSessionId(), 0);
}

}  // namespace
}  // namespace sessiontest
