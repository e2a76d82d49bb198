// The entrance, front and room login writers: each element's exact print, where
// LoginServerAddr comes from, and secrets masked in the log while the server receives
// the real texts.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <tinyxml.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "gantrel/sessionmanager/SessionSecurity.h"
#include "gantrel/sessionmanager/isessionmanager.h"
#include "tests/support/FakeConfServer.h"
#include "tests/winsessions/ProtocolKit.h"
#include "tests/winsessions/SessionKit.h"
#include "windows/client/meetingcore/EntranceServerProtocol.h"
#include "windows/client/meetingcore/FrontServerProtocol.h"
#include "windows/client/meetingcore/MeetingCoreUtil.h"
#include "windows/client/meetingcore/MeetingServerProtocol.h"
#include "windows/client/meetingcore/SessionEventProcess.h"

namespace sessiontest {
namespace {

namespace EntranceProto = meetingcore::EntranceServerProtocol;
namespace FrontProto = meetingcore::FrontServerProtocol;
namespace MeetingProto = meetingcore::MeetingServerProtocol;
using testsupport::FakeConfServer;

constexpr uint16_t kFrontApp = 20;
constexpr uint16_t kNoSuchSession = 65000;

// A session to the fake front server, for the writers that name the server's address.
class FrontSession : public ::testing::Test {
 protected:
  // The order matters: the server has to run before its link can be used for a session, and the
  // wait for the created event keeps a test from calling a writer while the peer address may still
  // be empty. When an ASSERT fails here, gtest skips the test body but still runs TearDown.
  void SetUp() override {
    ASSERT_TRUE(server.Start(kFrontApp, SESSION_SECURITY_NONE));
    ASSERT_TRUE(processor.Init(AppPump()));
    session = processor.Create2(server.AddrLink(), kFrontApp, log.Callback());
    ASSERT_NE(session, 0);
    ASSERT_TRUE(Pump([&] { return log.Count(SESSION_EVENT_CREATED) == 1; }));
    const std::string link = server.AddrLink();  // TCP:127.0.0.1:<port>;
    address = "127.0.0.1:" + link.substr(link.rfind(':') + 1, link.size() - link.rfind(':') - 2);
  }
  // log is declared after processor, so it is destroyed first. Closing the processor and draining
  // the main loop here lets queued work finish while both still exist.
  void TearDown() override {
    processor.Closed();
    platform::ProcessMainLoop().RunUntilIdle();
  }
  // The text of the n-th command the fake received.
  std::string Received(size_t index) {
    // index counts from zero, so command 0 needs one arrival. On a timeout the placeholder comes
    // back instead of an access past the end of the list, and the caller's search then fails with
    // that text in its message.
    if (!server.WaitForCommands(index + 1, 10000)) return "(nothing received)";
    return server.Commands()[index].text;
  }

  KnownProduct product;
  FakeConfServer server{Framework()};
  meetingcore::ServerMsgProcessor processor{new meetingcore::FrontServerEventProcess};
  CallbackLog log;
  uint16_t session = 0;
  std::string address;
};

// Serves the writers that take nothing but the element. ASSERT cannot be used in a function that
// returns a value, so a failing writer is recorded and its element is still printed for the
// comparison.
std::string Write(bool (*writer)(TiXmlElement*)) {
  TiXmlElement cmd("cmd");
  EXPECT_TRUE(writer(&cmd));
  return Printed(cmd);
}

TEST(ProtocolWriters, CommandsWithoutASession) {
  KnownProduct product;
  struct Case {
    const char* name;
    std::string printed;
    std::string expected;
  };
  TiXmlElement list("cmd"), room("cmd"), freeRoom("cmd"), out("cmd"), logout("cmd");
  FrontProto::WriteFrontRoomListReq(&list, 1);
  // The a-umlaut must leave as the two UTF-8 bytes c3 a4, which is why this expected text is an
  // ordinary literal with escapes and not a raw one. PreferServer has no argument behind it and is
  // still expected, with an empty value.
  FrontProto::WriteFrontRoomLoginReq(&room, 801, L"r\u00e4um", "room-node", 11);
  FrontProto::WriteFreeFrontRoomReq(&freeRoom, 801, "room-node", "tok-1");
  FrontProto::WriteFrontRoomLoginOutReq(&out, 801, "room-node");
  MeetingProto::WriteLogoutReq(&logout, 5001, 801, "srv-1");
  const Case cases[] = {
      {"1000", Write(&EntranceProto::WriteEntranceConfigReq),
       R"(<cmd id="1000" ver="1.0"><TerminalType val="31" /><ClientVersion val="6.2.0.1" /><DeviceID val="dev-7" /></cmd>)"},
      {"30002", Printed(list), R"(<cmd id="30002" ver="2.0"><IsGetAllList val="1" /><IsGetRoomDesc val="0" /></cmd>)"},
      {"30004", Printed(room),
       "<cmd id=\"30004\" ver=\"2.0\"><RoomID val=\"801\" /><RoomPassword val=\"r\xc3\xa4um\" />"
       "<RoomNodeID val=\"room-node\" /><RoomAppID val=\"11\" /><PreferServer val=\"\" /></cmd>"},
      {"30006", Printed(freeRoom),
       R"(<cmd id="30006" ver="2.0"><RoomID val="801" /><RoomNodeID val="room-node" /><Token val="tok-1" /></cmd>)"},
      {"30008", Printed(out), R"(<cmd id="30008" ver="2.0"><RoomID val="801" /><RoomNodeID val="room-node" /></cmd>)"},
      {"30010", Write(&FrontProto::WriteFrontUserLogoutReq), R"(<cmd id="30010" />)"},
      {"6505", Printed(logout), R"(<cmd id="6505"><UserID val="5001" /><RoomID val="801" /><RoomSrvNodeID val="srv-1" /></cmd>)"},
      {"6517", Write(&MeetingProto::WriteInitComplete), R"(<cmd id="6517" />)"},
      {"6528", Write(&MeetingProto::WriteDeptListReq), R"(<cmd id="6528" />)"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.printed, c.expected) << c.name;
}

// Matched letter by letter in the log, so it has to stay equal to the text the writer logs. It
// marks a known session whose address is empty; a session that is not found must not produce it.
constexpr const char* kNoAddressLine = "WriteFrontUserLoginReq:szIP not have memry.";
constexpr const char* kUserLoginWithoutAddress =
    R"(<cmd id="30000" ver="2.0"><ClientType val="1" /><TerminalType val="31" /><AppType val="20" />)"
    R"(<ProductName val="KQDesktop" /><UserType val="1" /><UserLoginType val="3" /><UserName val="alice" />)"
    R"(<UserPassword val="pw" /><Token val="tok-5f3e9a" /></cmd>)";

// A session the manager knows whose peer address is still empty: a TCP listener that
// never answers the session handshake keeps it connecting.
TEST_F(FrontSession, UserLoginOnASessionWithoutPeerAddressLogsItAndGoesOutWithoutIt) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in bound{};
  bound.sin_family = AF_INET;
  // The port stays 0, so the system picks a free one, and getsockname has to read it back before
  // the link can be built. Nobody calls accept: the kernel completes the TCP connection from the
  // backlog, while the session handshake stays unanswered.
  bound.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof bound;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&bound), sizeof bound), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &length), 0);
  meetingcore::ServerMsgProcessor connecting{new meetingcore::FrontServerEventProcess};
  ASSERT_TRUE(connecting.Init(AppPump()));
  CallbackLog events;
  const uint16_t id =
      connecting.Create2("TCP:127.0.0.1:" + std::to_string(ntohs(bound.sin_port)) + ";", kFrontApp, events.Callback());
  ASSERT_NE(id, 0);
  SESSION_INFO info{};
  // Proves that the test takes the intended path. With an id unknown to the manager the address
  // would be missing as well, but no line would be logged.
  ASSERT_GE(Components().GetSessionManager()->GetSessionInfo(id, &info), 0);
  ASSERT_EQ(info.remoteAddr, 0u) << "still connecting";

  const size_t before = Log().CountContaining(kNoAddressLine);
  TiXmlElement cmd("cmd");
  ASSERT_TRUE(FrontProto::WriteFrontUserLoginReq(&cmd, id, 3, L"alice", L"pw", L"tok-5f3e9a"));
  EXPECT_EQ(Printed(cmd), kUserLoginWithoutAddress);
  EXPECT_EQ(Log().CountContaining(kNoAddressLine), before + 1);
  connecting.Closed();
  close(listener);
  platform::ProcessMainLoop().RunUntilIdle();
}

TEST(ProtocolWriters, UserLoginWithoutAReadableAddressGoesOutWithoutIt) {
  KnownProduct product;
  const size_t before = Log().CountContaining(kNoAddressLine);
  TiXmlElement cmd("cmd");
  ASSERT_TRUE(FrontProto::WriteFrontUserLoginReq(&cmd, kNoSuchSession, 3, L"alice", L"pw", L"tok-5f3e9a"));
  EXPECT_EQ(Printed(cmd), kUserLoginWithoutAddress);
  EXPECT_EQ(Log().CountContaining(kNoAddressLine), before) << "an unknown session is no empty address";
  // With login type 0 and no name, password or token, UserType becomes 0, against the 1 in the
  // print above.
  TiXmlElement guest("cmd");
  ASSERT_TRUE(FrontProto::WriteFrontUserLoginReq(&guest, kNoSuchSession, 0, L"", L"", L""));
  EXPECT_EQ(std::string(guest.FirstChildElement("UserType")->Attribute("val")), "0");
}

TEST_F(FrontSession, UserLoginNamesTheSessionsPeer) {
  TiXmlElement cmd("cmd");
  ASSERT_TRUE(FrontProto::WriteFrontUserLoginReq(&cmd, session, 3, L"alice", L"pw", L"tok"));
  EXPECT_EQ(Printed(cmd),
            R"(<cmd id="30000" ver="2.0"><ClientType val="1" /><TerminalType val="31" /><AppType val="20" />)"
            R"(<ProductName val="KQDesktop" /><UserType val="1" /><UserLoginType val="3" /><UserName val="alice" />)"
            R"(<UserPassword val="pw" /><Token val="tok" /><LoginServerAddr val=")" +
                address + R"(" /></cmd>)");
}

// Builds the login from two records, the user's input and the room's data. account_type is 2 while
// the expected print has UserType 1, so that element is not a copy of the field.
std::string LoginPrint(uint32_t roomId, uint32_t realRoomId, int32_t codePage, uint16_t session) {
  meetingcore::LoginParam login;
  login.account_type = 2;
  login.user_name = L"Alice";
  login.room_password = L"12345";
  login.join_type = 4;
  meetingcore::RoomInfo room;
  room.dwRoomID = roomId;
  room.dwRealRoomID = realRoomId;
  room.strRoomSrvNodeID = "srv-1";
  room.dwRoomUserID = 5001;
  room.strToken = "tok-1";
  room.nRoomVerifyMode = 2;
  TiXmlElement cmd("cmd");
  EXPECT_TRUE(MeetingProto::WriteLoginReq(&cmd, session, login, room, codePage));
  return Printed(cmd);
}

TEST(ProtocolWriters, RoomLoginSendsTheRoomIdOrItsRealIdAndTheCodePage) {
  KnownProduct product;
  auto expected = [](int roomId, int codePage) {
    return R"(<cmd id="6501" ver="4.0"><ClientType val="1" /><ClientVersion val="6.2.0.1" /><TerminalType val="31" />)"
           R"(<Capability><Mode val="5" /><DownBitrate val="2048" /></Capability><DeviceID val="dev-7" />)"
           R"(<UserName val="Alice" /><UserType val="1" /><RoomPassword val="12345" /><RoomSrvNodeID val="srv-1" />)"
           R"(<RoomID val=")" +
           std::to_string(roomId) +
           R"(" /><UserID val="5001" /><Token val="tok-1" /><VerifyMode val="2" /><JoinType val="4" />)"
           R"(<LanCode val=")" +
           std::to_string(codePage) + R"(" /></cmd>)";
  };
  struct Case {
    uint32_t roomId, realRoomId;
    int32_t codePage;
    int sent;
  };
  // A room id other than 0 wins even when a real id is present: 801 with 9901 sends 801. The real
  // id steps in for room id 0, so 0 with 9901 sends 9901. Each row has another code page, so a
  // fixed LanCode would fail.
  const Case cases[] = {{801, 9901, 936, 801}, {0, 9901, 950, 9901}, {801, 0, 1252, 801}};
  for (const Case& c : cases)
    EXPECT_EQ(LoginPrint(c.roomId, c.realRoomId, c.codePage, kNoSuchSession), expected(c.sent, c.codePage))
        << c.roomId << "/" << c.realRoomId;
}

// The fields hold 259 bytes with the terminator; the conversion writes nothing for a
// longer text, and an empty password must not go out in its place.
TEST(ProtocolWriters, PasswordsLongerThanTheirFieldAreRefused) {
  KnownProduct product;
  // The limit counts converted bytes, not characters. 258 times p is 258 bytes and fills the field
  // together with the terminator; 259 would need 260. The e-acute takes two bytes in UTF-8, so 129
  // of them make 258 and fit, while 130 make 260 and are refused although the text has only 130
  // characters.
  const std::wstring fits(258, L'p'), tooLong(259, L'p'), wideFits(129, L'\u00e9'), wideTooLong(130, L'\u00e9');
  struct Case {
    std::wstring password;
    bool sent;
  };
  for (const Case& c : {Case{fits, true}, Case{tooLong, false}, Case{wideFits, true}, Case{wideTooLong, false}}) {
    const size_t lines = Log().CountContaining("password does not fit");
    TiXmlElement user("cmd");
    EXPECT_EQ(FrontProto::WriteFrontUserLoginReq(&user, kNoSuchSession, 3, L"alice", c.password, L""), c.sent)
        << c.password.size();
    meetingcore::LoginParam login;
    login.room_password = c.password;
    TiXmlElement room("cmd");
    // UTF-8 is the ANSI code page here.
    EXPECT_EQ(MeetingProto::WriteLoginReq(&room, kNoSuchSession, login, meetingcore::RoomInfo{}, 936), c.sent)
        << c.password.size();
    std::string utf8;
    ASSERT_TRUE(meetingcore::WStringToUtf8(c.password, &utf8));
    if (c.sent) {
      ASSERT_NE(user.FirstChildElement("UserPassword"), nullptr);
      EXPECT_EQ(std::string(user.FirstChildElement("UserPassword")->Attribute("val")).size(),
                utf8.size());
      EXPECT_EQ(std::string(room.FirstChildElement("RoomPassword")->Attribute("val")).size(),
                utf8.size());
      EXPECT_EQ(Log().CountContaining("password does not fit"), lines);
    } else {
      // A refused writer must leave the element untouched, without an id or children, so that no
      // half-built command can go out. Each of the two writers logs its own line, hence the growth
      // by 2.
      EXPECT_EQ(user.FirstChild(), nullptr) << "nothing written";
      EXPECT_EQ(user.Attribute("id"), nullptr);
      EXPECT_EQ(room.FirstChild(), nullptr);
      EXPECT_EQ(Log().CountContaining("password does not fit"), lines + 2);
    }
  }
}

TEST_F(FrontSession, LogMasksSecretsWhileTheServerGetsTheRealTexts) {
  const size_t lines = Log().Lines().size();
  ASSERT_TRUE(processor.SendProtocolMsg(&FrontProto::WriteFrontUserLoginReq, session, int32_t(3), std::wstring(L"alice"),
                                        std::wstring(L"s3cr\u00e9t"), std::wstring(L"tok-5f3e9a")));
  ASSERT_TRUE(processor.SendProtocolMsg(&FrontProto::WriteFrontRoomLoginReq, uint32_t(801), std::wstring(L"r00m-pw"),
                                        std::string("room-node"), uint32_t(11)));
  meetingcore::LoginParam login;
  login.user_name = L"Alice";
  login.room_password = L"12345";
  meetingcore::RoomInfo room;
  room.dwRoomID = 801;
  room.strToken = "tok-1";
  ASSERT_TRUE(processor.SendProtocolMsg(&MeetingProto::WriteLoginReq, session, login, room, int32_t(936)));

  // Commands are numbered by arrival, so these indexes follow the order of the three sends.
  // Waiting for the third also means that all of them have gone out before the log is read.
  const std::string user = Received(0), roomLogin = Received(1), meeting = Received(2);
  EXPECT_NE(user.find("<UserPassword val=\"s3cr\xc3\xa9t\""), std::string::npos) << user;
  EXPECT_NE(user.find("<Token val=\"tok-5f3e9a\""), std::string::npos) << user;
  EXPECT_NE(roomLogin.find("<RoomPassword val=\"r00m-pw\""), std::string::npos) << roomLogin;
  EXPECT_NE(meeting.find("<RoomPassword val=\"12345\""), std::string::npos) << meeting;
  EXPECT_NE(meeting.find("<Token val=\"tok-1\""), std::string::npos) << meeting;

  // Joins the PrintXml lines written since the test began; other log lines are not searched. The
  // mask has one asterisk per byte: the user password has 6 characters but 7 bytes in UTF-8, so it
  // gets 7, and tok-5f3e9a gets 10. The search uses s3cr, which ends before the accented letter
  // and so does not depend on its encoding.
  std::string printed;
  const std::vector<std::string> all = Log().Lines();
  for (size_t i = lines; i < all.size(); ++i)
    if (all[i].find("PrintXml:") != std::string::npos) printed += all[i];
  for (const char* secret : {"s3cr", "tok-5f3e9a", "r00m-pw", "12345", "tok-1"})
    EXPECT_EQ(printed.find(secret), std::string::npos) << secret << " in " << printed;
  // Asterisks as long as the text: the UTF-8 password, the room passwords, the tokens.
  for (const char* masked : {"<UserPassword val=\"*******\"", "<Token val=\"**********\"",
                             "<RoomPassword val=\"*******\"", "<RoomPassword val=\"*****\"", "<Token val=\"*****\""})
    EXPECT_NE(printed.find(masked), std::string::npos) << masked << " not in " << printed;
}

}  // namespace
}  // namespace sessiontest
