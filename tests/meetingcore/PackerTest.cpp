// The printed command, the packed body both ways, and what the writer refuses.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "base/WXmlParser.h"
#include "clientcommon/meetingcore/CConfMsgProcessor.h"
#include "clientcommon/meetingcore/ConfMsgParser.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "clientcommon/meetingcore/XmlMsgPacker.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "gantrel/sessionmanager/SessionTypes.h"
#include "platform/main_loop.h"
#include "tests/meetingcore/CoreFramework.h"
#include "tests/support/ConfDataContainerStandIn.h"
#include "tests/support/FakeConfServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextLogRecorder.h"

namespace {

using testsupport::ConfPacking;
using testsupport::FakeConfServer;

// A command with one text child V.
std::string PrintWithValue(const char* value) {
  TiXmlElement cmd("cmd");
  WXmlParser_SetCommand(&cmd, 6509);
  WXmlParser_AddStringValue(&cmd, "V", value);
  return XmlMsgPacker::Print(&cmd);
}

// A printed command of exactly `length` bytes.
std::string CommandOfLength(size_t length) {
  const std::string frame = PrintWithValue("");
  return PrintWithValue(std::string(length - frame.size(), 'x').c_str());
}

struct PackerLogCapture {
  testsupport::TextLogRecorder log;
  PackerLogCapture() { meetingcore::SetCoreLog(&log); }
  ~PackerLogCapture() { meetingcore::SetCoreLog(nullptr); }
};

TEST(ConfPacker, PrintsTheParticipantStateExampleByteForByte) {
  TiXmlElement cmd("cmd");
  WXmlParser_SetCommand(&cmd, 6509);
  WXmlParser_AddIntValue(&cmd, "UserID", 1001);
  WXmlParser_AddIntValue(&cmd, "DataState", 2);
  EXPECT_EQ(XmlMsgPacker::Print(&cmd), R"(<cmd id="6509"><UserID val="1001" /><DataState val="2" /></cmd>)");
}

TEST(ConfPacker, EscapesValuesAsTinyXmlDoesAndXmllintReadsThemBack) {
  struct Case {
    const char* value;
    const char* printed;  // the V element as printed
    bool readsBack;       // xmllint gives the value back unchanged
  };
  const Case cases[] = {
      {"a&b", R"(<V val="a&amp;b" />)", true},
      {"a<b>c", R"(<V val="a&lt;b&gt;c" />)", true},
      {"a\tb", R"(<V val="a&#x09;b" />)", true},
      {"say \"hi\"", R"(<V val='say &quot;hi&quot;' />)", true},
      {"it's", R"(<V val="it&apos;s" />)", true},
      {"caf\xC3\xA9", "<V val=\"caf\xC3\xA9\" />", true},
      // A hexadecimal reference passes through unchanged, so a reader sees its character.
      {"&#x41;", R"(<V val="&#x41;" />)", false},
      // Only that shape: anything else is an ampersand like any other.
      {"&#x4;", R"(<V val="&amp;#x4;" />)", true},
  };
  testsupport::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const std::string printed = PrintWithValue(c.value);
    EXPECT_EQ(printed, std::string(R"(<cmd id="6509">)") + c.printed + "</cmd>");
    testsupport::WriteFile(dir / "cmd.xml", printed);
    EXPECT_EQ(testsupport::Shell("xmllint --noout " + dir / "cmd.xml"), 0);
    if (c.readsBack) {
      EXPECT_EQ(testsupport::ShellOutput("xmllint --xpath 'string(/cmd/V/@val)' " + dir / "cmd.xml"),
                std::string(c.value) + "\n");
    }
  }
}

TEST(ConfPacker, NullTextAddsNoChildAndEmptyWideTextAnEmptyValue) {
  TiXmlElement cmd("cmd");
  WXmlParser_SetCommand(&cmd, 6512);
  WXmlParser_AddStringValue(&cmd, "Text", nullptr);
  WXmlParser_AddWStringValue(&cmd, "Name", L"");
  EXPECT_EQ(XmlMsgPacker::Print(&cmd), R"(<cmd id="6512"><Name val="" /></cmd>)");
}

TEST(ConfPacker, CompressesOnlyTextsLongerThan256Bytes) {
  struct Case {
    size_t length;
    uint8_t flag;
  };
  XmlMsgPacker packer;
  ASSERT_TRUE(packer.InitReceiver());
  for (const Case c : {Case{256, 0}, Case{257, 1}, Case{65535, 1}}) {
    SCOPED_TRACE(c.length);
    const std::string text = CommandOfLength(c.length);
    ASSERT_EQ(text.size(), c.length);
    const uint8_t* body = nullptr;
    uint32_t length = 0;
    ASSERT_TRUE(packer.Pack(text.c_str(), uint32_t(text.size()), &body, &length));
    EXPECT_EQ(body[0], c.flag);
    if (c.flag == 0) {
      EXPECT_EQ(length, c.length + 1);
    }
    std::string unpacked;
    ASSERT_TRUE(FakeConfServer::UnpackBody(std::vector<uint8_t>(body, body + length), &unpacked, nullptr));
    EXPECT_EQ(unpacked, text);
  }
  const std::string tooLong = CommandOfLength(65536);
  const uint8_t* body = nullptr;
  uint32_t length = 0;
  EXPECT_FALSE(packer.Pack(tooLong.c_str(), uint32_t(tooLong.size()), &body, &length));
}

TEST(ConfPacker, CompressedBodiesInflateWithZlibFlateAndPython) {
  XmlMsgPacker packer;
  ASSERT_TRUE(packer.InitReceiver());
  const std::string text = CommandOfLength(3000);
  const uint8_t* body = nullptr;
  uint32_t length = 0;
  ASSERT_TRUE(packer.Pack(text.c_str(), uint32_t(text.size()), &body, &length));
  ASSERT_EQ(body[0], 1);
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "body.z", std::string(reinterpret_cast<const char*>(body) + 1, length - 1));
  EXPECT_EQ(testsupport::ShellOutput("zlib-flate -uncompress < " + dir / "body.z"), text);
  EXPECT_EQ(testsupport::ShellOutput("/usr/bin/python3 -c 'import sys,zlib; "
                                     "sys.stdout.write(zlib.decompress(open(sys.argv[1],\"rb\").read()).decode())' " +
                                     dir / "body.z"),
            text);
}

TEST(ConfPacker, UnpacksALevelNineBodyFromPython) {
  const std::string text = CommandOfLength(5000);
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "cmd.xml", text);
  testsupport::Shell("/usr/bin/python3 -c 'import sys,zlib; open(sys.argv[2],\"wb\").write(b\"\\x01\"+zlib.compress("
                     "open(sys.argv[1],\"rb\").read(),9))' " +
                     dir / "cmd.xml" + " " + dir / "body");
  const std::string body = testsupport::ReadFile(dir / "body");
  ASSERT_GT(body.size(), 1u);
  XmlMsgPacker packer;
  ASSERT_TRUE(packer.InitReceiver());
  const char* out = nullptr;
  uint32_t outLength = 0;
  ASSERT_TRUE(packer.Unpack(reinterpret_cast<const uint8_t*>(body.data()), uint32_t(body.size()), &out, &outLength));
  EXPECT_EQ(std::string(out, outLength), text);
  EXPECT_EQ(out[outLength], '\0');
}

std::vector<uint8_t> ZlibOf(const std::string& text) {
  std::vector<uint8_t> body = FakeConfServer::PackBody(text, ConfPacking::kCompressed);
  return body;
}

TEST(ConfPacker, RefusesBadBodiesWithTheReadersLogLine) {
  const std::string reply = R"(<cmd id="30011"><Result val="0" /></cmd>)";
  std::vector<uint8_t> damaged = ZlibOf(reply);
  damaged[damaged.size() / 2] ^= 0x5A;
  // A well-formed reply padded to a length the receiver must not take.
  const auto padded = [&](size_t length) { return reply + std::string(length - reply.size(), ' '); };
  struct Case {
    const char* name;
    std::vector<uint8_t> body;
  };
  const Case cases[] = {
      {"one byte", {0}},
      {"flag 2", {2, '<', 'c', '>'}},
      {"damaged zlib", damaged},
      {"inflates to 65,537 bytes", ZlibOf(padded(65537))},
      {"inflates past 64 KiB", ZlibOf(padded(70000))},
      {"stored 65,537 bytes", FakeConfServer::PackBody(padded(65537), ConfPacking::kStored)},
      // The XML parser would abort on a tag opened at the very end.
      {"a lone open tag", FakeConfServer::PackBody("<", ConfPacking::kStored)},
      {"an open tag before the end", FakeConfServer::PackBody("<cmd id=\"30011\"><  \n", ConfPacking::kStored)},
      {"an open tag before a zero byte", {0, '<', ' ', 0, '<', 'c', 'm', 'd', '/', '>'}},
  };
  struct Counter final : IConfEventCallback {
    int calls = 0;
    void OnFrontUserLogoutRep() override { ++calls; }
  } callback;
  PackerLogCapture capture;
  ConfMsgParser parser;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    capture.log.Clear();
    parser.ProcessMsg(1, c.body.data(), uint32_t(c.body.size()), &callback);
    EXPECT_EQ(capture.log.Lines(), std::vector<std::string>{"ProcessMsg: cann't En Data.\n"});
  }
  EXPECT_EQ(callback.calls, 0);
  // The same reply, intact or padded to 65,535 or to 65,536 bytes (a peer may send a
  // body that inflates to 64 KiB), goes through.
  for (const std::vector<uint8_t>& good : {ZlibOf(reply), ZlibOf(padded(65535)), ZlibOf(padded(65536)),
                                           FakeConfServer::PackBody(padded(65535), ConfPacking::kStored),
                                           FakeConfServer::PackBody(padded(65536), ConfPacking::kStored)})
    parser.ProcessMsg(1, good.data(), uint32_t(good.size()), &callback);
  EXPECT_EQ(callback.calls, 5);
}

TEST(ConfPacker, StoredTextComesBackZeroTerminated) {
  XmlMsgPacker packer;
  ASSERT_TRUE(packer.InitReceiver());
  // Fill the receive buffer first, so a missing terminator would show.
  const std::vector<uint8_t> big = FakeConfServer::PackBody(std::string(1000, 'y'), ConfPacking::kStored);
  ASSERT_TRUE(packer.Unpack(big.data(), uint32_t(big.size()), nullptr, nullptr));
  const std::vector<uint8_t> small = FakeConfServer::PackBody("<cmd/>", ConfPacking::kStored);
  const char* text = nullptr;
  uint32_t length = 0;
  ASSERT_TRUE(packer.Unpack(small.data(), uint32_t(small.size()), &text, &length));
  EXPECT_STREQ(text, "<cmd/>");
}

TEST(ConfWriter, SendsNothingBeforeInitOrAfterUninit) {
  PackerLogCapture capture;
  CConfMsgProcessor writer;
  TiXmlElement cmd("cmd");
  WXmlParser_SetCommand(&cmd, 6509);
  EXPECT_EQ(writer.WriteCmd(&cmd, 1, true), E_UNEXPECTED);
  EXPECT_FALSE(writer.Init(nullptr));
  EXPECT_EQ(writer.WriteCmd(&cmd, 1, true), E_UNEXPECTED);
  EXPECT_EQ(capture.log.CountContaining("Write:"), 0u);
  // No id: nothing to send, whatever the state.
  TiXmlElement bare("cmd");
  EXPECT_EQ(writer.WriteCmd(&bare, 1, true), 0);
  EXPECT_EQ(writer.GetWriterState(), 0);
}

TEST(ConfWriter, SendsNothingAfterUninitOnALiveSession) {
  constexpr uint16_t kApp = 11;
  constexpr uint32_t kWaitMs = 10000;
  FakeConfServer server(coretest::Framework());
  ASSERT_TRUE(server.Start(kApp, SESSION_SECURITY_NONE));
  testsupport::ConfDataContainerStandIn container;
  ASSERT_TRUE(container.Start(coretest::ClientManager()));
  struct Created final : IConfEventCallback {
    bool created = false;
    void OnSessionCreated(uint16_t) override { created = true; }
  } created;
  SessionEventProcessor* processor = container.GetSessionEventProcessorMap()->GetSessionEventProcessor(0);
  processor->SetCallback(&created);
  WBASE_NOTIFY notify;
  container.GetSessionMsgHandler()->GetSessionNotify(&notify);
  const uint16_t id =
      coretest::ClientManager()->CreateSession(server.AddrLink().c_str(), SESSION_TYPE_STREAM, kApp, &notify);
  ASSERT_NE(id, 0);
  ASSERT_TRUE(platform::ProcessMainLoop().PumpUntil([&] { return created.created; }, kWaitMs));

  CConfMsgProcessor writer;
  ASSERT_TRUE(writer.Init(coretest::ClientManager()));
  TiXmlElement first("cmd"), dropped("cmd"), last("cmd");
  WXmlParser_SetCommand(&first, 6509);
  WXmlParser_SetCommand(&dropped, 6510);
  WXmlParser_SetCommand(&last, 6511);
  EXPECT_EQ(writer.WriteCmd(&first, id, false), S_OK);
  writer.Uninit();
  EXPECT_EQ(writer.WriteCmd(&dropped, id, false), E_UNEXPECTED);
  // Bound again, a later command arrives; had the dropped one gone out, it would be
  // before it on the same stream.
  ASSERT_TRUE(writer.Init(coretest::ClientManager()));
  EXPECT_EQ(writer.WriteCmd(&last, id, false), S_OK);
  ASSERT_TRUE(server.WaitForCommands(2, kWaitMs));
  std::vector<int32_t> received;
  for (const testsupport::FakeConfCommand& command : server.Commands()) received.push_back(command.commandId);
  EXPECT_EQ(received, (std::vector<int32_t>{6509, 6511}));
  processor->SetCallback(nullptr);
  coretest::ClientManager()->CloseSession(id);
  platform::ProcessMainLoop().RunUntilIdle();
}

TEST(ConfWriter, LogLinesMaskEverySecretByItsByteLength) {
  TiXmlElement cmd("cmd");
  WXmlParser_SetCommand(&cmd, 6501);
  WXmlParser_AddStringValue(&cmd, "UserPassword", "p\xC3\xA4ss");
  WXmlParser_AddStringValue(&cmd, "RoomPassword", "room");
  WXmlParser_AddStringValue(&cmd, "Token", "tok-123");
  WXmlParser_AddStringValue(&cmd, "UserName", "alice");
  TiXmlElement group("Chair");
  WXmlParser_AddStringValue(&group, "ChairPwd", "cp");
  WXmlParser_AddIntValue(&group, "CheckCode", 4711);
  cmd.InsertEndChild(group);
  EXPECT_EQ(CConfMsgProcessor::PrintForLog(&cmd),
            R"(<cmd id="6501"><UserPassword val="*****" /><RoomPassword val="****" /><Token val="*******" />)"
            R"(<UserName val="alice" /><Chair><ChairPwd val="**" /><CheckCode val="****" /></Chair></cmd>)");
  // The element itself keeps the real values.
  EXPECT_STREQ(WXmlParser_GetStringValue(&cmd, "Token", nullptr, 0), "tok-123");
}

}  // namespace
