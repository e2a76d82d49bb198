// Chat end to end on the real core: meetingui (user 5001) and a corecli meeting peer
// (5002, the chair) in one confserver room, each through a front of its own. Public and
// private messages both ways; what the room server received read with xmllint (source,
// destination, font record), and a pasted 12,000-byte text arriving as its first 10,000;
// a peer's flood of 1,000 messages of 9 KB keeps the window's main loop turning and its
// memory bounded.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/MeetingRoomClients.h"
#include "tests/support/TempDir.h"

namespace meetingui_chat_test {

constexpr int kWaitMs = 20000;

// The room server's chat commands (6512) from the client, as XML texts.
std::vector<std::string> ChatCommands(const std::string& serverOutput) {
  std::vector<std::string> commands;
  std::istringstream in(serverOutput);
  for (std::string line; std::getline(in, line);) {
    if (line.find(" id 6512 ") == std::string::npos) continue;
    const size_t xml = line.find("<cmd");
    if (xml != std::string::npos) commands.push_back(line.substr(xml));
  }
  return commands;
}

// xmllint's answer for the expression over the XML text.
std::string XPath(const testsupport::TempDir& dir, const std::string& xml, const std::string& expression) {
  testsupport::WriteFile(dir / "command.xml", xml);
  std::string answer = testsupport::ShellOutput("xmllint --xpath '" + expression + "' '" + (dir / "command.xml") + "'");
  while (!answer.empty() && answer.back() == '\n') answer.pop_back();
  return answer;
}

class MeetingUiChat : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(servers.Listening());
    ASSERT_TRUE(peer.Join(1));
    testsupport::WriteFile(dir / "config.xml",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><ProductID>meetingui</ProductID>"
                           "<FrontSrvAppID>20</FrontSrvAppID><RoomAppID>11</RoomAppID></root>\n");
    tool = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{"/usr/bin/env", servers.home, "HOME=" + dir.path(), "LANGUAGE=en", "LANG=C.UTF-8",
                                 "DISPLAY=", MEETINGUI_PATH, "--config", dir / "config.xml", "--data", dir / "data",
                                 "--link", "TCP:127.0.0.1:" + std::to_string(servers.frontPortA) + ";", "--room", "801",
                                 "--user", "user5001", "--png-dir", dir.path()},
        testsupport::ChildOptions{dir / "tool.out", false, true});
    ASSERT_TRUE(tool->Started());
    ASSERT_TRUE(ToolShows("meeting shown")) << Printed() << ServerOutput();
    ASSERT_TRUE(peer.Shows(1, "OnUserEnter(5001)", kWaitMs)) << peer.Printed(1);
  }
  void TearDown() override {
    if (tool) {
      Send("leave");
      tool->Wait(kWaitMs);
    }
  }
  bool ToolShows(const std::string& text) { return testsupport::WaitForFileText(dir / "tool.out", text, kWaitMs); }
  void Send(const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(write(tool->in(), text.data(), text.size()), ssize_t(text.size()));
  }
  std::string Printed() const { return testsupport::ReadFile(dir / "tool.out"); }
  std::string ServerOutput() const { return testsupport::ReadFile(dir / "room.out"); }
  std::vector<std::string> WaitForCommands(size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (ChatCommands(ServerOutput()).size() < count && std::chrono::steady_clock::now() < deadline)
      usleep(20 * 1000);
    return ChatCommands(ServerOutput());
  }
  // Asks for the transcript until a line holds the text.
  bool TranscriptHas(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (std::chrono::steady_clock::now() < deadline) {
      Send("transcript");
      usleep(100 * 1000);
      std::istringstream in(Printed());
      for (std::string line; std::getline(in, line);)
        if (line.rfind("line ", 0) == 0 && line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  // meetingui's resident memory, in KiB (0 when unreadable).
  long ResidentKiB() const {
    std::ifstream status("/proc/" + std::to_string(tool->pid()) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
  }
  // The longest the window's main loop was kept from its queue since the last ask.
  long Stall() {
    const size_t before = Count("stall ");
    Send("stall");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (Count("stall ") <= before && std::chrono::steady_clock::now() < deadline) usleep(5 * 1000);
    std::istringstream in(Printed());
    long last = -1;
    for (std::string line; std::getline(in, line);)
      if (line.rfind("stall ", 0) == 0) last = std::atol(line.c_str() + 6);
    return last;
  }
  size_t Count(const std::string& prefix) const {
    std::istringstream in(Printed());
    size_t n = 0;
    for (std::string line; std::getline(in, line);) n += line.rfind(prefix, 0) == 0;
    return n;
  }

  testsupport::TempDir dir;
  testsupport::RoomWithTwoFronts servers{dir, testsupport::ChairUser(5002), 2};
  testsupport::MeetingClients peer{dir, servers, {CORECLI_PATH, "join"}};
  std::unique_ptr<testsupport::ChildProcess> tool;
};

TEST_F(MeetingUiChat, PublicAndPrivateMessagesTravelBothWays) {
  Send("chat all hello everyone");
  ASSERT_TRUE(ToolShows("chat sent 14 to 0")) << Printed();
  ASSERT_TRUE(peer.Shows(1, "OnChatMsg(5001,0,hello everyone", kWaitMs)) << peer.Printed(1);
  auto sent = WaitForCommands(1);
  ASSERT_EQ(sent.size(), 1u) << ServerOutput();
  EXPECT_EQ(XPath(dir, sent[0], "string(/cmd/SrcUserID/@val)"), "5001");
  EXPECT_EQ(XPath(dir, sent[0], "string(/cmd/DstUserID/@val)"), "0");
  EXPECT_EQ(XPath(dir, sent[0], "string(/cmd/Text/@val)"), "hello everyone");
  EXPECT_FALSE(XPath(dir, sent[0], "string(/cmd/Font/@Name)").empty()) << sent[0];

  Send("chat 5002 just for the chair");
  ASSERT_TRUE(ToolShows("chat sent 18 to 5002")) << Printed();
  ASSERT_TRUE(peer.Shows(1, "OnChatMsg(5001,5002,just for the chair", kWaitMs)) << peer.Printed(1);
  sent = WaitForCommands(2);
  ASSERT_EQ(sent.size(), 2u) << ServerOutput();
  EXPECT_EQ(XPath(dir, sent[1], "string(/cmd/DstUserID/@val)"), "5002");

  Send("chat all " + std::string(12000, 'p'));
  ASSERT_TRUE(ToolShows("chat sent 10000 to 0")) << Printed();
  sent = WaitForCommands(3);
  ASSERT_EQ(sent.size(), 3u) << ServerOutput();
  const std::string arrived = XPath(dir, sent[2], "string(/cmd/Text/@val)");
  EXPECT_EQ(arrived.size(), 10000u);
  EXPECT_TRUE(arrived == std::string(10000, 'p'));

  // The peer's public and private messages reach the transcript.
  peer.Request(1, "chat 0 good morning all");
  EXPECT_TRUE(TranscriptHas("good morning all")) << Printed();
  peer.Request(1, "chat 5001 a word in private");
  EXPECT_TRUE(TranscriptHas("a word in private")) << Printed();
  // The room echoed our own messages before the peer's came: each is shown once, ours
  // said by me to their partner.
  size_t everyone = 0, chair = 0;
  std::string last;
  std::istringstream in(Printed());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("transcript ", 0) == 0) lines.clear();
    if (line.rfind("line ", 0) == 0) lines.push_back(line);
  }
  for (const std::string& line : lines) {
    everyone += line.find("hello everyone") != std::string::npos;
    if (line.find("just for the chair") != std::string::npos) ++chair, last = line;
  }
  EXPECT_EQ(everyone, 1u) << Printed();
  EXPECT_EQ(chair, 1u) << Printed();
  EXPECT_EQ(last.rfind("line  Me to chair says: just for the chair", 0), 0u) << last;
}

// A participant that carries a user who is not in the room (a proxied sender, type 7):
// the line shows that user's name, and the reply to the carrying participant names that
// user in its real destination.
TEST_F(MeetingUiChat, AReplyToAProxiedSenderNamesItsRealUser) {
  peer.Request(1, "chat 0 from=9001,GateGuest hello from the gate");
  ASSERT_TRUE(TranscriptHas("GateGuest")) << Printed();
  EXPECT_TRUE(TranscriptHas("hello from the gate")) << Printed();
  peer.Request(1, "chat 0 from=9002,LateGuest a second guest");
  ASSERT_TRUE(TranscriptHas("LateGuest")) << Printed();

  Send("chat 5002 welcome");
  ASSERT_TRUE(ToolShows("chat sent 7 to 5002")) << Printed();
  ASSERT_TRUE(peer.Shows(1, "OnChatMsg(5001,5002,welcome", kWaitMs)) << peer.Printed(1);
  // The peer's two messages went through the room server first.
  auto sent = WaitForCommands(3);
  ASSERT_EQ(sent.size(), 3u) << ServerOutput();
  const std::string& reply = sent.back();
  EXPECT_EQ(XPath(dir, reply, "string(/cmd/SrcUserID/@val)"), "5001") << reply;
  EXPECT_EQ(XPath(dir, reply, "string(/cmd/DstUserID/@val)"), "5002") << reply;
  EXPECT_EQ(XPath(dir, reply, "string(/cmd/DstUserType/@val)"), "7") << reply;
  // The latest real user of that participant's messages.
  EXPECT_EQ(XPath(dir, reply, "string(/cmd/DstLiveUserId/@val)"), "9002") << reply;
}

}  // namespace meetingui_chat_test

namespace meetingui_chat_test {

// The peer sends 1,000 messages of 9 KB as fast as its core takes them: the window takes
// them in batches, so its main loop is never kept from its queue for more than 50 ms, and
// its transcript's bounds keep its memory within 20 MB of what it was.
TEST_F(MeetingUiChat, AFloodOfLongMessagesNeitherBlocksTheMainLoopNorGrowsTheMemory) {
  const std::string body(9 * 1024 - 16, 'f');
  // A first few, so the transcript's and the core's buffers exist before the measure.
  for (int i = 0; i < 20; ++i) peer.Request(1, "chat 0 warm" + std::to_string(i) + ":" + body);
  ASSERT_TRUE(TranscriptHas("warm19:")) << Printed().substr(0, 2000);
  usleep(300 * 1000);
  const long before = ResidentKiB();
  ASSERT_GT(before, 0);
  Stall();
  std::thread flood([&] {
    for (int i = 0; i < 1000; ++i) peer.Request(1, "chat 0 flood" + std::to_string(i) + ":" + body);
  });
  long longest = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  bool arrived = false;
  for (int turn = 1; !arrived && std::chrono::steady_clock::now() < deadline; ++turn) {
    usleep(100 * 1000);
    longest = std::max(longest, Stall());
    if (turn % 30 != 0) continue;
    const size_t shown = Count("transcript ");
    Send("transcript");
    while (Count("transcript ") <= shown && std::chrono::steady_clock::now() < deadline) usleep(20 * 1000);
    usleep(100 * 1000);
    arrived = Printed().find("flood999:") != std::string::npos;
  }
  flood.join();
  EXPECT_TRUE(arrived) << "the last message never reached the transcript";
  EXPECT_LE(longest, 50) << "ms the main loop was kept from its queue";
  const long after = ResidentKiB();
  std::printf("flood: longest stall %ld ms, resident %ld -> %ld KiB\n", longest, before, after);
  EXPECT_LT(after - before, 20 * 1024) << "KiB grown: from " << before << " to " << after;
}

}  // namespace meetingui_chat_test
