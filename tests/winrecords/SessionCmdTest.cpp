// Commands over a real session to the fake conference server: SendCmd, and what the
// landed conference core writes for layouts and chat, read back by the readers here.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "base/WXmlParser.h"
#include "clientcommon/meetingcore/CConfMsgProcessor.h"
#include "clientcommon/meetingcore/ConfRecords.h"
#include "clientcommon/meetingcore/WndStateInfo.h"
#include "clientcommon/meetingcore/XmlMsgPacker.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "tests/support/FakeConfServer.h"
#include "tests/support/SessionEventPump.h"
#include "tests/support/TestFramework.h"
#include "windows/client/meetingcore/ChatRecords.h"
#include "windows/client/meetingcore/LayoutRecords.h"
#include "windows/client/meetingcore/SessionMsg.h"

namespace {

using testsupport::FakeConfServer;

// Passed both to the fake server's Start and to CreateSession, so the two sides must keep using
// the same value.
constexpr uint16_t kRecordsApp = 23;
constexpr uint32_t kWaitMs = 10000;

// The sending side of a server processor: its session, its session manager and the
// packer its SendData uses.
class TestProcessor {
 public:
  uint16_t SessionId() const { return m_sessionId; }
  ISessionManager2* SessionManager() const { return m_manager; }
  // Refuses an element without a command number before the packer sees it. The id is read only for
  // that check, so its value goes no further.
  bool SendData(TiXmlElement* cmd) {
    uint16_t id = 0;
    if (!WXmlParser_GetCommand(cmd, &id)) return false;
    return SUCCEEDED(m_packer.SendXml(cmd, m_sessionId));
  }
  // Until this runs, SessionId() is 0 and SessionManager() is null, the state in which SendCmd
  // must not call its writer. The manager is only borrowed, and the packer needs it before the
  // first SendData.
  void Bind(ISessionManager2* manager, uint16_t sessionId) {
    m_manager = manager;
    m_sessionId = sessionId;
    m_packer.Init(manager, 1);
  }

 private:
  uint16_t m_sessionId = 0;
  ISessionManager2* m_manager = nullptr;
  XmlMsgPacker m_packer;
};

// A client session to a started fake server.
class RecordsSession : public ::testing::Test {
 protected:
  // The server must be listening before CreateSession uses its address. CreateSession returns an
  // id at once, but the session counts as usable only after the created event, so the tests start
  // sending only once that has been seen.
  void SetUp() override {
    ASSERT_TRUE(m_server.Start(kRecordsApp, SESSION_SECURITY_NONE));
    WBASE_NOTIFY notify = m_pump.Notify();
    m_sessionId = testsupport::ClientManager()->CreateSession(m_server.AddrLink().c_str(), SESSION_TYPE_STREAM,
                                                              kRecordsApp, &notify);
    ASSERT_NE(m_sessionId, 0);
    // This loop only sleeps and runs no events itself, so the pump has to set the flag from
    // another thread. With steps of 10 ms it gives up after 1000 rounds.
    for (int waited = 0; !m_created.load() && waited < int(kWaitMs); waited += 10) usleep(10 * 1000);
    ASSERT_TRUE(m_created.load());
  }
  // Runs after a failed SetUp too, hence the test for id 0. The session is closed while the pump
  // still runs, and the pump stops last.
  void TearDown() override {
    if (m_sessionId) testsupport::ClientManager()->CloseSession(m_sessionId);
    m_pump.Stop();
  }

  FakeConfServer m_server{testsupport::Framework()};
  // Atomic because the pump's callback sets it while SetUp polls it. It is declared before m_pump,
  // whose callback writes to it, so it is also destroyed after the pump.
  std::atomic<bool> m_created{false};
  testsupport::SessionEventPump m_pump{testsupport::ClientManager(), [this](uint32_t, SESSION_EVENT2* event) {
                                         if (event->type == SESSION_EVENT_CREATED) m_created = true;
                                       }};
  uint16_t m_sessionId = 0;
};

// The marker is ASCII, so size is also its length in bytes and the body grows by exactly one byte
// per step. The tests rely on that to hit a given body length.
bool WriteMarker(TiXmlElement* cmd, int size) {
  WXmlParser_SetCommand(cmd, 6518);
  WXmlParser_AddStringValue(cmd, "Msg", std::string(size_t(size), 'm').c_str());
  return true;
}

TEST_F(RecordsSession, SendCmdSendsOnlyWithASessionAndAWillingWriter) {
  // Left unbound on purpose, so the first SendCmd meets session id 0 and a null manager.
  TestProcessor processor;
  int calls = 0;
  // No session yet: the writer is not even called.
  EXPECT_FALSE(meetingcore::SendCmd(processor, [&](TiXmlElement* cmd, int size) { ++calls; return WriteMarker(cmd, size); }, 8));
  EXPECT_EQ(calls, 0);
  processor.Bind(testsupport::ClientManager(), m_sessionId);
  // This writer takes no extra argument, unlike WriteMarker with its size. It sets a command
  // number before it refuses, so only its false result can keep 6510 from being sent.
  EXPECT_FALSE(meetingcore::SendCmd(processor, [&](TiXmlElement* cmd) {
    ++calls;
    WXmlParser_SetCommand(cmd, 6510);
    return false;
  }));
  EXPECT_EQ(calls, 1);
  // The 8-byte marker keeps the body short and the 400-byte one makes it long, so the two commands
  // must arrive with different flags.
  EXPECT_TRUE(meetingcore::SendCmd(processor, WriteMarker, 8));
  EXPECT_TRUE(meetingcore::SendCmd(processor, WriteMarker, 400));
  // The wait ends at two commands, and the exact count after it catches an extra one. Had 6510
  // gone out, it would have been sent first and shown up as commands[0].
  ASSERT_TRUE(m_server.WaitForCommands(2, kWaitMs));
  const auto commands = m_server.Commands();
  ASSERT_EQ(commands.size(), 2u);  // the refused 6510 never went out
  EXPECT_EQ(commands[0].commandId, 6518);
  EXPECT_EQ(commands[0].flag, 0);
  // The pattern stops at the closing quote, so it fixes the length of the value at eight but not
  // how the element is closed.
  EXPECT_NE(commands[0].text.find("<Msg val=\"mmmmmmmm\""), std::string::npos) << commands[0].text;
  EXPECT_EQ(commands[1].commandId, 6518);
  EXPECT_EQ(commands[1].flag, 1);
  // The marker is found as plain text although the flag is 1, so the fake server's text is the
  // body after decompression.
  EXPECT_NE(commands[1].text.find(std::string(400, 'm')), std::string::npos);
}

TEST_F(RecordsSession, BodiesOfUpTo256BytesGoPlainLongerOnesCompressed) {
  TestProcessor processor;
  processor.Bind(testsupport::ClientManager(), m_sessionId);
  // The first command tells how many bytes the element adds around its text.
  ASSERT_TRUE(meetingcore::SendCmd(processor, WriteMarker, 8));
  ASSERT_TRUE(m_server.WaitForCommands(1, kWaitMs));
  // The command number and the markup are the same for each marker, so this difference stays
  // constant. Were it 40, markers of 216 and 217 bytes would give bodies of 256 and 257.
  const int overhead = int(m_server.Commands()[0].text.size()) - 8;
  ASSERT_GT(overhead, 0);
  ASSERT_TRUE(meetingcore::SendCmd(processor, WriteMarker, 256 - overhead));
  ASSERT_TRUE(meetingcore::SendCmd(processor, WriteMarker, 257 - overhead));
  // The count includes the first, measuring command, so the two boundary bodies are at indexes 1
  // and 2.
  ASSERT_TRUE(m_server.WaitForCommands(3, kWaitMs));
  const auto commands = m_server.Commands();
  ASSERT_EQ(commands.size(), 3u);
  EXPECT_EQ(commands[1].text.size(), 256u);
  EXPECT_EQ(commands[1].flag, 0);
  EXPECT_EQ(commands[2].text.size(), 257u);
  EXPECT_EQ(commands[2].flag, 1);
}

// The text the fake server received, parsed as the readers get it.
bool ParseReceived(const std::string& text, TiXmlElement* cmd) {
  // A null result from the parser is the failure. The length is passed along with the text.
  return WXmlParser_LoadCommand(cmd, text.c_str(), int(text.size())) != nullptr;
}

TEST_F(RecordsSession, ReadersReadWhatTheCoreWritesForLayoutAndChat) {
  CConfMsgProcessor writer;
  ASSERT_TRUE(writer.Init(testsupport::ClientManager()));
  // The processor has to know its session before the writes below, which name none themselves.
  writer.SetSessionID(m_sessionId);
  WndStateInfo screen0;
  screen0.nLayoutMode = 2;
  screen0.fullArea.lsID = {1};
  screen0.fullArea.nStyle = 3;
  screen0.tabArea.dwUserData = 1;
  // The third and fourth numbers of a block come back as nData and nUserData, so the second block
  // is read as 42 and 2.
  screen0.splitArea.lsBlock = {{0, 6, 41, 1}, {1, 6, 42, 2}};
  screen0.fullDataBlock = {0, 6, 41, 1};
  WndStateInfo screen1;
  // Only this screen sets an id; screen0 keeps its default and is looked up as 0 after reading.
  screen1.bScreenID = 1;
  screen1.nLayoutMode = 1;
  writer.WriteWndStateList({screen0, screen1}, 1);
  ::ChatMsgInfo chat;
  chat.dwSrcUserID = 3;
  chat.dwDstUserID = 0;
  chat.dwColor = 255;
  // The é takes two bytes in UTF-8, so the comparison below also shows that the text's encoding
  // survives the trip.
  chat.strText = "héllo";
  chat.dwSrcLiveUserID = 9;
  chat.bSrcUserType = 2;
  chat.strSrcLiveUserName = "Ana";
  ChatFontInfo font;
  font.lfHeight = -12;
  font.lfWeight = 400;
  font.lfItalic = 1;
  font.lfCharSet = 134;
  std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "Arial");
  EXPECT_TRUE(writer.WriteChatMsg(chat, &font));
  ASSERT_TRUE(m_server.WaitForCommands(2, kWaitMs));
  // A copy of the received commands, taken before the writer is shut down. The layout was written
  // first, so it is at index 0 and the chat at index 1.
  const auto commands = m_server.Commands();
  writer.Uninit();

  TiXmlElement layoutCmd("cmd");
  ASSERT_TRUE(ParseReceived(commands[0].text, &layoutCmd)) << commands[0].text;
  meetingcore::MeetingLayoutInfo layout;
  meetingcore::ReadLayoutUsersXml(&layoutCmd, &layout);
  EXPECT_EQ(layout.nForm, 2);
  EXPECT_EQ(layout.bValidFullMode, 1);
  ASSERT_EQ(layout.mapScreen.size(), 2u);
  const meetingcore::LayoutScreen& s0 = layout.mapScreen[0];
  EXPECT_EQ(s0.nLayoutMode, 2);
  EXPECT_EQ(s0.vecFullArea, std::vector<uint8_t>{1});
  EXPECT_EQ(s0.nFullStyle, 3);
  EXPECT_EQ(s0.area1.nUserData, 1);
  // Must be fatal, because front() and back() on an empty list are undefined.
  ASSERT_EQ(s0.area2.lsItem.size(), 2u);
  EXPECT_EQ(s0.area2.lsItem.front().nData, 41);
  EXPECT_EQ(s0.area2.lsItem.back().nData, 42);
  EXPECT_EQ(s0.area2.lsItem.back().nUserData, 2);
  EXPECT_EQ(s0.nFullDataID, 41);
  EXPECT_EQ(layout.mapScreen[1].nLayoutMode, 1);

  TiXmlElement chatCmd("cmd");
  ASSERT_TRUE(ParseReceived(commands[1].text, &chatCmd)) << commands[1].text;
  int32_t value = 0;
  EXPECT_EQ(std::string(WXmlParser_GetStringValue(&chatCmd, "Text", nullptr, 0)), "héllo");
  WXmlParser_GetIntValue(&chatCmd, "SrcUserID", &value);
  EXPECT_EQ(value, 3);
  // The same variable is read into twice. The expected 3 and 9 differ, so a read that left the old
  // value in place would fail.
  WXmlParser_GetIntValue(&chatCmd, "SrcLiveUserId", &value);
  EXPECT_EQ(value, 9);
  TiXmlElement* fontElement = chatCmd.FirstChildElement("Font");
  ASSERT_NE(fontElement, nullptr);
  // The font's numbers are attributes of one element, not children with a val, so they are
  // compared as text.
  EXPECT_STREQ(fontElement->Attribute("CharSet"), "134");
  EXPECT_STREQ(fontElement->Attribute("Italic"), "1");
  EXPECT_STREQ(fontElement->Attribute("Name"), "Arial");
}

}  // namespace
