// The Windows client's front and room login commands beside the conference core's
// (CConfMsgProcessor) against one fake server playing join.script, written for the
// conference core: the script answers the Windows writers, its replies parse in the
// Windows readers, and the element sets both writers produce differ only where named.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <map>
#include <set>
#include <string>

#include "base/WXmlParser.h"
#include "clientcommon/meetingcore/CConfMsgProcessor.h"
#include "clientcommon/meetingcore/ConfRecords.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "gantrel/sessionmanager/isessionmanager.h"
#include "tests/support/FakeConfServer.h"
#include "tests/winsessions/ProtocolKit.h"
#include "tests/winsessions/SessionKit.h"
#include "windows/client/meetingcore/FrontServerProtocol.h"
#include "windows/client/meetingcore/MeetingServerProtocol.h"
#include "windows/client/meetingcore/SessionEventProcess.h"

namespace sessiontest {
namespace {

using testsupport::FakeConfServer;

// Two clients' writers send to one fake server, and the tests look at both ends of that traffic:
// the reply messages that reach the session callbacks, and the command texts the server records in
// order of arrival. The fixture opens a front and a room session through the Windows processors;
// the core opens none and writes on whichever session SetSessionID last gave it. Values and
// Differences reduce two command texts to named values, so element order does not count. The
// comparison test picks commands by arrival index, so it waits for each one before sending the
// next.
constexpr uint16_t kJoinFrontApp = 20;
constexpr uint16_t kJoinRoomApp = 11;

// Every value of a command by its path ("Capability/Mode"), the version as "@ver".
std::map<std::string, std::string> Values(const std::string& text) {
  TiXmlElement cmd("cmd");
  std::map<std::string, std::string> out;
  // Text the loader refuses gives an empty map, so against a good command each value of the other
  // side is named as missing.
  if (!WXmlParser_LoadCommand(&cmd, text.c_str(), int(text.size()))) return out;
  if (const char* ver = cmd.Attribute("ver")) out["@ver"] = ver;
  for (TiXmlElement* child = cmd.FirstChildElement(); child; child = child->NextSiblingElement()) {
    // A child with a val of its own is recorded as it is and its inner elements are not read.
    // Without val its children are recorded one level down: <Capability><Mode
    // val="5"/></Capability> gives Capability/Mode = 5. A repeated path keeps its last value.
    if (const char* val = child->Attribute("val")) {
      out[child->Value()] = val;
      continue;
    }
    // An inner element without val still gets an entry, with an empty value; a child with neither
    // val nor inner elements leaves none.
    for (TiXmlElement* inner = child->FirstChildElement(); inner; inner = inner->NextSiblingElement())
      out[std::string(child->Value()) + "/" + inner->Value()] = inner->Attribute("val") ? inner->Attribute("val") : "";
  }
  return out;
}

// "name" for an element only one side has, "name=windows|core" for different values.
std::set<std::string> Differences(const std::string& windows, const std::string& core) {
  const auto w = Values(windows), c = Values(core);
  std::set<std::string> out;
  // This pass finds what the core lacks or has with another value: version 2.0 against 1.3 gives
  // "@ver=2.0|1.3".
  for (const auto& [name, value] : w) {
    auto other = c.find(name);
    if (other == c.end()) out.insert(name);
    else if (other->second != value) out.insert(name + "=" + value + "|" + other->second);
  }
  // Names the core alone wrote are out of reach of the first pass. They go in bare as well, so a
  // bare name does not tell which side had it.
  for (const auto& [name, value] : c)
    if (!w.count(name)) out.insert(name);
  return out;
}

class JoinScriptInterop : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Start(kJoinFrontApp, SESSION_SECURITY_NONE));
    ASSERT_TRUE(server.Server().AddApplication(kJoinRoomApp, SESSION_SECURITY_NONE));
    std::string error;
    ASSERT_TRUE(server.LoadScript(std::string(CORVA_TEST_DATA) + "/confserver/join.script", &error)) << error;
    const std::string link = server.AddrLink();  // TCP:127.0.0.1:<port>;
    server.SetReplyPlaceholder("{self}", link.substr(4, link.size() - 5));
    ASSERT_TRUE(front.Init(AppPump()));
    ASSERT_TRUE(room.Init(AppPump()));
    frontSession = Open(front, kJoinFrontApp, frontLog);
    roomSession = Open(room, kJoinRoomApp, roomLog);
    ASSERT_TRUE(core.Init(Components().GetSessionManager()));
  }
  // The loop runs until idle while the logs still exist. Members are destroyed in reverse order,
  // so the logs go before the processors that hold their callbacks.
  void TearDown() override {
    core.Uninit();
    front.Closed();
    room.Closed();
    platform::ProcessMainLoop().RunUntilIdle();
  }
  // Creation is reported by a callback, so this pumps until the log holds exactly one created
  // event. Each session therefore needs a log of its own: in a shared one the second wait would
  // find a count of 2.
  uint16_t Open(meetingcore::ServerMsgProcessor& processor, uint16_t app, CallbackLog& log) {
    const uint16_t id = processor.Create2(server.AddrLink(), app, log.Callback());
    EXPECT_NE(id, 0);
    EXPECT_TRUE(Pump([&] { return log.Count(SESSION_EVENT_CREATED) == 1; }));
    return id;
  }
  // The message of the first data event of this command.
  template <class Message>
  std::shared_ptr<Message> ReplyTo(CallbackLog& log, uint32_t command) {
    // The log is scanned from its start at each turn, so a reply that came in before the call
    // counts too. The result is null if no event carries both this command and this message type.
    std::shared_ptr<Message> found;
    Pump([&] {
      for (const Seen& seen : log.seen)
        if (seen.event == SESSION_EVENT_DATA && seen.command == command)
          found = std::dynamic_pointer_cast<Message>(seen.message);
      return found != nullptr;
    });
    return found;
  }
  // The index is zero-based and counts the commands of both writers together. A timeout gives a
  // marker text instead of a failure, so the comparison that follows fails and prints it.
  std::string Received(size_t index) {
    if (!server.WaitForCommands(index + 1, 10000)) return "(nothing received)";
    return server.Commands()[index].text;
  }

  KnownProduct product;
  FakeConfServer server{Framework()};
  meetingcore::ServerMsgProcessor front{new meetingcore::FrontServerEventProcess};
  meetingcore::ServerMsgProcessor room{new meetingcore::MeetingServerEventProcess};
  CallbackLog frontLog, roomLog;
  uint16_t frontSession = 0, roomSession = 0;
  CConfMsgProcessor core;
};

// Follows the join in its order. The room login is written from the RoomInfo read out of the
// front's reply, so token, node and user id pass through the Windows reader before the writer uses
// them.
TEST_F(JoinScriptInterop, ScriptAnswersTheWindowsWritersAndItsRepliesParse) {
  namespace Front = meetingcore::FrontServerProtocol;
  ASSERT_TRUE(front.SendProtocolMsg(&Front::WriteFrontUserLoginReq, frontSession, int32_t(1), std::wstring(L"alice"),
                                    std::wstring(L"pw"), std::wstring(L"tok")));
  auto user = ReplyTo<meetingcore::FrontUserLoginMsg>(frontLog, 30001);
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(std::get<0>(user->data), 0);
  EXPECT_EQ(std::get<1>(user->data).dwLocalUserID, 4001u);
  EXPECT_EQ(std::get<1>(user->data).strLocalNodeID, "node-1");

  ASSERT_TRUE(front.SendProtocolMsg(&Front::WriteFrontRoomLoginReq, uint32_t(801), std::wstring(L""),
                                    std::string("node-1"), uint32_t(kJoinRoomApp)));
  auto allocated = ReplyTo<meetingcore::FrontRoomLoginMsg>(frontLog, 30005);
  ASSERT_NE(allocated, nullptr);
  const meetingcore::RoomInfo roomInfo = std::get<1>(allocated->data);
  EXPECT_EQ(std::get<0>(allocated->data), 0);
  EXPECT_EQ(roomInfo.dwRoomID, 801u);
  // The room's user id is a different number from the front's 4001.
  EXPECT_EQ(roomInfo.dwRoomUserID, 5001u);
  EXPECT_EQ(roomInfo.strRoomSrvNodeID, "srv-1");
  EXPECT_EQ(roomInfo.strToken, "tok-1");
  ASSERT_EQ(roomInfo.lsService.size(), 1u);
  // The parsed address equals the full link, although {self} was replaced by the bare host and
  // port.
  EXPECT_EQ(roomInfo.lsService[0].strAddress, server.AddrLink()) << "the script names this server";

  meetingcore::LoginParam login;
  login.user_name = L"alice";
  ASSERT_TRUE(room.SendProtocolMsg(&meetingcore::MeetingServerProtocol::WriteLoginReq, roomSession, login, roomInfo,
                                   int32_t(936)));
  auto joined = ReplyTo<meetingcore::RoomLoginMsg>(roomLog, 6601);
  ASSERT_NE(joined, nullptr);
  const auto& [result, depts, servers, roomRecord, config, av, localUser, permissions] = joined->data;
  EXPECT_EQ(result, 0);
  EXPECT_EQ(roomRecord.strRoomName, L"Blue");
  EXPECT_EQ(config.nVideoWidth, 1280);
  EXPECT_EQ(config.nVideoHeight, 720);
  EXPECT_EQ(localUser.detail.strDisplayName, L"Alice");
  EXPECT_EQ(servers.strVersion, L"3.0");
  EXPECT_EQ(servers.mapServer.size(), 5u);
  // No request is sent for 6631; it arrives after the login reply.
  EXPECT_NE(ReplyTo<meetingcore::RoleTableMsg>(roomLog, 6631), nullptr) << "the role table follows";

  ASSERT_TRUE(front.SendProtocolMsg(&Front::WriteFrontUserLogoutReq));
  // The four commands are 30000, 30004, 6501 and the logout, which is why the logout is at index
  // 3.
  ASSERT_TRUE(server.WaitForCommands(4, 10000));
  EXPECT_EQ(server.Commands()[3].commandId, 30010);
}

// Three pairs of commands, the Windows one at the even index and the core's at the odd one. Both
// sides get matching input, so what remains in the set comes from the writers.
TEST_F(JoinScriptInterop, ElementSetsOfBothWritersDifferOnlyWhereNamed) {
  namespace Front = meetingcore::FrontServerProtocol;
  ClientConfig config;
  config.strClientVersion = "6.2.0.1";
  config.strProductName = "KQDesktop";
  config.wFrontSrvAppID = kJoinFrontApp;
  config.nClientType = 1;
  config.nTerminalType = 31;
  config.strDeviceID = "dev-7";
  ::LoginParam coreLogin;
  coreLogin.nUserLoginType = 3;
  coreLogin.strLastUserName = "alice";
  coreLogin.strUserPassword = "pw";
  coreLogin.token = "tok";
  // The core borrows the session the Windows processor opened, so both commands reach the same
  // application of the server.
  core.SetSessionID(frontSession);

  // 30000, both on the front session.
  ASSERT_TRUE(front.SendProtocolMsg(&Front::WriteFrontUserLoginReq, frontSession, int32_t(3), std::wstring(L"alice"),
                                    std::wstring(L"pw"), std::wstring(L"tok")));
  const std::string windowsUser = Received(0);
  core.WriteFrontUserLoginReq(config, coreLogin);
  const std::string coreUser = Received(1);
  EXPECT_EQ(Differences(windowsUser, coreUser), (std::set<std::string>{"@ver=2.0|1.3"}))
      << windowsUser << "\n" << coreUser;

  // 30004.
  ASSERT_TRUE(front.SendProtocolMsg(&Front::WriteFrontRoomLoginReq, uint32_t(801), std::wstring(L"rpw"),
                                    std::string("node-1"), uint32_t(kJoinRoomApp)));
  const std::string windowsRoom = Received(2);
  core.WriteFrontRoomLoginReq("rpw", "node-1", 801, kJoinRoomApp, "");
  const std::string coreRoom = Received(3);
  EXPECT_EQ(Differences(windowsRoom, coreRoom), (std::set<std::string>{"@ver=2.0|1.3"}))
      << windowsRoom << "\n" << coreRoom;

  // 6501, both on the room session.
  core.SetSessionID(roomSession);
  meetingcore::LoginParam login;
  login.account_type = 1;
  login.user_name = L"alice";
  login.room_password = L"rpw";
  // Filled by hand, since this test does not read the front's replies.
  meetingcore::RoomInfo roomInfo;
  roomInfo.dwRoomID = 801;
  roomInfo.dwRoomUserID = 5001;
  roomInfo.strRoomSrvNodeID = "srv-1";
  roomInfo.strToken = "tok-1";
  roomInfo.nRoomVerifyMode = 2;
  ASSERT_TRUE(room.SendProtocolMsg(&meetingcore::MeetingServerProtocol::WriteLoginReq, roomSession, login, roomInfo,
                                   int32_t(936)));
  const std::string windowsLogin = Received(4);
  core.WriteLoginReq(1, 31, "srv-1", 801, 5001, 77, "alice", 1, "tok-1", 2, "rpw", {2048, 5}, 936, "dev-7");
  // ClientVersion and ShortNumber are expected as bare names below: one side alone writes each of
  // them.
  const std::string coreLogin6501 = Received(5);
  // JoinType: the conference core's comes from its container (none here: 0), as does the Windows default.
  EXPECT_EQ(Differences(windowsLogin, coreLogin6501),
            (std::set<std::string>{"@ver=4.0|3.0", "ClientVersion", "ShortNumber"}))
      << windowsLogin << "\n" << coreLogin6501;
}

}  // namespace
}  // namespace sessiontest
