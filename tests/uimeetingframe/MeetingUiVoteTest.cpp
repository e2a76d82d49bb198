// meetingui as the chair (data state 2) of a confserver room with a corecli meeting peer:
// the chair composes a vote of two questions in the editor and starts it through the
// voter window; what the room server received is read with xmllint, and the peer's core
// reports the vote as it arrived. Then, live on an Xvfb of the test's own, the chair's
// ballot tallies his own answer and two corecli voters' (a second answer not counted), its
// bars read back from the window's picture, and the stop and export follow.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/MeetingRoomClients.h"
#include "tests/support/PngPicture.h"
#include "tests/support/TempDir.h"
#include "tests/support/XvfbServer.h"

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
    if (!delayed) Start(2, "");
  }
  bool delayed = false;
  // The room with that many fronts, a corecli peer for each but the chair, and the chair's
  // meetingui (live on the display when one is given).
  void Start(int fronts, const std::string& display) {
    testsupport::WriteFile(dir / "config.xml",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><ProductID>meetingui</ProductID>"
                           "<FrontSrvAppID>20</FrontSrvAppID><RoomAppID>11</RoomAppID></root>\n");
    servers = std::make_unique<testsupport::RoomWithTwoFronts>(dir, ChairLines(), fronts, std::vector<std::string>{}, LoginLines());
    ASSERT_TRUE(servers->Listening());
    peers = std::make_unique<testsupport::MeetingClients>(dir, *servers, std::vector<std::string>{CORECLI_PATH, "join"});
    for (int peer = 1; peer < fronts; ++peer) ASSERT_TRUE(peers->Join(size_t(peer)));
    std::vector<std::string> command = {"/usr/bin/env", servers->home, "HOME=" + dir.path(), "LANGUAGE=en", "LANG=C.UTF-8",
                                        "DISPLAY=" + display, MEETINGUI_PATH, "--config", dir / "config.xml", "--data",
                                        dir / "data", "--link", "TCP:127.0.0.1:" + std::to_string(servers->frontPortA) + ";",
                                        "--room", "801", "--user", "chair", "--png-dir", dir.path()};
    if (!display.empty()) command.push_back("--live");
    tool = std::make_unique<testsupport::ChildProcess>(command, testsupport::ChildOptions{dir / "tool.out", false, true});
    ASSERT_TRUE(tool->Started());
    ASSERT_TRUE(WaitFor("meeting shown")) << Printed();
    for (int peer = 1; peer < fronts; ++peer) ASSERT_TRUE(peers->Shows(size_t(peer), "OnUserEnter(5001)", kWaitMs));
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

// The same room with two voting peers, the chair live on an Xvfb of the test's own.
class MeetingUiBallot : public MeetingUiVote {
 protected:
  void SetUp() override {
    delayed = true;
    xvfb = std::make_unique<testsupport::XvfbServer>("1280x900x24");
    ASSERT_FALSE(xvfb->display().empty()) << "Xvfb did not start";
    Start(3, xvfb->display());
  }
  void TearDown() override {
    MeetingUiVote::TearDown();
    tool.reset();
    xvfb.reset();
  }
  std::unique_ptr<testsupport::XvfbServer> xvfb;
};

// The first run of the colour in row y from x on: its start and length (0 when none).
std::pair<int, int> ColourRun(const testsupport::PngPicture& png, int y, uint32_t colour) {
  int start = -1, length = 0;
  for (int x = 0; x < png.width(); ++x) {
    if (png.at(x, y) == colour) {
      if (start < 0) start = x;
      ++length;
    } else if (start >= 0) {
      break;
    }
  }
  return {start, length};
}

TEST_F(MeetingUiBallot, TheChairsBallotTalliesThreeVotersShowsTwoThirdsAndExportsTheResults) {
  // A peer makes the chair presenter, who may then start a vote.
  peers->Request(1, "data 5001 2");
  ASSERT_TRUE(peers->Shows(1, "OnUserDataState(5001,2)", kWaitMs)) << peers->Printed(1);
  for (const char* line : {"vote", "vote title Lunch", "vote desc Where", "vote question 1 Place",
                           "vote option 1 1 Harbour", "vote option 1 2 Hill", "vote option 1 3 Park",
                           "vote users me,5002,5003", "vote dura 5"})
    Send(line);
  Send("vote start");
  ASSERT_TRUE(WaitFor("vote started ")) << Printed();
  std::string printed = Printed();
  const size_t at = printed.find("vote started ") + 13;
  const std::string voteId = printed.substr(at, printed.find('\n', at) - at);
  ASSERT_TRUE(WaitFor("ballot " + voteId + " state 0 voted 0 gaveup 0")) << Printed();
  for (size_t peer : {1u, 2u}) ASSERT_TRUE(peers->Shows(peer, "OnStartVote(5001," + voteId + ")", kWaitMs));

  Send("answer 1:2");
  ASSERT_TRUE(WaitFor("ballot " + voteId + " state 2 voted 1 gaveup 0")) << Printed();
  peers->Request(1, "vote-answer 5001 " + voteId + " 0:1");
  ASSERT_TRUE(WaitFor("ballot " + voteId + " state 1 voted 2 gaveup 0")) << Printed();
  // A second answer of the same peer is not counted; the last voter's ends the vote for all.
  peers->Request(1, "vote-answer 5001 " + voteId + " 0:2");
  peers->Request(2, "vote-answer 5001 " + voteId + " 0:0");
  ASSERT_TRUE(WaitFor("ballot " + voteId + " state 2 voted 3 gaveup 0")) << Printed();
  EXPECT_EQ(Printed().find("voted 4"), std::string::npos) << Printed();

  Send("vote png ballot");
  ASSERT_TRUE(WaitFor("ballot.png")) << Printed();
  if (const char* keep = std::getenv("CORVA_PICTURE_DIR"))
    std::system(("cp '" + (dir / "ballot.png") + "' '" + std::string(keep) + "/meetingui-ballot.png'").c_str());
  testsupport::PngPicture png(dir / "ballot.png");
  ASSERT_TRUE(png.ok());
  // Option B (two of three) has the second bar colour, option A (one of three) the first.
  const uint32_t kTrack = 0xE6E7E8, kBarA = 0x2291E5, kBarB = 0xF5A623;
  int checked = 0;
  for (int y = 0; y < png.height() && checked < 2; ++y) {
    for (uint32_t bar : {kBarA, kBarB}) {
      const auto [start, width] = ColourRun(png, y, bar);
      if (width < 20) continue;
      // The track goes on where the bar ends (a blended pixel may lie between them).
      int end = start + width;
      for (int x = end; x < png.width() && x <= end + 3; ++x)
        if (png.at(x, y) == kTrack) {
          while (x < png.width() && png.at(x, y) == kTrack) ++x;
          end = x;
          break;
        }
      const int track = end - start;
      const double share = bar == kBarB ? 2.0 / 3 : 1.0 / 3;
      EXPECT_NEAR(width, track * share, 2) << "row " << y << " bar " << std::hex << bar;
      ++checked;
      y += 10;  // past this bar's 8 rows
      break;
    }
  }
  EXPECT_EQ(checked, 2) << "both bars are in the picture";

  Send("vote stop");
  ASSERT_TRUE(WaitFor("ballot " + voteId + " state 3 voted 3 gaveup 0")) << Printed();
  for (size_t peer : {1u, 2u}) EXPECT_TRUE(peers->Shows(peer, "OnStopVote(5001," + voteId + ")", kWaitMs)) << peers->Printed(peer);
  Send("vote export exported");
  ASSERT_TRUE(WaitFor("export ")) << Printed();
  printed = Printed();
  // The export-complete window was on screen: its picture, then its cancel.
  ASSERT_NE(printed.find("png " + (dir / "exported.png")), std::string::npos) << printed;
  if (const char* keep = std::getenv("CORVA_PICTURE_DIR"))
    std::system(("cp '" + (dir / "exported.png") + "' '" + std::string(keep) + "/meetingui-exported.png'").c_str());
  testsupport::PngPicture window(dir / "exported.png");
  ASSERT_TRUE(window.ok());
  EXPECT_EQ(window.width(), 420);
  EXPECT_GE(window.height(), 150) << "its content under the title bar";
  const size_t path = printed.find("export ") + 7;
  const std::string file = printed.substr(path, printed.find('\n', path) - path);
  EXPECT_EQ(file.rfind(dir.path() + "/Documents/Corvalink Vote/Vote Results-", 0), 0u) << file;
  const std::string text = testsupport::ReadFile(file);
  EXPECT_NE(text.find("A.Harbour\t\t1\t\t33%\n"), std::string::npos) << text;
  EXPECT_NE(text.find("B.Hill\t\t2\t\t67%\n"), std::string::npos) << text;
  EXPECT_NE(text.find("C.Park\t\t0\t\t0%\n"), std::string::npos) << text;
  Send("vote close");
  ASSERT_TRUE(WaitFor("vote close " + voteId)) << Printed();
}

// The data area holding a whiteboard, a desktop share and the vote editor's tab, the vote
// selected: the window's picture has the three tabs' content, and the live window on the
// Xvfb shows the same picture within 2 per channel.
TEST_F(MeetingUiBallot, TheDataAreaWithABoardAShareAndTheSelectedVoteLooksAsItsPicture) {
  Send("tabs - Board:1:71:5001 Screen:2:5002:5002");
  Send("vote");
  ASSERT_TRUE(WaitFor("vote editor ")) << Printed();
  std::string printed = Printed();
  const size_t at = printed.find("vote editor ") + 12;
  const std::string voteId = printed.substr(at, printed.find('\n', at) - at);
  Send("tabs");
  ASSERT_TRUE(WaitFor(" 5 " + voteId + " 0")) << Printed();
  printed = Printed();
  const size_t added = printed.find(" 5 " + voteId + " 0");
  const size_t lineStart = printed.rfind("tab added ", added) + 10;
  const std::string voteTab = printed.substr(lineStart, printed.find(' ', lineStart) - lineStart);
  ASSERT_TRUE(WaitFor("tab selected " + voteTab)) << Printed();
  EXPECT_NE(printed.find(" 1 71 5001"), std::string::npos) << printed;
  EXPECT_NE(printed.find(" 2 5002 5002"), std::string::npos) << printed;

  Send("png dataarea");
  ASSERT_TRUE(WaitFor("png " + (dir / "dataarea.png"))) << Printed();
  testsupport::PngPicture picture(dir / "dataarea.png");
  ASSERT_TRUE(picture.ok());
  std::set<uint32_t> colours;
  for (int y = 0; y < picture.height(); y += 2)
    for (int x = 0; x < picture.width(); x += 2) colours.insert(picture.at(x, y));
  EXPECT_GT(colours.size(), 20u) << "the window's picture has content";

  printed = Printed();
  const size_t idAt = printed.find("meeting window 0x");
  ASSERT_NE(idAt, std::string::npos) << printed;
  const std::string window = printed.substr(idAt + 15, printed.find('\n', idAt) - idAt - 15);
  const std::string live = dir / "dataarea-live.png";
  ASSERT_EQ(std::system(("timeout 20 xwd -id " + window + " -silent -display " + xvfb->display() + " | convert xwd:- '" + live + "'")
                            .c_str()),
            0);
  testsupport::PngPicture shown(live);
  ASSERT_TRUE(shown.ok());
  ASSERT_EQ(shown.width(), picture.width());
  ASSERT_EQ(shown.height(), picture.height());
  int worst = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const uint32_t a = picture.at(x, y), b = shown.at(x, y);
      for (int shift : {0, 8, 16}) worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    }
  EXPECT_LE(worst, 2) << live;
  if (const char* keep = std::getenv("CORVA_PICTURE_DIR"))
    std::system(("cp '" + (dir / "dataarea.png") + "' '" + std::string(keep) + "/meetingui-dataarea-vote.png'").c_str());
}

}  // namespace
}  // namespace meetingui_vote
