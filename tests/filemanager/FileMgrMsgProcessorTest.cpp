// The file-list commands as they go on the wire, and the replies as the reader gets them.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "base/guid_text.h"
#include "filetransfer/manager/CFileMgrMsgProcessor.h"
#include "filetransfer/manager/FileManagerLog.h"
#include "tests/filemanager/ScriptedSessions.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextLogRecorder.h"

namespace filemanager_msg {

constexpr uint16_t kListApp = 40;
constexpr uint16_t kSession = 1;
constexpr GUID kGuidA = {0x11223344, 0x5566, 0x7788, {0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x01}};
constexpr GUID kGuidB = {0xA1B2C3D4, 0x0102, 0x0304, {0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C}};
const char* const kTextA = "{11223344-5566-7788-99aa-bbccddeeff01}";
const char* const kTextB = "{a1b2c3d4-0102-0304-0506-0708090a0b0c}";

// Every call the reader got, as a line.
class RecordingReader final : public IFileMgrMsgReader {
 public:
  std::vector<std::string> calls;
  std::vector<WFILELISTITEM> items;
  std::vector<FileConvertInfo> states;

  bool OnLoginRep(uint32_t user, uint16_t result, uint8_t right, uint8_t save) override {
    return Note("login " + std::to_string(user) + " " + std::to_string(result) + " " + std::to_string(right) + " " +
                std::to_string(save));
  }
  bool OnSendFileRep(const GUID& g, uint16_t r, uint32_t code, uint16_t app, const char* link) override {
    return Note("send " + Text(g) + " " + std::to_string(r) + " " + std::to_string(code) + " " +
                std::to_string(app) + " " + (link ? link : "(null)"));
  }
  bool OnAddFileRep(const GUID& g, uint16_t r) override { return Note("addfilerep " + Text(g) + " " + std::to_string(r)); }
  bool OnAddFile(const WFILELISTITEM& item) override {
    items.push_back(item);
    return Note("addfile " + Text(item.guidFile));
  }
  bool OnDelFileRep(const GUID& g, uint16_t r) override { return Note("delfilerep " + Text(g) + " " + std::to_string(r)); }
  bool OnDelFile(const GUID& g) override { return Note("delfile " + Text(g)); }
  bool OnAddDir(const WFILELISTITEM& item) override {
    items.push_back(item);
    return Note("adddir " + Text(item.guidFile));
  }
  bool OnDelDir(const GUID& g) override { return Note("deldir " + Text(g)); }
  bool OnAddDirRep(const GUID& g, uint16_t r) override { return Note("adddirrep " + Text(g) + " " + std::to_string(r)); }
  bool OnDelDirRep(const GUID& g, uint16_t r) override { return Note("deldirrep " + Text(g) + " " + std::to_string(r)); }
  bool OnRenameRep(const GUID& g, const wchar_t* name, uint16_t r) override {
    return Note("rename " + Text(g) + " " + std::string(name, name + std::wcslen(name)) + " " + std::to_string(r));
  }
  bool OnMoveFileRep(const GUID& g, const GUID& p, uint16_t r) override {
    return Note("move " + Text(g) + " " + Text(p) + " " + std::to_string(r));
  }
  bool OnConvertFile(const FileConvertInfo& info) override {
    states.push_back(info);
    return Note("convert " + Text(info.guid) + " " + std::to_string(info.dwConvertStatus));
  }
  bool OnRecvFileRep(const GUID& g, uint16_t r, uint32_t code, uint16_t app, const char* link) override {
    return Note("recv " + Text(g) + " " + std::to_string(r) + " " + std::to_string(code) + " " +
                std::to_string(app) + " " + (link ? link : "(null)"));
  }

 private:
  bool Note(std::string line) {
    calls.push_back(std::move(line));
    return true;
  }
  static std::string Text(const GUID& g) {
    char text[40] = {};
    WBASELIB::GuidToString(&g, text, sizeof text);
    return text;
  }
};

class FileMgrMsg : public ::testing::Test {
 protected:
  void SetUp() override {
    sessions.SetNextSessionId(kSession);
    WBASE_NOTIFY none;
    ASSERT_EQ(sessions.CreateSession("TCP:127.0.0.1:1;", 0, kListApp, &none), kSession);
    ASSERT_TRUE(processor.Init(&sessions, &reader));
    filemanager::SetFileManagerLog(&log);
  }
  void TearDown() override { filemanager::SetFileManagerLog(nullptr); }
  // Feeds one reply as the session would deliver it.
  bool Reply(const std::string& text) {
    XmlMsgPacker packer;
    packer.InitReceiver();
    const uint8_t* body = nullptr;
    uint32_t length = 0;
    if (!packer.Pack(text.data(), uint32_t(text.size()), &body, &length)) return false;
    const std::vector<uint8_t> copy(body, body + length);
    return processor.ProcessMsg(copy.data(), uint32_t(copy.size()));
  }

  filemgrtest::ScriptedSessions sessions{kListApp, nullptr};
  RecordingReader reader;
  CFileMgrMsgProcessor processor;
  testsupport::TextLogRecorder log;
};

WFILELISTITEM SampleItem() {
  WFILELISTITEM item;
  item.guidFile = kGuidA;
  item.guidParent = kGuidB;
  std::wcscpy(item.szFileDisplayName, L"Plan \u00e9t\u00e9 <1>");
  std::wcscpy(item.szFileName, L"plan");
  std::wcscpy(item.szFileExName, L"PDF");
  item.dwFileSize = 123456;
  item.dwCheckCode = 777;
  item.dwCreatorID = 9;
  item.wFileType = 3;
  item.wFileWidth = 800;
  item.wFileHeight = 600;
  item.wSubFileCount = 4;
  std::wcscpy(item.szFileUrl, L"corva-file://transfer/1");
  item.wFileServerAppID = 63;
  std::strcpy(item.szFileServerAddrLink, "TCP:127.0.0.1:7000;");
  return item;
}

// Every request, exactly as printed on the wire.
TEST_F(FileMgrMsg, EveryRequestGoesOutAsItsGoldenText) {
  FileListLogin login;
  login.roomNodeId = "room-node";
  login.terminalType = 31;
  login.roomId = 500;
  login.loginNameType = uint8_t(0x103);
  login.userNodeId = "user-node";
  login.userName = L"Alice \u00c5";
  login.token = "tok-123";
  login.userPassword = "pw";
  login.roomPassword = "rpw";
  sessions.SetSessionInfo(true, inet_addr("10.1.2.3"), 8080);
  processor.WriteLoginReq(login, kSession);
  processor.WriteLogoutReq(kSession);
  processor.WriteSendFileReq(kGuidA, L"PDF", 4096, 1, 1, "jpg", 320, kSession);
  processor.WriteAddFileReq(SampleItem(), kSession);
  processor.WriteRefreshReq(kSession);
  processor.WriteDelFileReq(kGuidA, kSession);
  processor.WriteAddDirReq(SampleItem(), kSession);
  processor.WriteDelDirReq(kGuidB, kSession);
  processor.WriteRenameReq(kGuidA, L"New & <name>", kSession);
  processor.WriteMoveFileReq(kGuidA, kGuidB, kSession);
  processor.WriteRecvFileReq(kGuidA, 0xDEADBEEF, 63, "TCP:127.0.0.1:7000;", kSession);
  processor.WriteCancelSendReq(kGuidA, kSession);

  const std::string a = kTextA, b = kTextB;
  const std::string item =
      "<Guid val=\"" + a + "\" /><GuidParent val=\"" + b +
      "\" /><FileDisplayName val=\"Plan \xc3\xa9t\xc3\xa9 &lt;1&gt;\" /><FileName val=\"plan\" /><FileExName "
      "val=\"PDF\" /><FileSize val=\"123456\" /><CreatorID val=\"9\" /><FileType val=\"3\" /><FileWidth "
      "val=\"800\" /><FileHeight val=\"600\" /><SubFileCount val=\"4\" /><CheckCode val=\"777\" /><FileUrl "
      "val=\"corva-file://transfer/1\" /><ServerAppID val=\"63\" /><ServerAddrLink val=\"TCP:127.0.0.1:7000;\" />";
  const std::vector<std::string> expected = {
      "<cmd id=\"8700\" ver=\"0\"><RoomNodeID val=\"room-node\" /><TerminalType val=\"31\" /><RoomID val=\"500\" "
      "/><LoginNameType val=\"3\" /><UserNodeID val=\"user-node\" /><UserName val=\"Alice \xc3\x85\" /><Token "
      "val=\"tok-123\" /><LoginServerAddr val=\"10.1.2.3:8080\" /><UserPassword val=\"pw\" /><RoomPassword "
      "val=\"rpw\" /></cmd>",
      "<cmd id=\"8701\" />",
      "<cmd id=\"8702\"><Guid val=\"" + a +
          "\" /><ExtName val=\"PDF\" /><FileSize val=\"4096\" /><SaveInServer val=\"1\" /><NeedConvert val=\"1\" "
          "/><ConvertFormat val=\"jpg\" /><ConvertDPIQuality val=\"320\" /></cmd>",
      "<cmd id=\"8703\">" + item + "</cmd>",
      "<cmd id=\"8704\" />",
      "<cmd id=\"8705\"><Guid val=\"" + a + "\" /></cmd>",
      "<cmd id=\"8707\">" + item + "</cmd>",
      "<cmd id=\"8709\"><Guid val=\"" + b + "\" /></cmd>",
      "<cmd id=\"8711\"><Guid val=\"" + a + "\" /><FileDisplayName val=\"New &amp; &lt;name&gt;\" /></cmd>",
      "<cmd id=\"8712\"><Guid val=\"" + a + "\" /><ParentGuid val=\"" + b + "\" /></cmd>",
      "<cmd id=\"8713\"><Guid val=\"" + a +
          "\" /><CheckCode val=\"-559038737\" /><SrvAppID val=\"63\" /><SrvAddrLink val=\"TCP:127.0.0.1:7000;\" "
          "/></cmd>",
      "<cmd id=\"8716\"><Guid val=\"" + a + "\" /></cmd>",
  };
  const std::vector<std::string> sent = sessions.Sent();
  ASSERT_EQ(sent.size(), expected.size());
  testsupport::TempDir dir;
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(sent[i], expected[i]) << "request " << i;
    const std::string path = dir / ("cmd" + std::to_string(i) + ".xml");
    testsupport::WriteFile(path, sent[i]);
    EXPECT_EQ(testsupport::Shell("xmllint --noout " + path), 0) << sent[i];
  }
}

TEST_F(FileMgrMsg, LoginWithoutSessionInformationLeavesTheServerAddressOut) {
  sessions.SetSessionInfo(false);
  FileListLogin login;
  login.userName = L"bob";
  processor.WriteLoginReq(login, kSession);
  ASSERT_EQ(sessions.Sent().size(), 1u);
  EXPECT_EQ(sessions.Sent()[0],
            "<cmd id=\"8700\" ver=\"0\"><RoomNodeID val=\"\" /><TerminalType val=\"0\" /><RoomID val=\"0\" "
            "/><LoginNameType val=\"0\" /><UserNodeID val=\"\" /><UserName val=\"bob\" /><Token val=\"\" "
            "/><UserPassword val=\"\" /><RoomPassword val=\"\" /></cmd>");
}

// The packet carries the secrets; the log shows them only as '*'.
TEST_F(FileMgrMsg, SecretsReachThePacketButNeverTheLog) {
  sessions.SetSessionInfo(true, inet_addr("127.0.0.1"), 9);
  FileListLogin login;
  login.userName = L"carol";
  login.token = "s3cr3t-token";
  login.userPassword = "hunter2";
  login.roomPassword = "abc";
  processor.WriteLoginReq(login, kSession);
  processor.WriteRecvFileReq(kGuidA, 4242, 63, "TCP:127.0.0.1:7000;", kSession);
  processor.WriteAddFileReq(SampleItem(), kSession);
  const std::vector<std::string> sent = sessions.Sent();
  ASSERT_EQ(sent.size(), 3u);
  for (const char* secret : {"s3cr3t-token", "hunter2", "\"abc\""})
    EXPECT_NE(sent[0].find(secret), std::string::npos) << secret;
  EXPECT_NE(sent[1].find("4242"), std::string::npos);
  std::string all;
  for (const std::string& line : log.Lines()) all += line;
  for (const char* secret : {"s3cr3t-token", "hunter2", "\"abc\"", "4242", "\"777\""})
    EXPECT_EQ(all.find(secret), std::string::npos) << secret << " in " << all;
  EXPECT_NE(all.find("<RoomPassword val=\"***\" />"), std::string::npos) << all;
  EXPECT_NE(all.find("<UserPassword val=\"*******\" />"), std::string::npos) << all;
  EXPECT_NE(all.find("<Token val=\"************\" />"), std::string::npos) << all;
  EXPECT_EQ(log.Lines()[0].rfind("WriteLoginReq:<cmd id=\"8700\"", 0), 0u) << log.Lines()[0];
  EXPECT_EQ(log.Lines()[1].rfind("Write:ID:1,data:<cmd id=\"8713\"", 0), 0u) << log.Lines()[1];
}

struct ReplyCase {
  const char* name;
  std::string text;
  bool taken;
  std::vector<std::string> calls;
};

std::string G(const char* text) { return std::string("<Guid val=\"") + text + "\" />"; }

TEST_F(FileMgrMsg, RepliesReachTheirSlotsWithDefaults) {
  const std::string a = kTextA, b = kTextB;
  const std::vector<ReplyCase> cases = {
      {"login without Result", "<cmd id=\"8800\"><UserID val=\"5\" /></cmd>", true, {"login 5 65535 0 0"}},
      {"login", "<cmd id=\"8800\"><Result val=\"0\" /><UserID val=\"5\" /><Right val=\"2\" /><EnableSaveFile val=\"1\" /></cmd>",
       true, {"login 5 0 2 1"}},
      {"send with link", "<cmd id=\"8802\">" + G(kTextA) + "<Result val=\"0\" /><CheckCode val=\"9\" /><SrvAppID val=\"63\" /><SrvAddrLink val=\"TCP:h:1;\" /></cmd>",
       true, {"send " + a + " 0 9 63 TCP:h:1;"}},
      {"send without link or Result", "<cmd id=\"8802\">" + G(kTextA) + "</cmd>", true, {"send " + a + " 65535 0 0 (null)"}},
      {"send without Guid", "<cmd id=\"8802\"><Result val=\"0\" /></cmd>", false, {}},
      {"add file reply", "<cmd id=\"8803\">" + G(kTextA) + "<Result val=\"8201\" /></cmd>", true, {"addfilerep " + a + " 8201"}},
      {"del file reply", "<cmd id=\"8805\">" + G(kTextA) + "</cmd>", true, {"delfilerep " + a + " 65535"}},
      {"del file", "<cmd id=\"8806\">" + G(kTextB) + "</cmd>", true, {"delfile " + b}},
      {"add dir reply", "<cmd id=\"8807\">" + G(kTextA) + "<Result val=\"0\" /></cmd>", true, {"adddirrep " + a + " 0"}},
      {"three dirs in order",
       "<cmd id=\"8808\"><FileDir>" + G(kTextA) + "</FileDir><FileDir>" + G(kTextB) +
           "</FileDir><FileDir><Guid val=\"{00000000-0000-0000-0000-000000000003}\" /></FileDir></cmd>",
       true, {"adddir " + a, "adddir " + b, "adddir {00000000-0000-0000-0000-000000000003}"}},
      {"del dir reply", "<cmd id=\"8809\">" + G(kTextA) + "<Result val=\"1\" /></cmd>", true, {"deldirrep " + a + " 1"}},
      {"del dir", "<cmd id=\"8810\">" + G(kTextA) + "</cmd>", true, {"deldir " + a}},
      {"rename", "<cmd id=\"8811\">" + G(kTextA) + "<Result val=\"0\" /><FileDisplayName val=\"x.doc\" /></cmd>", true,
       {"rename " + a + " x.doc 0"}},
      {"move", "<cmd id=\"8812\">" + G(kTextA) + "<ParentGuid val=\"" + b + "\" /><Result val=\"0\" /></cmd>", true,
       {"move " + a + " " + b + " 0"}},
      {"move without parent", "<cmd id=\"8812\">" + G(kTextA) + "<Result val=\"0\" /></cmd>", false, {}},
      {"recv", "<cmd id=\"8813\">" + G(kTextA) + "<Result val=\"8197\" /></cmd>", true, {"recv " + a + " 8197 0 0 (null)"}},
      {"convert without status", "<cmd id=\"8815\">" + G(kTextA) + "</cmd>", false, {}},
      {"other id", "<cmd id=\"8814\">" + G(kTextA) + "</cmd>", false, {}},
      {"no id", "<cmd>" + G(kTextA) + "</cmd>", false, {}},
      {"not xml", "<cmd id=\"8806\"", false, {}},
  };
  for (const ReplyCase& c : cases) {
    reader.calls.clear();
    EXPECT_EQ(Reply(c.text), c.taken) << c.name;
    EXPECT_EQ(reader.calls, c.calls) << c.name;
  }
}

TEST_F(FileMgrMsg, FileListSkipsEntriesWithoutGuidAndFillsTheOthers) {
  const std::string longName(1100, 'n');
  const std::string text =
      "<cmd id=\"8804\"><File>" + G(kTextA) + "<GuidParent val=\"" + kTextB +
      "\" /><FileDisplayName val=\"" + longName +
      "\" /><FileExName val=\"ABCDEFGHIJKLMNOPQRST\" /><FileSize val=\"99\" /><CheckCode val=\"5\" /><ServerAppID "
      "val=\"63\" /><ServerAddrLink val=\"" + std::string(600, 'L') +
      "\" /></File><File><FileName val=\"no guid\" /></File><File>" + G(kTextB) + "<FileName val=\"b\" /></File></cmd>";
  ASSERT_TRUE(Reply(text));
  ASSERT_EQ(reader.calls, (std::vector<std::string>{"addfile " + std::string(kTextA), "addfile " + std::string(kTextB)}));
  const WFILELISTITEM& first = reader.items[0];
  EXPECT_EQ(std::wcslen(first.szFileDisplayName), size_t(WFILELISTITEM::kNameChars - 1));
  EXPECT_EQ(std::wcslen(first.szFileExName), size_t(WFILELISTITEM::kExtensionChars - 1));
  EXPECT_EQ(first.dwFileSize, 99u);
  EXPECT_EQ(first.dwCheckCode, 5u);
  EXPECT_EQ(first.wFileServerAppID, 63);
  EXPECT_EQ(std::strlen(first.szFileServerAddrLink), size_t(WFILELISTITEM::kAddrLinkBytes - 1));
  EXPECT_EQ(std::wstring(reader.items[1].szFileName), L"b");
  EXPECT_EQ(reader.items[1].dwFileSize, 0u);
}

TEST_F(FileMgrMsg, ConversionStateLeavesOutOverLongUrlAndExtension) {
  const std::string base = "<cmd id=\"8815\">" + G(kTextA) +
                           "<ConvertStatus val=\"1\" /><RemainTime val=\"7\" /><SubFileCount val=\"3\" /><FileWidth "
                           "val=\"640\" /><QueueFiles val=\"2\" /><ServerAddrLink val=\"TCP:s:2;\" />";
  ASSERT_TRUE(Reply(base + "<FileUrl val=\"" + std::string(512, 'u') + "\" /><FileExName val=\"" +
                    std::string(16, 'E') + "\" /></cmd>"));
  ASSERT_TRUE(Reply(base + "<FileUrl val=\"" + std::string(511, 'u') + "\" /><FileExName val=\"" +
                    std::string(15, 'E') + "\" /></cmd>"));
  ASSERT_EQ(reader.states.size(), 2u);
  EXPECT_STREQ(reader.states[0].szFileUrl, "");
  EXPECT_STREQ(reader.states[0].szFileExName, "");
  EXPECT_EQ(std::strlen(reader.states[1].szFileUrl), 511u);
  EXPECT_EQ(std::strlen(reader.states[1].szFileExName), 15u);
  EXPECT_EQ(reader.states[1].dwRemainTime, 7u);
  EXPECT_EQ(reader.states[1].dwSubFileCount, 3u);
  EXPECT_EQ(reader.states[1].dwFileWidth, 640u);
  EXPECT_EQ(reader.states[1].dwQueueFiles, 2u);
  EXPECT_STREQ(reader.states[1].szServerAddrLink, "TCP:s:2;");
}

TEST(FileMgrMsgUnbound, WithoutReaderNothingIsRead) {
  CFileMgrMsgProcessor processor;
  const uint8_t body[] = {0, '<', 'c', 'm', 'd', ' ', 'i', 'd', '=', '"', '1', '"', '/', '>', 0};
  EXPECT_FALSE(processor.ProcessMsg(body, sizeof body));
  filemgrtest::ScriptedSessions sessions{kListApp, nullptr};
  EXPECT_FALSE(processor.Init(&sessions, nullptr));
  EXPECT_FALSE(processor.Init(nullptr, nullptr));
}

}  // namespace filemanager_msg
