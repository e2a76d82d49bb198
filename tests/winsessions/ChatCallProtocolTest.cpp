// Chat, its moderation and file offers: the writers' exact elements and the readers'
// edge cases, through the meeting event processor. Call-outs and group rooms: the
// writers sent on a session to the fake conference server, whose scripted replies come
// back through the processor to the owner.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <list>
#include <map>
#include <string>

#include "gantrel/sessionmanager/SessionSecurity.h"
#include "gantrel/sessionmanager/isessionmanager.h"
#include "tests/support/FakeConfServer.h"
#include "tests/winsessions/ProtocolKit.h"
#include "tests/winsessions/SessionKit.h"
#include "windows/client/meetingcore/ChatCallProtocol.h"
#include "windows/client/meetingcore/SessionEventProcess.h"

// Inside the meeting core's namespace, so its record names win over the conference
// core's of the same names in a unity build.
namespace meetingcore::chatcalltest {
namespace {

namespace Proto = MeetingServerProtocol;
using namespace sessiontest;
using testsupport::FakeConfServer;

// Has to match the GUID strings in the file offer tests, which spell it in upper case when written
// and in lower case when read.
constexpr GUID kFile = {0xF9C9B576, 0xDE20, 0x47F0, {0xAE, 0xC1, 0x22, 0x17, 0xF2, 0x48, 0x3A, 0x25}};

// Runs one command text through the event processor and returns the message it posted. Null means
// that nothing was posted, which several tests expect; a message of another type is a test failure
// as well as a null result.
template <class Message>
std::shared_ptr<Message> Receive(const std::string& text) {
  Reply reply(text);
  SessionData data;
  MeetingServerEventProcess process;
  if (!process.Process(&reply.cmd, &data)) return nullptr;
  auto message = std::dynamic_pointer_cast<Message>(data.message);
  EXPECT_NE(message, nullptr) << text;
  return message;
}

// Wraps the body in command 6612, the number under which chat arrives; the writer sends it as
// 6512.
std::shared_ptr<ChatMsg> Chat(const std::string& body) {
  return Receive<ChatMsg>("<cmd id=\"6612\">" + body + "</cmd>");
}

// The two ids a chat needs before it is posted. They differ, so a reader that mixed up source and
// destination would be noticed.
const std::string kUsers = "<SrcUserID val=\"5\"/><DstUserID val=\"7\"/>";

ChatMsgInfo SomeChat() {
  ChatMsgInfo chat;
  chat.dwSerialNumber = 44;
  chat.dwSrcUserID = 5;
  chat.dwDstUserID = 0;
  // Written in decimal, so the expected element shows 16744448.
  chat.dwColor = 0xFF8000;
  // Mixes characters outside ASCII with angle brackets, an ampersand and quotes, so encoding and
  // XML escaping are both exercised.
  chat.strText = L"\u4f60\u597d, <all> & \"you\"";
  chat.dwHasFont = 1;
  chat.font.SetFaceName(L"\u5fae\u8f6f\u96c5\u9ed1");
  chat.font.lfHeight = -14;
  chat.font.lfWidth = 0;
  chat.font.lfWeight = 700;
  chat.font.lfItalic = 1;
  chat.font.lfUnderline = 0;
  chat.font.lfStrikeOut = 1;
  chat.font.lfCharSet = 134;
  return chat;
}

TEST(ChatWriters, ExactElements) {
  const std::string font =
      "<Font Name=\"\xe5\xbe\xae\xe8\xbd\xaf\xe9\x9b\x85\xe9\xbb\x91\" Width=\"0\" Height=\"-14\" Weight=\"700\" "
      "Underline=\"0\" StrikeOut=\"1\" CharSet=\"134\" Italic=\"1\" />";
  // A destination of 0 is still written out, not left off. The serial number 44 is not among these
  // fields.
  const std::string fields =
      "<SrcUserID val=\"5\" /><DstUserID val=\"0\" /><Color val=\"16744448\" />"
      // A value holding '"' prints between single quotes.
      "<Text val='\xe4\xbd\xa0\xe5\xa5\xbd, &lt;all&gt; &amp; &quot;you&quot;' />" + font;
  TiXmlElement chat("cmd");
  ASSERT_TRUE(Proto::WriteChatMsg(&chat, SomeChat()));
  EXPECT_EQ(Printed(chat), "<cmd id=\"6512\">" + fields + "</cmd>");

  TiXmlElement check("cmd");
  // The moderation answer repeats the whole chat after its own two fields, and here the serial
  // number does go out.
  ASSERT_TRUE(Proto::WriteChatMsgCheckResult(&check, SomeChat(), 1));
  EXPECT_EQ(Printed(check), "<cmd id=\"6529\"><SerialNumber val=\"44\" /><CheckResult val=\"1\" />" + fields + "</cmd>");

  ServerParam server;
  server.nAppID = 61;
  server.nCheckCode = 999;
  server.strLink = L"tcp:files.example:1089;";
  TiXmlElement offer("cmd");
  // Each recipient becomes its own UserID inside a single DstUser, and the server's check code,
  // application and link travel inside FileInfo.
  ASSERT_TRUE(Proto::WriteSendFile(&offer, {7, 8}, kFile, L"\u62a5\u544a.pdf", 123456, server));
  EXPECT_EQ(Printed(offer),
            "<cmd id=\"6516\"><DstUser><UserID val=\"7\" /><UserID val=\"8\" /></DstUser><FileInfo>"
            "<Guid val=\"{F9C9B576-DE20-47F0-AEC1-2217F2483A25}\" /><Name val=\"\xe6\x8a\xa5\xe5\x91\x8a.pdf\" />"
            "<Size val=\"123456\" /><CheckCode val=\"999\" /><SrvAppID val=\"61\" />"
            "<SrvAddrLink val=\"tcp:files.example:1089;\" /></FileInfo></cmd>");
}

TEST(ChatReaders, WrittenChatArrivesWithTextColourAndFont) {
  TiXmlElement cmd("cmd");
  ChatMsgInfo sent = SomeChat();
  ASSERT_TRUE(Proto::WriteChatMsg(&cmd, sent));
  std::string text = Printed(cmd);
  // Turns the sent command into the one the reader handles. The first match is the id attribute,
  // since it stands before the fields.
  text.replace(text.find("6512"), 4, "6612");
  // The reader stamps the receive time itself, as the element carries none, so the test can only
  // bound it by the clock before and after.
  const int64_t before = int64_t(std::time(nullptr));
  auto chat = Receive<ChatMsg>(text);
  ASSERT_NE(chat, nullptr);
  const ChatMsgInfo& read = chat->data;
  EXPECT_EQ(read.strText, sent.strText);
  EXPECT_EQ(read.dwColor, sent.dwColor);
  EXPECT_EQ(read.dwHasFont, 1u);
  EXPECT_EQ(read.font.FaceName(), sent.font.FaceName());
  EXPECT_EQ(read.font.lfHeight, -14);
  EXPECT_EQ(read.font.lfWeight, 700);
  EXPECT_EQ(read.font.lfItalic, 1);
  EXPECT_EQ(read.font.lfStrikeOut, 1);
  EXPECT_EQ(read.font.lfCharSet, 134);
  // The written Font has no such attribute; the reader supplies this value for a named font.
  EXPECT_EQ(read.font.lfPitchAndFamily, 48);
  EXPECT_EQ(read.dwSerialNumber, 0xFFFFFFFFu) << "SerialNumber absent";
  EXPECT_EQ(read.dwSrcUserID, 5u);
  // No live user names were sent, so the live users fall back to the plain source and destination
  // ids, here 5 and 0.
  EXPECT_EQ(read.srcLiveUser.dwLiveUserID, 5u);
  EXPECT_EQ(read.dstLiveUser.dwLiveUserID, 0u);
  EXPECT_GE(read.tmRecvTime, before);
  EXPECT_LE(read.tmRecvTime, int64_t(std::time(nullptr)));
}

TEST(ChatReaders, EdgeCases) {
  struct Case {
    const char* name;
    std::string body;
    bool posted;
  };
  const std::string text = "<Text val=\"hi\"/>";
  // The two broken texts fail for different reasons: C3 starts a two-byte character that never
  // continues, and ED A0 80 would encode the surrogate U+D800, which UTF-8 forbids. In both cases
  // the chat is dropped whole, not posted with repaired text.
  const Case cases[] = {
      {"no SrcUserID", "<DstUserID val=\"7\"/>" + text, false},
      {"no DstUserID", "<SrcUserID val=\"5\"/>" + text, false},
      {"no Text", kUsers, false},
      {"empty Text", kUsers + "<Text val=\"\"/>", false},
      {"Text that is no UTF-8", kUsers + "<Text val=\"\xc3(\"/>", false},
      {"Text with a surrogate", kUsers + "<Text val=\"\xed\xa0\x80\"/>", false},
      {"plain", kUsers + text, true},
  };
  for (const Case& c : cases) EXPECT_EQ(Chat(c.body) != nullptr, c.posted) << c.name;

  // Live users.
  auto noName = Chat(kUsers + text + "<SrcLiveUserId val=\"77\"/><SrcUserType val=\"2\"/>");
  EXPECT_EQ(noName->data.srcLiveUser.dwLiveUserID, 5u) << "without a name: the source user";
  EXPECT_EQ(noName->data.srcLiveUser.dwUserType, 0u);
  EXPECT_EQ(noName->data.dstLiveUser.dwLiveUserID, 7u);
  // A source name alone switches both sides to the live fields, so the destination also reads 0
  // and no longer falls back to 7.
  auto nameOnly = Chat(kUsers + text + "<SrcLiveUserName val=\"Viewer\"/>");
  EXPECT_EQ(nameOnly->data.srcLiveUser.dwLiveUserID, 0u) << "a name without an id: 0";
  EXPECT_EQ(nameOnly->data.dstLiveUser.dwLiveUserID, 0u);
  EXPECT_EQ(nameOnly->data.srcLiveUser.strDisplayName, L"Viewer");
  auto live = Chat(kUsers + text +
                   "<SrcLiveUserName val=\"Viewer\"/><SrcLiveUserId val=\"77\"/><SrcUserType val=\"2\"/>"
                   "<DstLiveUserId val=\"88\"/><DstUserType val=\"3\"/><NeedCheck val=\"1\"/><SerialNumber val=\"9\"/>");
  EXPECT_EQ(live->data.srcLiveUser.dwLiveUserID, 77u);
  EXPECT_EQ(live->data.srcLiveUser.dwUserType, 2u);
  EXPECT_EQ(live->data.dstLiveUser.dwLiveUserID, 88u);
  EXPECT_EQ(live->data.dstLiveUser.dwUserType, 3u);
  EXPECT_EQ(live->data.dwNeedCheck, 1u);
  EXPECT_EQ(live->data.dwSerialNumber, 9u);

  // Fonts without a name are no fonts: all zero.
  for (const char* font : {"<Font Height=\"12\" Weight=\"700\"/>", "<Font Name=\"\" Height=\"12\"/>"}) {
    auto chat = Chat(kUsers + text + font);
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(chat->data.dwHasFont, 0u) << font;
    // A value-initialised font as reference. The byte comparison covers the face name and the
    // pitch field too, so neither the given height nor the fixed 48 may leak into a font without a
    // name.
    const ChatFont zero;
    EXPECT_EQ(std::memcmp(&chat->data.font, &zero, sizeof zero), 0) << font;
  }
  // The name alone is enough to make it a font; a height that was not given reads as 0.
  auto plain = Chat(kUsers + text + "<Font Name=\"Arial\"/>");
  EXPECT_EQ(plain->data.dwHasFont, 1u);
  EXPECT_EQ(plain->data.font.lfHeight, 0);
  EXPECT_EQ(plain->data.font.lfPitchAndFamily, 48);
}

TEST(ChatReaders, LongFaceNamesAreCutAtTheField) {
  const std::string name = std::string(40, 'F');
  auto chat = Chat(kUsers + "<Text val=\"x\"/><Font Name=\"" + name + "\" Height=\"9\"/>");
  ASSERT_NE(chat, nullptr);
  // The field holds 32 units, of which the last is the terminator, so 31 of the 40 letters remain.
  EXPECT_EQ(chat->data.font.FaceName(), std::wstring(31, L'F'));
  EXPECT_EQ(chat->data.font.lfFaceName[31], 0);
  EXPECT_EQ(chat->data.font.lfHeight, 9);
  // A character of two units that would end past the 31st unit is left out whole.
  auto emoji = Chat(kUsers + "<Text val=\"x\"/><Font Name=\"" + std::string(30, 'a') + "\xf0\x9f\x98\x80\"/>");
  // The emoji needs two UTF-16 units. After 30 letters it would take units 31 and 32, so it is
  // dropped, and the name ends at 30 with no half character.
  EXPECT_EQ(emoji->data.font.FaceName(), std::wstring(30, L'a'));
}

TEST(ChatReaders, FontNumbersPastTheirRangeReadAsTheNearest) {
  struct Case {
    const char* height;
    int32_t expected;
  };
  // 4294967296 is 2 to the 32nd, which would become 0 if it were simply cut to 32 bits. The
  // twenty-digit number does not fit 64 bits either, so the reader must clamp while parsing. Text
  // that is no number reads as 0.
  const Case cases[] = {
      {"-16", -16},
      {"2147483647", INT32_MAX},
      {"4294967296", INT32_MAX},
      {"99999999999999999999", INT32_MAX},
      {"-2147483649", INT32_MIN},
      {"junk", 0},
  };
  for (const Case& c : cases) {
    // The same text goes into both attributes, so height and width must follow the same rule.
    auto chat = Chat(kUsers + "<Text val=\"x\"/><Font Name=\"Arial\" Height=\"" + c.height + "\" Width=\"" +
                     c.height + "\"/>");
    ASSERT_NE(chat, nullptr) << c.height;
    EXPECT_EQ(chat->data.font.lfHeight, c.expected) << c.height;
    EXPECT_EQ(chat->data.font.lfWidth, c.expected) << c.height;
  }
}

TEST(ChatReaders, LongTextsArriveWhole) {
  // 3,000 CJK characters: 9,000 bytes, far past the first 512-character buffer.
  std::string utf8;
  std::wstring wide;
  // Both forms of the text grow together, three UTF-8 bytes for each wide character, so a cut or a
  // character split at a buffer border shows up in the comparison.
  for (int i = 0; i < 3000; ++i) {
    utf8 += "\xe6\xb5\x8b";
    wide += L'\u6d4b';
  }
  auto chat = Chat(kUsers + "<Text val=\"" + utf8 + "\"/>");
  ASSERT_NE(chat, nullptr);
  EXPECT_EQ(chat->data.strText, wide);
}

TEST(ChatReaders, ModerationAndFileOffer) {
  auto check = Receive<ChatMsgCheckMsg>("<cmd id=\"6629\"><SerialNumber val=\"44\"/></cmd>");
  ASSERT_NE(check, nullptr);
  // With only the serial number given, the checking user reads as 0xFFFFFFFF and the result as -1,
  // so an absent result can be told from a real 0.
  EXPECT_EQ(check->data, std::make_tuple(44u, 0xFFFFFFFFu, -1));
  check = Receive<ChatMsgCheckMsg>(
      "<cmd id=\"6629\"><SerialNumber val=\"44\"/><CheckUserID val=\"3\"/><CheckResult val=\"1\"/></cmd>");
  EXPECT_EQ(check->data, std::make_tuple(44u, 3u, 1));
  // The serial number ties the result to a chat; without it nothing is posted.
  EXPECT_EQ(Receive<ChatMsgCheckMsg>("<cmd id=\"6629\"><CheckResult val=\"1\"/></cmd>"), nullptr);

  // The GUID is in lower case and the server fields stand in another order than the writer uses,
  // so the reader must go by element names and not by position.
  auto offer = Receive<SendFileMsg>(
      "<cmd id=\"6616\"><SrcUserID val=\"5\"/><FileInfo><Guid val=\"{f9c9b576-de20-47f0-aec1-2217f2483a25}\"/>"
      "<Name val=\"\xe6\x8a\xa5\xe5\x91\x8a.pdf\"/><Size val=\"123456\"/><SrvAppID val=\"61\"/><CheckCode val=\"999\"/>"
      "<SrvAddrLink val=\"tcp:files.example:1089;\"/></FileInfo></cmd>");
  ASSERT_NE(offer, nullptr);
  const auto& [src, file, name, size, server] = offer->data;
  EXPECT_EQ(src, 5u);
  EXPECT_TRUE(file == kFile);
  EXPECT_EQ(name, L"\u62a5\u544a.pdf");
  EXPECT_EQ(size, 123456u);
  EXPECT_EQ(server.nAppID, 61);
  EXPECT_EQ(server.nCheckCode, 999);
  EXPECT_EQ(server.strLink, L"tcp:files.example:1089;");
  EXPECT_EQ(Receive<SendFileMsg>("<cmd id=\"6616\"><SrcUserID val=\"5\"/></cmd>"), nullptr) << "FileInfo required";
  // FileInfo only has to be present. An empty one still posts an offer, with source and size 0.
  auto bare = Receive<SendFileMsg>("<cmd id=\"6616\"><FileInfo/></cmd>");
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(std::get<0>(bare->data), 0u);
  EXPECT_EQ(std::get<3>(bare->data), 0u);
}

// Call-outs and group rooms: each writer goes to the fake server on a session, and the
// server's scripted replies come back to the owner as messages.
class CallGroupSessions : public ::testing::Test {
 protected:
  static constexpr uint16_t kAppId = 11;

  // Each step needs the one before it: the server's address exists after Start, and the owner's
  // callback needs the processor's pump. The test body begins only after the created event has
  // been logged, since the writers need a live session.
  void SetUp() override {
    ASSERT_TRUE(server.Start(kAppId, SESSION_SECURITY_NONE));
    ASSERT_TRUE(processor.Init(AppPump()));
    ASSERT_NE(processor.Create2(server.AddrLink(), kAppId, log.Callback()), 0);
    ASSERT_TRUE(Pump([&] { return log.Count(SESSION_EVENT_CREATED) == 1; }));
  }
  // Callbacks already queued on the main loop are run here, while the log they may write to still
  // exists.
  void TearDown() override {
    processor.Closed();
    platform::ProcessMainLoop().RunUntilIdle();
  }
  // Waits for the next data record the owner sees; null when none comes.
  const Seen* NextData() {
    // Counted even when the wait then times out, so after a failure the following call waits for
    // the record after the one that never came.
    const size_t want = ++m_taken;
    if (!Pump([&] { return log.Count(SESSION_EVENT_DATA) >= want; })) return nullptr;
    size_t n = 0;
    for (const Seen& s : log.seen)
      if (s.event == SESSION_EVENT_DATA && ++n == want) return &s;
    return nullptr;
  }
  // Takes the records strictly in order of arrival. Null means no record came in time; an
  // unexpected command number or message type is reported as a test failure here.
  template <class Message>
  std::shared_ptr<Message> Next(uint32_t command) {
    const Seen* seen = NextData();
    if (!seen) return nullptr;
    EXPECT_EQ(seen->command, command);
    auto message = std::dynamic_pointer_cast<Message>(seen->message);
    EXPECT_NE(message, nullptr);
    return message;
  }
  // The index counts the commands the server received, from 0. A fatal assertion cannot be used in
  // a function that returns a value, so a timeout is reported and an empty string returned.
  std::string Sent(size_t index) {
    EXPECT_TRUE(server.WaitForCommands(index + 1, 5000));
    const auto commands = server.Commands();
    return index < commands.size() ? commands[index].text : std::string();
  }

  FakeConfServer server{Framework()};
  ServerMsgProcessor processor{new MeetingServerEventProcess};
  CallbackLog log;

 private:
  // Number of data records the test has already asked for.
  size_t m_taken = 0;
};

CallInfo Callee(uint32_t id, const wchar_t* number, const wchar_t* nick, uint8_t byNumber) {
  CallInfo callee;
  callee.dwCalleeUserID = id;
  callee.strCalleeNum = number;
  callee.strCalleeNickName = nick;
  // With this flag set, the writer sends 0 in place of the user id and the callee is known by
  // number alone.
  callee.bFlag2 = byNumber;
  return callee;
}

TEST_F(CallGroupSessions, CallOutsAndTheirReplies) {
  // Two replies to one request. The first has no result and no calls; the second mixes usable
  // entries with one that has an empty number and one that has no user id.
  server.OnCommand(6741, {{"<cmd id=\"6742\"><CallType val=\"2\"/></cmd>"},
                          {"<cmd id=\"6742\"><CallType val=\"2\"/><OprResult val=\"0\"/>"
                           "<ReqCallInfo><CalleeUserID val=\"31\"/><CalleeNum val=\"8001\"/></ReqCallInfo>"
                           "<ReqCallInfo><CalleeUserID val=\"32\"/><CalleeNum val=\"\"/></ReqCallInfo>"
                           "<ReqCallInfo><CalleeNum val=\"8003\"/></ReqCallInfo>"
                           "<ReqCallInfo><CalleeUserID val=\"34\"/><CalleeNum val=\"8004\"/></ReqCallInfo></cmd>"}});
  // Only three of these five replies may reach the owner: the one with an empty number and the one
  // without a state are to be dropped. They are followed by a good reply, so the test need not
  // wait for silence to see that they were skipped.
  server.OnCommand(6743, {{"<cmd id=\"6744\"><OprResult val=\"3\"/><CalleeNum val=\"+861234\"/></cmd>"},
                          {"<cmd id=\"6745\"><CallState val=\"802\"/><CalleeNum val=\"+861234\"/></cmd>"},
                          {"<cmd id=\"6744\"><CalleeNum val=\"\"/></cmd>"},
                          {"<cmd id=\"6745\"><CalleeNum val=\"+861234\"/></cmd>"},
                          {"<cmd id=\"6745\"><CallType val=\"3\"/><CallState val=\"804\"/>"
                           "<ReleaseCause val=\"16\"/><CalleeNum val=\"+861234\"/></cmd>"}});

  const std::list<CallInfo> none;
  // An empty list makes the writer refuse, and SendProtocolMsg passes that on as false.
  EXPECT_FALSE(processor.SendProtocolMsg(&Proto::WriteCallUserReq, CallInfo::CallType(2), none));
  EXPECT_FALSE(processor.SendProtocolMsg(&Proto::WriteCallUserListReq, CallInfo::CallType(2), none));
  // Sent as a marker: since it turns up as the server's first command, neither refused call-out
  // reached the wire.
  ASSERT_TRUE(processor.SendProtocolMsg(&Proto::WriteCallUserAnswer, 9u, 801u, CallInfo::CallType(1)));
  EXPECT_EQ(Sent(0), R"(<cmd id="6746"><CallType val="1" /><CallerUserID val="9" /><RoomID val="801" /></cmd>)")
      << "the empty call-outs sent nothing before it";

  // The second callee is flagged as called by number, so its id 40 must not appear in the request,
  // where CalleeUserID is 0.
  const std::list<CallInfo> callees = {Callee(31, L"8001", L"Room A", 0), Callee(40, L"+861234", L"\u524d\u53f0", 1)};
  ASSERT_TRUE(processor.SendProtocolMsg(&Proto::WriteCallUserReq, CallInfo::CallType(2), callees));
  EXPECT_EQ(Sent(1),
            "<cmd id=\"6741\"><CallType val=\"2\" /><ReqCallInfo><CalleeUserID val=\"31\" /><CalleeNum val=\"8001\" />"
            "<CalleeNickName val=\"Room A\" /></ReqCallInfo><ReqCallInfo><CalleeUserID val=\"0\" />"
            "<CalleeNum val=\"+861234\" /><CalleeNickName val=\"\xe5\x89\x8d\xe5\x8f\xb0\" /></ReqCallInfo></cmd>");
  // Every 6741 is answered with both scripted replies.
  auto failed = Next<CallUserRepMsg>(6742);
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(std::get<0>(failed->data), CallInfo::CallType(2));
  // An absent result reads as -1, which keeps it apart from 0, the result of the reply that places
  // calls.
  EXPECT_EQ(std::get<1>(failed->data), -1) << "no OprResult";
  EXPECT_TRUE(std::get<2>(failed->data).empty());

  auto placed = Next<CallUserRepMsg>(6742);
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(std::get<1>(placed->data), 0);
  const std::list<CallInfo>& calls = std::get<2>(placed->data);
  // Of the four entries, 31 and 34 remain. Fatal, because front() and back() are used next.
  ASSERT_EQ(calls.size(), 2u) << "entries without a user id or a number add nothing";
  EXPECT_EQ(calls.front().dwCalleeUserID, 31u);
  EXPECT_EQ(calls.front().strCalleeNum, L"8001");
  EXPECT_EQ(calls.front().nCallState, 800) << "a new call";
  EXPECT_EQ(calls.front().bFlag1, 1);
  EXPECT_EQ(calls.back().dwCalleeUserID, 34u);

  // The list request carries just the numbers, inside one ReqCallList, so ids and nicknames are
  // not sent. It goes out only after both 6742 replies have been taken, which keeps the order of
  // the records certain.
  ASSERT_TRUE(processor.SendProtocolMsg(&Proto::WriteCallUserListReq, CallInfo::CallType(1), callees));
  EXPECT_EQ(Sent(2),
            "<cmd id=\"6743\"><CallType val=\"1\" /><ReqCallList><CalleeNum val=\"8001\" />"
            "<CalleeNum val=\"+861234\" /></ReqCallList></cmd>");
  auto listed = Next<CallUserListRepMsg>(6744);
  ASSERT_NE(listed, nullptr);
  EXPECT_EQ(std::get<0>(listed->data), CallInfo::CallType(1)) << "CallType absent";
  EXPECT_EQ(std::get<1>(listed->data), 3);
  EXPECT_EQ(std::get<2>(listed->data).strCalleeNum, L"+861234");
  auto state = Next<CallStateNotifyMsg>(6745);
  ASSERT_NE(state, nullptr);
  // The reply has neither CallType nor ReleaseCause, so they read as type 1 and cause -1.
  EXPECT_EQ(state->data, std::make_tuple(CallInfo::CallType(1), 802, -1, std::wstring(L"+861234")));
  // The empty number and the missing state post nothing: the next is the last reply.
  auto released = Next<CallStateNotifyMsg>(6745);
  ASSERT_NE(released, nullptr);
  EXPECT_EQ(released->data, std::make_tuple(CallInfo::CallType(3), 804, 16, std::wstring(L"+861234")));
  // Two replies to 6741 and three to 6743 make five records. Waiting 200 ms for a sixth shows that
  // the dropped replies do not arrive late.
  EXPECT_FALSE(Pump([&] { return log.Count(SESSION_EVENT_DATA) > 5; }, 200));
}

TEST_F(CallGroupSessions, GroupRoomsAndTheirNotices) {
  // A room without a RoomID is skipped. The first notice then has nothing left and is not posted
  // at all, while the second keeps 901 and 902 from around the skipped one.
  server.OnCommand(6523, {{"<cmd id=\"6623\"><RoomInfo><Theme val=\"no id\"/></RoomInfo></cmd>"},
                          {"<cmd id=\"6623\"><RoomInfo><RoomID val=\"901\"/><Theme val=\"\xe7\xbb\x84 A\"/>"
                           "<Creator val=\"5\"/><Duration val=\"30\"/><EnableJoin val=\"0\"/></RoomInfo>"
                           "<RoomInfo><Theme val=\"skipped\"/></RoomInfo><RoomInfo><RoomID val=\"902\"/>"
                           "<MaxUserCount val=\"6\"/><EnableLeave val=\"0\"/></RoomInfo></cmd>"}});
  // The two invitations differ in the token: the empty one must be dropped, and only the second
  // may reach the owner.
  server.OnCommand(6524, {{"<cmd id=\"6624\"><SrcUserID val=\"5\"/><Right val=\"2\"/><RoomID val=\"901\"/>"
                           "<RoomSrvNodeID val=\"node-9\"/><Token val=\"\"/><SrvAddr val=\"tcp:10.0.0.9:1089\"/></cmd>"},
                          {"<cmd id=\"6624\"><SrcUserID val=\"5\"/><Right val=\"2\"/><RoomID val=\"901\"/>"
                           "<RoomSrvNodeID val=\"node-9\"/><Token val=\"tok\"/><SrvAddr val=\"tcp:10.0.0.9:1089\"/>"
                           "<Theme val=\"\xe7\xbb\x84 A\"/><Creator val=\"5\"/></cmd>"}});
  // The second notice has an RoomID without a value between two good ones, so the reader must pass
  // over it and go on.
  server.OnCommand(6525, {{"<cmd id=\"6625\"/>"}, {"<cmd id=\"6625\"><RoomID val=\"901\"/><RoomID/><RoomID val=\"902\"/></cmd>"}});
  server.OnCommand(6526, {{"<cmd id=\"6626\"/>"}, {"<cmd id=\"6626\"><SrcUserID val=\"12\"/></cmd>"}});

  GroupRoomInfo room;
  room.strTheme = L"\u7ec4 A";
  room.nMaxUserCount = 6;
  room.bEnableJoin = 1;
  room.bEnableLeave = 0;
  // The map is walked in order of user id, so the expected element lists 12 before 13.
  room.mapUserRight = {{12, 1}, {13, 0}};
  ASSERT_TRUE(processor.SendProtocolMsg(&Proto::WriteCreateGroupRoom, std::list<GroupRoomInfo>{room}));
  // The request has no RoomID; the ids come with the server's notice.
  EXPECT_EQ(Sent(0),
            "<cmd id=\"6523\"><RoomInfo><Theme val=\"\xe7\xbb\x84 A\" /><MaxUserCount val=\"6\" /><EnableJoin val=\"1\" />"
            "<EnableLeave val=\"0\" /><User><ID val=\"12\" /><Right val=\"1\" /></User><User><ID val=\"13\" />"
            "<Right val=\"0\" /></User></RoomInfo></cmd>");
  auto rooms = Next<GroupRoomInfoMsg>(6623);
  ASSERT_NE(rooms, nullptr) << "the first notice, whose only room has no RoomID, posted nothing";
  ASSERT_EQ(rooms->data.size(), 2u);
  const GroupRoomInfo& first = rooms->data.front();
  EXPECT_EQ(first.dwRoomID, 901u);
  EXPECT_EQ(first.strTheme, L"\u7ec4 A");
  EXPECT_EQ(first.dwCreator, 5u);
  EXPECT_EQ(first.dwDuration, 30u);
  EXPECT_EQ(first.bEnableJoin, 0);
  // The first room leaves out EnableLeave and MaxUserCount, which read as allowed and as -1. The
  // second room gives both, so the defaults are seen not to override sent values.
  EXPECT_EQ(first.bEnableLeave, 1);
  EXPECT_EQ(first.nMaxUserCount, -1);
  EXPECT_EQ(rooms->data.back().nMaxUserCount, 6);
  EXPECT_EQ(rooms->data.back().bEnableLeave, 0);

  const std::map<uint32_t, uint8_t> members = {{14, 2}};
  ASSERT_TRUE(processor.SendProtocolMsg(&Proto::WriteInviteGroupRoomUser, 901u, members));
  // The same user entry as in the create request, an ID with a Right, here directly under the
  // command.
  EXPECT_EQ(Sent(1), R"(<cmd id="6524"><RoomID val="901" /><User><ID val="14" /><Right val="2" /></User></cmd>)");
  auto invite = Next<GroupRoomInviteMsg>(6624);
  ASSERT_NE(invite, nullptr) << "the invitation with an empty Token posted nothing";
  // The sender and the right come apart from the room, whose record holds the node, token and
  // address of its server.
  const auto& [sender, right, invited] = invite->data;
  EXPECT_EQ(sender, 5u);
  EXPECT_EQ(right, 2);
  EXPECT_EQ(invited.dwRoomID, 901u);
  EXPECT_EQ(invited.strRoomSrvNodeID, "node-9");
  EXPECT_EQ(invited.strToken, "tok");
  EXPECT_EQ(invited.strSrvAddr, "tcp:10.0.0.9:1089");
  EXPECT_EQ(invited.strTheme, L"\u7ec4 A");

  ASSERT_TRUE(processor.SendProtocolMsg(&Proto::WriteCloseGroupRoom, std::list<uint32_t>{901, 902}));
  EXPECT_EQ(Sent(2), R"(<cmd id="6525"><RoomID val="901" /><RoomID val="902" /></cmd>)");
  auto closed = Next<CloseGroupRoomMsg>(6625);
  ASSERT_NE(closed, nullptr) << "the notice without a room posted nothing";
  // The notice lists three RoomID elements, and the one without a value adds no entry, not a room
  // 0.
  EXPECT_EQ(closed->data, (std::list<uint32_t>{901, 902}));

  // The request can name several users, whereas the notice that comes back carries the single user
  // it is from.
  ASSERT_TRUE(processor.SendProtocolMsg(&Proto::WriteUserEnterMainRoomReq, std::list<uint32_t>{12, 13}));
  EXPECT_EQ(Sent(3), R"(<cmd id="6526"><UserID val="12" /><UserID val="13" /></cmd>)");
  auto back = Next<UserEnterMainRoomMsg>(6626);
  ASSERT_NE(back, nullptr);
  // The scripted notice without a SrcUserID came first and posted nothing, so this is already the
  // second one.
  EXPECT_EQ(back->data, 12u);
  // One record from each of the four commands is expected. A fifth within 200 ms would mean that
  // one of the incomplete notices was posted after all.
  EXPECT_FALSE(Pump([&] { return log.Count(SESSION_EVENT_DATA) > 4; }, 200));
}

}  // namespace
}  // namespace meetingcore::chatcalltest
