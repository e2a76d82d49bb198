// Chat, file offers and user-to-user messages between the conference core (macOS side:
// CConfMsgProcessor writing, ConfMsgParser reading) and the Windows meeting core in one
// room of the fake server: what one side writes, the room relays, the other side reads.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/CConfMsgProcessor.h"
#include "clientcommon/meetingcore/ConfMsgParser.h"
#include "clientcommon/meetingcore/ConfRecords.h"
#include "tests/support/FakeRoomSessions.h"
#include "tests/winsessions/ProtocolKit.h"
#include "tests/winsessions/SessionKit.h"
#include "windows/client/meetingcore/ChatCallProtocol.h"
#include "windows/client/meetingcore/MeetingServerProtocol.h"
#include "windows/client/meetingcore/SessionEventProcess.h"
#include "windows/client/meetingcore/UserMsgProtocol.h"

namespace sessiontest {
namespace usermsgroom {
namespace {

namespace Proto = meetingcore::MeetingServerProtocol;

constexpr uint16_t kRoomApp = 23;
constexpr uint32_t kRoom = 813;
constexpr uint32_t kCoreUser = 7;
constexpr uint32_t kWindowsUser = 8;
constexpr GUID kFile = {0x0A1B2C3D, 0x4E5F, 0x6071, {0x82, 0x93, 0xA4, 0xB5, 0xC6, 0xD7, 0xE8, 0xF9}};

std::string D(uint32_t v) { return std::to_string(v); }

// The core's callbacks, as text, on the fake room's pump thread.
struct CoreRecorder final : IConfEventCallback {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> calls;
  ::ChatMsgInfo chat;
  ::ChatFontInfo font;
  bool hasFont = false;

  void Add(const std::string& call) {
    std::lock_guard<std::mutex> hold(mutex);
    calls.push_back(call);
    changed.notify_all();
  }
  bool WaitFor(const std::string& call) {
    std::unique_lock<std::mutex> hold(mutex);
    return changed.wait_for(hold, std::chrono::seconds(10),
                            [&] { return std::find(calls.begin(), calls.end(), call) != calls.end(); });
  }
  std::string All() {
    std::lock_guard<std::mutex> hold(mutex);
    std::string out;
    for (const std::string& call : calls) out += call + "\n";
    return out;
  }
  void OnUserEnter(const std::vector<::RoomUserInfo>& users) override {
    std::string ids;
    for (const ::RoomUserInfo& user : users) ids += (ids.empty() ? "" : ",") + D(user.dwUserID);
    Add("OnUserEnter(" + ids + ")");
  }
  void OnChatMsg(const ::ChatMsgInfo& c, const ::ChatFontInfo* f) override {
    {
      std::lock_guard<std::mutex> hold(mutex);
      chat = c;
      hasFont = f != nullptr;
      if (f) font = *f;
    }
    Add("OnChatMsg(" + D(c.dwSrcUserID) + ")");
  }
  void OnSendFile(uint32_t src, const GUID& guid, const char* name, uint32_t size, uint32_t check, uint16_t app,
                  const char* link) override {
    Add("OnSendFile(" + D(src) + "," + (std::memcmp(&guid, &kFile, sizeof guid) == 0 ? "guid" : "other") + "," +
        name + "," + D(size) + "," + D(check) + "," + D(app) + "," + link + ")");
  }
  void OnVNCControlState(uint32_t s, uint32_t d, uint8_t state) override {
    Add("OnVNCControlState(" + D(s) + "," + D(d) + "," + D(state) + ")");
  }
  void OnControlCamera(uint32_t s, uint32_t d, uint8_t c, uint8_t id) override {
    Add("OnControlCamera(" + D(s) + "," + D(d) + "," + D(c) + "," + D(id) + ")");
  }
  void OnRecvFileState(uint32_t s, uint32_t d, const GUID& guid, uint8_t state) override {
    Add("OnRecvFileState(" + D(s) + "," + D(d) + "," +
        (std::memcmp(&guid, &kFile, sizeof guid) == 0 ? "guid" : "other") + "," + D(state) + ")");
  }
  void OnUserCmd6749(uint32_t s) override { Add("OnUserCmd6749(" + D(s) + ")"); }
};

std::string RoomUser(uint32_t id, const char* name) {
  return "<User><UserID val=\"" + D(id) + "\" /><Right val=\"3\" /><UserLevel val=\"0\" /><Name val=\"" + name +
         "\" /><DisplayName val=\"" + name + "\" /><Role val=\"host\" /><DataState val=\"0\" /><VNCState val=\"0\" />"
         "<TerminalType val=\"3\" /></User>";
}

class UserMsgRoomInterop : public ::testing::Test {
 protected:
  void SetUp() override {
    room = std::make_unique<testsupport::FakeRoomSessions>(Framework(), Components().GetSessionManager(), 10000);
    ASSERT_TRUE(room->Start(kRoomApp));
    room->Server().SetRoomUser(kCoreUser, RoomUser(kCoreUser, "mac"));
    room->Server().SetRoomUser(kWindowsUser, RoomUser(kWindowsUser, "win"));
    coreSession = room->Open(&core);
    ASSERT_NE(coreSession, 0);
    ASSERT_TRUE(writer.Init(Components().GetSessionManager()));
    writer.SetSessionID(coreSession);
    writer.WriteLoginReq(1, 1, "srv", kRoom, kCoreUser, 0, "mac", 1, "", 0, "", {0, 0}, 0, "");
    ASSERT_TRUE(core.WaitFor("OnUserEnter()")) << core.All();

    ASSERT_TRUE(windows.Init(AppPump()));
    windowsSession = windows.Create2(room->Server().AddrLink(), kRoomApp, windowsLog.Callback());
    ASSERT_NE(windowsSession, 0);
    ASSERT_TRUE(Pump([&] { return windowsLog.Count(SESSION_EVENT_CREATED) == 1; }));
    meetingcore::LoginParam login;
    login.user_name = L"win";
    meetingcore::RoomInfo info;
    info.dwRoomID = kRoom;
    info.dwRoomUserID = kWindowsUser;
    info.strRoomSrvNodeID = "srv";
    ASSERT_TRUE(windows.SendProtocolMsg(&Proto::WriteLoginReq, windowsSession, login, info, int32_t(936)));
    ASSERT_TRUE(core.WaitFor("OnUserEnter(8)")) << core.All();
  }
  void TearDown() override {
    writer.Uninit();
    windows.Closed();
    if (room) room->CloseAll();
    room.reset();
    platform::ProcessMainLoop().RunUntilIdle();
  }

  template <class Message>
  std::shared_ptr<Message> WindowsRead(uint32_t command, const std::function<bool(const Message&)>& match) {
    std::shared_ptr<Message> found;
    Pump([&] {
      for (const Seen& seen : windowsLog.seen)
        if (seen.event == SESSION_EVENT_DATA && seen.command == command)
          if (auto message = std::dynamic_pointer_cast<Message>(seen.message); message && match(*message)) {
            found = message;
            return true;
          }
      return false;
    });
    return found;
  }
  // The first 6700 with this sub-message id the Windows side read.
  std::shared_ptr<meetingcore::UserMsg> WindowsUserMsg(uint32_t subId) {
    return WindowsRead<meetingcore::UserMsg>(
        6700, [subId](const meetingcore::UserMsg& m) { return std::get<0>(m.data) == subId; });
  }

  KnownProduct product;
  std::unique_ptr<testsupport::FakeRoomSessions> room;
  CoreRecorder core;
  CConfMsgProcessor writer;
  meetingcore::ServerMsgProcessor windows{new meetingcore::MeetingServerEventProcess};
  CallbackLog windowsLog;
  uint16_t coreSession = 0, windowsSession = 0;
};

TEST_F(UserMsgRoomInterop, ChatBothWaysKeepsTextColourAndFont) {
  meetingcore::ChatMsgInfo sent;
  sent.dwSrcUserID = kWindowsUser;
  sent.dwDstUserID = 0;
  sent.dwColor = 0x3366FF;
  sent.strText = L"\u4f1a\u8bae\u5f00\u59cb\u4e86 \U0001F600";
  sent.dwHasFont = 1;
  sent.font.SetFaceName(L"\u5b8b\u4f53");
  sent.font.lfHeight = -16;
  sent.font.lfWeight = 700;
  sent.font.lfUnderline = 1;
  sent.font.lfCharSet = 134;
  ASSERT_TRUE(windows.SendProtocolMsg(&Proto::WriteChatMsg, sent));
  ASSERT_TRUE(core.WaitFor("OnChatMsg(8)")) << core.All();
  {
    std::lock_guard<std::mutex> hold(core.mutex);
    EXPECT_EQ(core.chat.strText, "\xe4\xbc\x9a\xe8\xae\xae\xe5\xbc\x80\xe5\xa7\x8b\xe4\xba\x86 \xf0\x9f\x98\x80");
    EXPECT_EQ(core.chat.dwColor, 0x3366FFu);
    ASSERT_TRUE(core.hasFont);
    EXPECT_STREQ(core.font.lfFaceName, "\xe5\xae\x8b\xe4\xbd\x93");
    EXPECT_EQ(core.font.lfHeight, -16);
    EXPECT_EQ(core.font.lfWeight, 700);
    EXPECT_EQ(core.font.lfUnderline, 1);
    EXPECT_EQ(core.font.lfCharSet, 134);
  }

  ::ChatMsgInfo chat;
  chat.dwSrcUserID = kCoreUser;
  chat.dwDstUserID = 0;
  chat.dwColor = 0xFF0000;
  chat.strText = "\xe4\xbd\xa0\xe5\xa5\xbd, \xe4\xb8\x96\xe7\x95\x8c";  // 你好, 世界
  ::ChatFontInfo font;
  std::strcpy(font.lfFaceName, "\xe9\xbb\x91\xe4\xbd\x93");  // 黑体
  font.lfHeight = -20;
  font.lfWeight = 400;
  font.lfItalic = 1;
  font.lfCharSet = 134;
  ASSERT_TRUE(writer.WriteChatMsg(chat, &font));
  auto read = WindowsRead<meetingcore::ChatMsg>(
      6612, [](const meetingcore::ChatMsg& m) { return m.data.dwSrcUserID == kCoreUser; });
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->data.strText, L"\u4f60\u597d, \u4e16\u754c");
  EXPECT_EQ(read->data.dwColor, 0xFF0000u);
  ASSERT_EQ(read->data.dwHasFont, 1u);
  EXPECT_EQ(read->data.font.FaceName(), L"\u9ed1\u4f53");
  EXPECT_EQ(read->data.font.lfHeight, -20);
  EXPECT_EQ(read->data.font.lfWeight, 400);
  EXPECT_EQ(read->data.font.lfItalic, 1);
  EXPECT_EQ(read->data.font.lfCharSet, 134);
}

TEST_F(UserMsgRoomInterop, FileOffersBothWays) {
  meetingcore::ServerParam server;
  server.nAppID = 61;
  server.nCheckCode = 999;
  server.strLink = L"tcp:files.example:1089;";
  ASSERT_TRUE(windows.SendProtocolMsg(&Proto::WriteSendFile, std::list<uint32_t>{kCoreUser}, kFile,
                                      std::wstring(L"\u62a5\u544a.pdf"), uint32_t(4096), server));
  EXPECT_TRUE(core.WaitFor("OnSendFile(8,guid,\xe6\x8a\xa5\xe5\x91\x8a.pdf,4096,999,61,tcp:files.example:1089;)"))
      << core.All();

  writer.WriteSendFile({kWindowsUser}, kFile, "\xe6\x8a\xa5\xe5\x91\x8a.txt", 512, 77, 62, "tcp:other.example:1090;");
  auto offer = WindowsRead<meetingcore::SendFileMsg>(
      6616, [](const meetingcore::SendFileMsg& m) { return std::get<0>(m.data) == kCoreUser; });
  ASSERT_NE(offer, nullptr);
  const auto& [src, guid, name, size, link] = offer->data;
  EXPECT_EQ(std::memcmp(&guid, &kFile, sizeof guid), 0);
  EXPECT_EQ(name, L"\u62a5\u544a.txt");
  EXPECT_EQ(size, 512u);
  EXPECT_EQ(link.nCheckCode, 77);
  EXPECT_EQ(link.nAppID, 62);
  EXPECT_EQ(link.strLink, L"tcp:other.example:1090;");
}

TEST_F(UserMsgRoomInterop, UserToUserMessagesBothWays) {
  // Windows to the core: the room relays each to its one receiver.
  ASSERT_TRUE(windows.SendProtocolMsg(&Proto::WriteVNCControlState, kWindowsUser, kCoreUser, uint8_t(2)));
  EXPECT_TRUE(core.WaitFor("OnVNCControlState(8,7,2)")) << core.All();
  ASSERT_TRUE(windows.SendProtocolMsg(&Proto::WriteControlCamera, kWindowsUser, kCoreUser, uint8_t(12), uint8_t(1)));
  EXPECT_TRUE(core.WaitFor("OnControlCamera(8,7,12,1)")) << core.All();
  ASSERT_TRUE(windows.SendProtocolMsg(&Proto::WriteRecvFileState, kWindowsUser, kCoreUser, kFile, uint8_t(3)));
  EXPECT_TRUE(core.WaitFor("OnRecvFileState(8,7,guid,3)")) << core.All();
  ASSERT_TRUE(windows.SendProtocolMsg(&Proto::WriteUserCmd6749, kWindowsUser, kCoreUser));
  EXPECT_TRUE(core.WaitFor("OnUserCmd6749(8)")) << core.All();

  // The core to Windows: sender and receiver as the room stamps them, the inner message intact.
  writer.WriteVNCControlState(kCoreUser, kWindowsUser, 1);
  auto vnc = WindowsUserMsg(6701);
  ASSERT_NE(vnc, nullptr);
  EXPECT_EQ(std::get<1>(vnc->data), kCoreUser);
  EXPECT_EQ(std::get<2>(vnc->data), kWindowsUser);
  auto state = std::dynamic_pointer_cast<meetingcore::VNCControlStateMsg>(std::get<3>(vnc->data));
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->data, 1);

  writer.WriteControlCamera(kCoreUser, kWindowsUser, 5, 2);
  auto camera = WindowsUserMsg(6702);
  ASSERT_NE(camera, nullptr);
  auto move = std::dynamic_pointer_cast<meetingcore::ControlCameraMsg>(std::get<3>(camera->data));
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(std::get<0>(move->data), 5u);
  EXPECT_EQ(std::get<1>(move->data), 2);

  writer.WriteRecvFileState(kCoreUser, kWindowsUser, kFile, 4);
  auto file = WindowsUserMsg(6706);
  ASSERT_NE(file, nullptr);
  auto recv = std::dynamic_pointer_cast<meetingcore::RecvFileStateMsg>(std::get<3>(file->data));
  ASSERT_NE(recv, nullptr);
  EXPECT_EQ(std::memcmp(&std::get<0>(recv->data), &kFile, sizeof kFile), 0);
  EXPECT_EQ(std::get<1>(recv->data), 4);

  writer.WriteUserCmd6748(kCoreUser);
  auto query = WindowsUserMsg(6748);
  ASSERT_NE(query, nullptr);
  EXPECT_EQ(std::get<1>(query->data), kCoreUser);
  EXPECT_EQ(std::get<3>(query->data), nullptr) << "no reader: id, sender and receiver only";
}

}  // namespace
}  // namespace usermsgroom
}  // namespace sessiontest
