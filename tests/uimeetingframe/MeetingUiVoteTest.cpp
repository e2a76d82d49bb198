// meetingui as the chair (data state 2) of a confserver room with a corecli meeting peer:
// the chair composes a vote of two questions in the editor and starts it through the
// voter window; what the room server received is read with xmllint, and the peer's core
// reports the vote as it arrived.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/MeetingRoomClients.h"
#include "tests/support/TempDir.h"

namespace meetingui_vote {
namespace {

constexpr int kWaitMs = 30000;
constexpr uint32_t kChair = 5001;

// The chair holds the data right and may start votes.
std::string ChairLines() {
  return "user <User><UserID val=\"5001\"/><Right val=\"3\"/><UserLevel val=\"0\"/><Name val=\"chair\"/>"
         "<DisplayName val=\"chair\"/><Role val=\"chair\"/><DataState val=\"2\"/><VNCState val=\"0\"/></User>\n";
}
std::string LoginLines() {
  return "6501 compressed <cmd id=\"6601\" ver=\"3.0\"><Result val=\"0\"/><RoomInfo><Name val=\"Blue\"/></RoomInfo>"
         "<UserInfo><DisplayName val=\"chair\"/><Right val=\"3\"/><Role val=\"chair\"/><DataState val=\"2\"/></UserInfo></cmd>\n"
         "6501 stored <cmd id=\"6631\"><Role><RoleCode val=\"chair\"/><Permissions><Voteshare val=\"1\"/>"
         "<Whiteboard val=\"1\"/></Permissions></Role><RoleEnd/></cmd>\n";
}

// The XML texts of the commands the room server received with that id.
std::vector<std::string> Commands(const std::string& serverOutput, const std::string& id) {
  std::vector<std::string> commands;
  std::istringstream in(serverOutput);
  for (std::string line; std::getline(in, line);) {
    if (line.find(" id " + id + " ") == std::string::npos) continue;
    const size_t xml = line.find("<cmd");
    if (xml != std::string::npos) commands.push_back(line.substr(xml));
  }
  return commands;
}

std::string XPath(const testsupport::TempDir& dir, const std::string& xml, const std::string& expression) {
  testsupport::WriteFile(dir / "command.xml", xml);
  std::string answer = testsupport::ShellOutput("xmllint --xpath '" + expression + "' '" + (dir / "command.xml") + "'");
  while (!answer.empty() && answer.back() == '\n') answer.pop_back();
  return answer;
}

class MeetingUiVote : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::WriteFile(dir / "config.xml",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><ProductID>meetingui</ProductID>"
                           "<FrontSrvAppID>20</FrontSrvAppID><RoomAppID>11</RoomAppID></root>\n");
    servers = std::make_unique<testsupport::RoomWithTwoFronts>(dir, ChairLines(), 2, std::vector<std::string>{}, LoginLines());
    ASSERT_TRUE(servers->Listening());
    peers = std::make_unique<testsupport::MeetingClients>(dir, *servers, std::vector<std::string>{CORECLI_PATH, "join"});
    ASSERT_TRUE(peers->Join(1));
    tool = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{"/usr/bin/env", servers->home, "HOME=" + dir.path(), "LANGUAGE=en", "LANG=C.UTF-8",
                                 "DISPLAY=", MEETINGUI_PATH, "--config", dir / "config.xml", "--data", dir / "data",
                                 "--link", "TCP:127.0.0.1:" + std::to_string(servers->frontPortA) + ";", "--room", "801",
                                 "--user", "chair", "--png-dir", dir.path()},
        testsupport::ChildOptions{dir / "tool.out", false, true});
    ASSERT_TRUE(tool->Started());
    ASSERT_TRUE(WaitFor("meeting shown")) << Printed();
    ASSERT_TRUE(peers->Shows(1, "OnUserEnter(5001)", kWaitMs));
  }
  void TearDown() override {
    if (!tool) return;
    Send("leave");
    tool->Wait(kWaitMs);
  }
  void Send(const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(write(tool->in(), text.data(), text.size()), ssize_t(text.size()));
  }
  bool WaitFor(const std::string& text) { return testsupport::WaitForFileText(dir / "tool.out", text, kWaitMs); }
  std::string Printed() const { return testsupport::ReadFile(dir / "tool.out"); }
  std::string RoomOutput() const { return testsupport::ReadFile(dir / "room.out"); }

  testsupport::TempDir dir;
  std::unique_ptr<testsupport::RoomWithTwoFronts> servers;
  std::unique_ptr<testsupport::MeetingClients> peers;
  std::unique_ptr<testsupport::ChildProcess> tool;
};

TEST_F(MeetingUiVote, TheChairComposesTwoQuestionsAndStartsAndThePeerReceivesTheVote) {
  Send("vote");
  ASSERT_TRUE(WaitFor("vote editor ")) << Printed();
  const std::string printed = Printed();
  const std::string voteId = printed.substr(printed.find("vote editor ") + 12, printed.find('\n', printed.find("vote editor ")) -
                                                                                  printed.find("vote editor ") - 12);
  EXPECT_FALSE(peers->Shows(1, "OnStartVote", 500)) << "the editor alone sends nothing";
  EXPECT_TRUE(Commands(RoomOutput(), "6700").empty());
  Send("vote start");
  ASSERT_TRUE(WaitFor("vote hint TopicEmptyHint")) << Printed();
  for (const char* line : {"vote title Lunch", "vote desc Where and when", "vote question 1 Place", "vote option 1 1 Harbour",
                           "vote option 1 2 Hill", "vote option 1 3 Park", "vote question 2 Time", "vote kind 2 multiple",
                           "vote option 2 1 Noon", "vote option 2 2 One", "vote users me,5002", "vote dura 7"})
    Send(line);
  Send("vote png vote-editor");
  ASSERT_TRUE(WaitFor("png ")) << Printed();
  Send("vote voters vote-voters");
  ASSERT_TRUE(WaitFor("vote-voters.png")) << Printed();
  // Without the data right the voter list refuses; the peer makes him presenter.
  Send("vote start");
  ASSERT_TRUE(WaitFor("vote hint OnlySpeakerCanVote")) << Printed();
  peers->Request(1, "data 5001 2");
  ASSERT_TRUE(peers->Shows(1, "OnUserDataState(5001,2)", kWaitMs)) << peers->Printed(1);
  Send("vote start");
  ASSERT_TRUE(WaitFor("vote started " + voteId)) << Printed();
  ASSERT_TRUE(peers->Shows(1, "OnStartVote(5001," + voteId + ")", kWaitMs)) << peers->Printed(1);

  const auto sent = Commands(RoomOutput(), "6700");
  ASSERT_EQ(sent.size(), 1u) << "nothing before the start: " << RoomOutput();
  const std::string& vote = sent[0];
  struct Field {
    const char* path;
    std::string value;
  } fields[] = {
      {"string(/cmd/SrcUserID/@val)", "5001"},
      {"count(/cmd/DstUserList/UserID)", "2"},
      {"string(/cmd/DstUserList/UserID[1]/@val)", "5001"},
      {"string(/cmd/DstUserList/UserID[2]/@val)", "5002"},
      {"string(/cmd/msg/@id)", "6739"},
      {"string(/cmd/msg/Creator/@val)", "5001"},
      {"string(/cmd/msg/Name/@val)", "Lunch"},
      {"string(/cmd/msg/Desc/@val)", "Where and when"},
      {"string(/cmd/msg/Dura/@val)", "7"},
      {"string(/cmd/msg/Remem/@val)", "0"},
      {"count(/cmd/msg/Item)", "2"},
      {"string(/cmd/msg/Item[1]/Type/@val)", "1"},
      {"string(/cmd/msg/Item[1]/Cont/@val)", "Place"},
      {"string(/cmd/msg/Item[2]/Type/@val)", "2"},
      {"string(/cmd/msg/Item[2]/Cont/@val)", "Time"},
      {"count(/cmd/msg/Item[1]/Opt)", "3"},
      {"string(/cmd/msg/Item[1]/Opt[3]/Text/@val)", "Park"},
      {"count(/cmd/msg/Item[2]/Opt)", "2"},
      {"string(/cmd/msg/Item[2]/Opt[2]/Text/@val)", "One"},
      // Every option's count is 0: none carries another.
      {"count(/cmd/msg/Item/Opt/*[not(self::Text)][@val!=\"0\"])", "0"},
  };
  for (const auto& f : fields) EXPECT_EQ(XPath(dir, vote, f.path), f.value) << f.path << "\n" << vote;
  // The vote's id as the core carries it (32 bits, written signed).
  EXPECT_EQ(static_cast<uint32_t>(std::stol(XPath(dir, vote, "string(/cmd/msg/ID/@val)"))), std::stoul(voteId));
}

}  // namespace
}  // namespace meetingui_vote
