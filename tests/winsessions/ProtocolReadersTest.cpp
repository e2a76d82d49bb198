// The entrance, front and room login readers on the replies' edge cases, reached
// through the event processors' tables as received commands are.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <iterator>
#include <string>

#include "tests/winsessions/ProtocolKit.h"
#include "windows/client/meetingcore/EntranceServerProtocol.h"
#include "windows/client/meetingcore/FrontServerProtocol.h"
#include "windows/client/meetingcore/MeetingServerProtocol.h"
#include "windows/client/meetingcore/SessionEventProcess.h"

namespace sessiontest {
namespace {

using meetingcore::SessionData;

// The message the processor posts for the reply, null when it posts nothing.
template <class Message>
std::shared_ptr<Message> Read(meetingcore::ISessionEventProcess&& process, const std::string& text,
                              bool* posted = nullptr) {
  // The parsed reply stays in this scope while the processor works on its element. The command id
  // in the text picks the reader, so a wrong id in a test shows up as nothing posted or as a
  // message of another type.
  Reply reply(text);
  SessionData data;
  const bool post = process.Process(&reply.cmd, &data);
  // Stored before the early return, so the caller learns the answer in both cases. A null result
  // alone could also mean a message of the wrong type.
  if (posted) *posted = post;
  if (!post) return nullptr;
  auto message = std::dynamic_pointer_cast<Message>(data.message);
  EXPECT_NE(message, nullptr) << text;
  return message;
}

// Adds the 1100 command around the body, so the cases below hold just the child elements under
// test.
std::shared_ptr<meetingcore::EntranceConfigMsg> EntranceReply(const std::string& body) {
  return Read<meetingcore::EntranceConfigMsg>(meetingcore::EntranceServerEventProcess(),
                                              "<cmd id=\"1100\">" + body + "</cmd>");
}

TEST(ProtocolReaders, EntranceReplyTextsAndResolveTable) {
  // Four resolve values, of which one survives: port 0 is refused, 443 has no address behind the
  // colon, and the last has no colon and so no port. The bad entries are passed over without
  // ending the scan, since the reply is still posted with the good one.
  auto msg = EntranceReply(
      "<PlatformType val=\"2\"/><Version val=\"7.1\"/><ConfigCenterAddr val=\"https://cfg.example:8443/c\"/>"
      "<ConfigCenterResolve val=\"80:10.0.0.1,10.0.0.2\"/><ConfigCenterResolve val=\"0:10.0.0.3\"/>"
      "<ConfigCenterResolve val=\"443:\"/><ConfigCenterResolve val=\"10.0.0.4\"/>");
  ASSERT_NE(msg, nullptr);
  const auto& [platform, version, address, resolve] = msg->data;
  EXPECT_EQ(platform, L"2");
  EXPECT_EQ(version, L"7.1");
  EXPECT_EQ(address, L"https://cfg.example:8443/c");
  // Dropping the scheme is the one change made: the port and the path stay in strHost, so it isn't
  // a bare host name.
  EXPECT_EQ(resolve.strHost, "cfg.example:8443/c") << "the scheme before // is dropped";
  ASSERT_EQ(resolve.lsResolve.size(), 1u);
  EXPECT_EQ(resolve.lsResolve.front().nPort, 80);
  EXPECT_EQ(resolve.lsResolve.front().lsAddress, (std::list<std::string>{"10.0.0.1", "10.0.0.2"}));
}

TEST(ProtocolReaders, EntranceResolveValues) {
  struct Case {
    const char* value;
    int port;  // 0: no entry
    std::list<std::string> addresses;
  };
  // The number has to be checked before it is narrowed to a port. Cut to 16 bits, 70000 would
  // become 4464 and look like a valid port. Text that starts with a letter or with the colon gives
  // no number and so no entry, while 12ab still counts as 12.
  const Case cases[] = {
      {"8080:a,,b", 8080, {"a", "", "b"}},  // empty addresses kept
      {"65535:h", 65535, {"h"}},
      {"65536:h", 0, {}},  // past a port: no entry (not cut to 0)
      {"70000:h", 0, {}},
      {"4294967377:h", 0, {}},  // 2^32 + 81 would wrap to 81
      {"x1:h", 0, {}},
      {"12ab:h", 12, {"h"}},  // leading digits
      {":h", 0, {}},
  };
  for (const Case& c : cases) {
    auto msg = EntranceReply(std::string("<ConfigCenterAddr val=\"cfg\"/><ConfigCenterResolve val=\"") + c.value + "\"/>");
    ASSERT_NE(msg, nullptr);
    const auto& resolve = std::get<3>(msg->data);
    EXPECT_EQ(resolve.strHost, "cfg") << "taken whole without //";
    // A refused value leaves the list empty but does not stop the message, so the host is checked
    // for these cases as well.
    if (c.port == 0) {
      EXPECT_TRUE(resolve.lsResolve.empty()) << c.value;
      continue;
    }
    ASSERT_EQ(resolve.lsResolve.size(), 1u) << c.value;
    EXPECT_EQ(resolve.lsResolve.front().nPort, c.port) << c.value;
    EXPECT_EQ(resolve.lsResolve.front().lsAddress, c.addresses) << c.value;
  }
  // An element without val ends the scan.
  auto msg = EntranceReply("<ConfigCenterResolve val=\"81:a\"/><ConfigCenterResolve/><ConfigCenterResolve val=\"82:b\"/>");
  // The entry for port 82 is well formed but comes after the element without val, so it is not
  // read. This differs from a bad val, which is skipped while the scan goes on.
  ASSERT_EQ(std::get<3>(msg->data).lsResolve.size(), 1u);
  EXPECT_EQ(std::get<3>(msg->data).lsResolve.front().nPort, 81);
  // Nothing at all: empty texts, still posted (the entrance server decides).
  msg = EntranceReply("");
  ASSERT_NE(msg, nullptr);
  EXPECT_TRUE(std::get<0>(msg->data).empty());
  EXPECT_TRUE(std::get<2>(msg->data).empty());
}

TEST(ProtocolReaders, FrontUserLogin) {
  using Msg = meetingcore::FrontUserLoginMsg;
  auto ok = Read<Msg>(meetingcore::FrontServerEventProcess(),
                      R"(<cmd id="30001" ver="2.1"><Result val="0"/><LocalUserID val="4001"/><LocalNodeID val="node-1"/></cmd>)");
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(std::get<0>(ok->data), 0);
  EXPECT_EQ(std::get<1>(ok->data).dwLocalUserID, 4001u);
  EXPECT_EQ(std::get<1>(ok->data).strLocalNodeID, "node-1");
  // The server version comes from the ver attribute of the command itself, not from a child
  // element.
  EXPECT_EQ(std::get<1>(ok->data).strServerVersion, "2.1");
  auto none = Read<Msg>(meetingcore::FrontServerEventProcess(), R"(<cmd id="30001"><LocalUserID val="4001"/></cmd>)");
  ASSERT_NE(none, nullptr);
  // A missing Result reads as -1 and not as 0, so an incomplete reply can't pass for a successful
  // login. The LocalUserID of 4001 in the same reply is then ignored.
  EXPECT_EQ(std::get<0>(none->data), -1);
  EXPECT_EQ(std::get<1>(none->data).dwLocalUserID, 0u) << "read only on success";
  // A refusal is posted too, with its code, so whoever waits for the login gets an answer.
  auto refused = Read<Msg>(meetingcore::FrontServerEventProcess(), R"(<cmd id="30001"><Result val="12"/></cmd>)");
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(std::get<0>(refused->data), 12);
}

TEST(ProtocolReaders, FrontRoomList) {
  using Msg = meetingcore::FrontRoomListMsg;
  // RoomNodeID and IsTopNode stand once beside the rooms, and the reader copies them into the room
  // entries, as the checks on the first room show. The second room has just an id: it is still
  // listed, with 0 for the rest.
  auto list = Read<Msg>(meetingcore::FrontServerEventProcess(),
                        R"(<cmd id="30003"><Result val="0"/><RoomNodeID val="n-1"/><IsTopNode val="1"/>)"
                        R"(<RoomInfo><RoomID val="801"/><RoomAppID val="11"/><MaxUserCount val="50"/>)"
                        R"(<CurUserCount val="3"/><Name val="Blue"/></RoomInfo><RoomInfo><RoomID val="802"/></RoomInfo></cmd>)");
  ASSERT_NE(list, nullptr);
  const auto& [result, rooms, top] = list->data;
  EXPECT_EQ(result, 0);
  EXPECT_EQ(top, 1);
  ASSERT_EQ(rooms.size(), 2u);
  const meetingcore::RoomInfo& first = rooms.front();
  EXPECT_EQ(first.dwRoomID, 801u);
  EXPECT_EQ(first.dwAppID, 11u);
  EXPECT_EQ(first.dwMaxUserCount, 50u);
  EXPECT_EQ(first.dwCurUserCount, 3u);
  EXPECT_EQ(first.strRoomName, L"Blue");
  EXPECT_EQ(first.strRoomNodeID, "n-1");
  EXPECT_EQ(first.bTopNode, 1);
  EXPECT_EQ(rooms.back().dwRoomID, 802u);
  EXPECT_EQ(rooms.back().dwAppID, 0u);

  // Starts as true so that the check below proves that Read stored a false, not that the variable
  // was left alone.
  bool posted = true;
  EXPECT_EQ(Read<Msg>(meetingcore::FrontServerEventProcess(),
                      R"(<cmd id="30003"><Result val="0"/><RoomInfo><RoomID val="801"/></RoomInfo></cmd>)", &posted),
            nullptr);
  EXPECT_FALSE(posted) << "a list without RoomNodeID posts nothing";
  // This reply has no RoomNodeID either, yet it is posted: that element is required for a
  // successful list, not for a refusal. The room in it is ignored.
  auto refused = Read<Msg>(meetingcore::FrontServerEventProcess(),
                           R"(<cmd id="30003"><Result val="3"/><RoomInfo><RoomID val="801"/></RoomInfo></cmd>)");
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(std::get<0>(refused->data), 3);
  EXPECT_TRUE(std::get<1>(refused->data).empty());
}

TEST(ProtocolReaders, FrontRoomLogin) {
  using Msg = meetingcore::FrontRoomLoginMsg;
  // The reply has three Server elements: one complete, one without a name and one without an
  // address. The kept address stays as sent, with its scheme and closing semicolon; nothing is
  // split off here.
  auto ok = Read<Msg>(meetingcore::FrontServerEventProcess(),
                      R"(<cmd id="30005"><Result val="0"/><RealRoomID val="9901"/><RoomID val="801"/>)"
                      R"(<UserRight val="3"/><RoomVerifyMode val="2"/><RoomUserID val="5001"/><RoomNodeID val="rn"/>)"
                      R"(<RoomSrvNodeID val="srv-1"/><Token val="tok-1"/>)"
                      R"(<Server><SrvAddr val="TCP:10.0.0.9:1089;"/><SrvName val="room"/></Server>)"
                      R"(<Server><SrvAddr val="TCP:10.0.0.8:1089;"/></Server><Server><SrvName val="x"/></Server></cmd>)");
  ASSERT_NE(ok, nullptr);
  const auto& [result, room] = ok->data;
  EXPECT_EQ(result, 0);
  EXPECT_EQ(room.dwRealRoomID, 9901u);
  EXPECT_EQ(room.dwRoomID, 801u);
  EXPECT_EQ(room.bUserRight, 3);
  EXPECT_EQ(room.nRoomVerifyMode, 2);
  EXPECT_EQ(room.dwRoomUserID, 5001u);
  EXPECT_EQ(room.strRoomNodeID, "rn");
  EXPECT_EQ(room.strRoomSrvNodeID, "srv-1");
  EXPECT_EQ(room.strToken, "tok-1");
  ASSERT_EQ(room.lsService.size(), 1u) << "a Server without SrvName or SrvAddr is skipped";
  EXPECT_EQ(room.lsService[0].strAddress, "TCP:10.0.0.9:1089;");
  EXPECT_EQ(room.lsService[0].strName, L"room");

  // A success without RoomID is still posted, with 0 as the room id although RealRoomID was sent.
  // Code that uses this message can't rely on result 0 to mean that a room id is present.
  auto noRoom = Read<Msg>(meetingcore::FrontServerEventProcess(), R"(<cmd id="30005"><Result val="0"/><RealRoomID val="9901"/></cmd>)");
  ASSERT_NE(noRoom, nullptr);
  EXPECT_EQ(std::get<1>(noRoom->data).dwRoomID, 0u);
  auto none = Read<Msg>(meetingcore::FrontServerEventProcess(), R"(<cmd id="30005"><RoomID val="801"/></cmd>)");
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(std::get<0>(none->data), -1);
  EXPECT_EQ(std::get<1>(none->data).dwRoomID, 0u);
}

TEST(ProtocolReaders, RoomLoginResultRefusedOrWithoutResultKeepsDefaults) {
  using Msg = meetingcore::RoomLoginMsg;
  struct Case {
    const char* text;
    int result;
  };
  // The first reply is refused but carries values that differ from the presets: a version, a room
  // name, EnableMultiDataSharer as 1, an AV server and SupportJWP. None of them may reach the
  // message. The second has no Result, reads as -1 and must behave in the same way.
  const Case cases[] = {
      {R"(<cmd id="6601" ver="3.0"><Result val="7"/><RoomInfo><Name val="Blue"/><EnableMultiDataSharer val="1"/></RoomInfo>)"
       R"(<AVServer><AppID val="30"/><Addr val="TCP:a:1;"/></AVServer><SupportJWP val="1"/></cmd>)",
       7},
      {R"(<cmd id="6601"><RoomInfo><Name val="Blue"/></RoomInfo></cmd>)", -1},
  };
  for (const Case& c : cases) {
    auto msg = Read<Msg>(meetingcore::MeetingServerEventProcess(), c.text);
    ASSERT_NE(msg, nullptr) << c.text;
    const auto& [result, depts, servers, room, config, av, user, permissions] = msg->data;
    EXPECT_EQ(result, c.result);
    EXPECT_TRUE(depts.empty());
    EXPECT_TRUE(room.strRoomName.empty());
    // The presets: two switches on, the others off.
    EXPECT_EQ(room.bEnableSendFile, 1);
    EXPECT_EQ(room.bEnableAssistUser, 1);
    EXPECT_EQ(room.bEnableMultiDataSharer, 0);
    EXPECT_EQ(room.bEnableForceOperateUserAV, 0);
    EXPECT_EQ(room.nCompanyID, 0);
    EXPECT_TRUE(servers.strVersion.empty());
    EXPECT_EQ(servers.bSupportJWP, 0);
    // The map has its five entries even after a refusal, each holding its own key as server type
    // and no address. Lookups by kind with at() therefore work whatever the result was; an empty
    // address list is the sign that a server was not given.
    ASSERT_EQ(servers.mapServer.size(), 5u);
    for (const auto& [kind, server] : servers.mapServer) {
      EXPECT_EQ(server.nServerType, kind);
      EXPECT_EQ(server.nAppID, 0);
      EXPECT_TRUE(server.lsAddress.empty());
    }
    // Compared with a newly made RoomConfig and not with a number, so the test still holds if the
    // default width changes.
    EXPECT_EQ(config.nVideoWidth, meetingcore::RoomConfig().nVideoWidth);
    EXPECT_TRUE(user.strRole.empty());
    EXPECT_TRUE(permissions.empty());
  }
}

TEST(ProtocolReaders, RoomLoginResultReadsEveryGroup) {
  auto msg = Read<meetingcore::RoomLoginMsg>(
      meetingcore::MeetingServerEventProcess(),
      R"(<cmd id="6601" ver="3.0"><Result val="0"/><SupportJWP val="1"/>)"
      R"(<DeptInfo><Dept><NodeID val="d1"/><NodeName val="Sales"/><ParentNodeID val="d0"/></Dept></DeptInfo>)"
      R"(<RoomInfo><Name val="Blue"/><CompanyID val="77"/></RoomInfo>)"
      R"(<UserInfo><Role val="host"/></UserInfo>)"
      R"(<AVServer><AppID val="30"/><CheckCode val="99"/><Guid val="{F9C9B576-DE20-47F0-AEC1-2217F2483A25}"/>)"
      R"(<Addr val="TCP:10.0.0.5:1089;"/></AVServer><FilesServer><AppID val="40"/><Addr val=""/></FilesServer></cmd>)");
  ASSERT_NE(msg, nullptr);
  const auto& [result, depts, servers, room, config, av, user, permissions] = msg->data;
  EXPECT_EQ(result, 0);
  ASSERT_EQ(depts.size(), 1u);
  EXPECT_EQ(depts.front().strNodeName, L"Sales");
  // Departments in the login reply get node type 1, while those from the 6628 list get 2. The
  // element names differ as well: NodeID here, DeptID there.
  EXPECT_EQ(depts.front().nNodeType, 1);
  EXPECT_EQ(room.strRoomName, L"Blue");
  EXPECT_EQ(room.nCompanyID, 77);
  // ParseRoomInfo's own defaults for absent switches.
  EXPECT_EQ(room.bEnableMultiDataSharer, 1);
  EXPECT_EQ(room.bEnableAssistUser, 1);
  EXPECT_EQ(room.bEnableSendFile, 0);
  EXPECT_EQ(user.strRole, L"host");
  EXPECT_EQ(servers.strVersion, L"3.0");
  EXPECT_EQ(servers.bSupportJWP, 1);
  ASSERT_EQ(servers.mapServer.size(), 5u) << "AVServer without VNCServer still gives five kinds";
  // The reply names its servers by element, and the map files them by number: AVServer under 3,
  // the VNC server under 4 and FilesServer under 5. Changing a key breaks every lookup that uses
  // these numbers.
  const meetingcore::ServerParam& av3 = servers.mapServer.at(3);
  EXPECT_EQ(av3.nServerType, 3);
  EXPECT_EQ(av3.nAppID, 30);
  EXPECT_EQ(av3.nCheckCode, 99);
  // Data1 is the first eight hex digits of the Guid text, enough to show that the braces and
  // dashes were parsed and not stored as zeros.
  EXPECT_EQ(av3.guid.Data1, 0xF9C9B576u);
  ASSERT_EQ(av3.lsAddress.size(), 1u);
  // The address is not split in the login reply: the whole text goes into strHost and the port
  // stays 0, even though 1089 can be seen in the text.
  EXPECT_EQ(av3.lsAddress.front().nPort, 0);
  EXPECT_EQ(av3.lsAddress.front().strHost, L"TCP:10.0.0.5:1089;");
  const meetingcore::ServerParam& vnc = servers.mapServer.at(4);
  EXPECT_EQ(vnc.nServerType, 4);
  EXPECT_EQ(vnc.nAppID, 0);
  EXPECT_TRUE(vnc.lsAddress.empty());
  EXPECT_EQ(servers.mapServer.at(5).nAppID, 40);
  EXPECT_TRUE(servers.mapServer.at(5).lsAddress.empty()) << "an empty Addr adds no address";
}

TEST(ProtocolReaders, DepartmentList) {
  using Msg = meetingcore::DeptListMsg;
  // DeptEnd marks the last part of the list and may come without any departments. A receiver that
  // collects parts has to accept an empty one as the end, and has to go on waiting while the flag
  // is 0, as in the next reply.
  auto end = Read<Msg>(meetingcore::MeetingServerEventProcess(), R"(<cmd id="6628"><DeptEnd/></cmd>)");
  ASSERT_NE(end, nullptr);
  EXPECT_TRUE(std::get<0>(end->data).empty());
  EXPECT_EQ(std::get<1>(end->data), 1);
  auto part = Read<Msg>(meetingcore::MeetingServerEventProcess(),
                        R"(<cmd id="6628"><Dept><DeptID val="d1"/><DeptName val="Sales"/><ParentDeptID val="d0"/></Dept>)"
                        R"(<Dept><DeptID val="d2"/></Dept></cmd>)");
  ASSERT_NE(part, nullptr);
  const auto& [nodes, last] = part->data;
  EXPECT_EQ(last, 0);
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes.front().nNodeType, 2);
  EXPECT_EQ(nodes.front().strNodeID, L"d1");
  EXPECT_EQ(nodes.front().strNodeName, L"Sales");
  EXPECT_EQ(nodes.front().strParentNodeID, L"d0");
  // A department with nothing but an id is kept, with an empty name, and does not end the walk.
  EXPECT_EQ(nodes.back().strNodeID, L"d2");
  EXPECT_TRUE(nodes.back().strNodeName.empty());
}

TEST(ProtocolReaders, NullElementsPostNothing) {
  // The readers are called directly here, without the processors. A braced list in a range-for
  // needs one common type, so this compiles only while the six functions share the same signature;
  // a reader with another return type or parameter needs its own check.
  for (auto reader : {&meetingcore::EntranceServerProtocol::ParseEntranceConfigRep,
                      &meetingcore::FrontServerProtocol::ParseFrontUserLoginRep,
                      &meetingcore::FrontServerProtocol::ParseFrontRoomListRep,
                      &meetingcore::FrontServerProtocol::ParseFrontRoomLoginRep,
                      &meetingcore::MeetingServerProtocol::ParseLoginRep,
                      &meetingcore::MeetingServerProtocol::ParseDeptListRep})
    EXPECT_EQ(reader(nullptr), nullptr);
}

}  // namespace
}  // namespace sessiontest
