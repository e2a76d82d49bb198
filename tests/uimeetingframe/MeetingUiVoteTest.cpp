// meetingui as the chair (data state 2) of a confserver room with a corecli meeting peer:
// the chair composes a vote of two questions in the editor and starts it through the
// voter window; what the room server received is read with xmllint, and the peer's core
// reports the vote as it arrived. Then, live on an Xvfb of the test's own, the chair's
// ballot tallies his own answer and two corecli voters' (a second answer not counted), its
// bars read back from the window's picture, and the stop and export follow. Beside a
// wbtool doc-server, full screen on a wider Xvfb, the data area holds the chair's shared
// whiteboard with its page, a desktop share and the selected vote editor, all three tabs in
// the strip, as its picture and the live window show.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <array>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/FakeFileListServer.h"
#include "tests/support/FakeTransferServer.h"
#include "tests/support/MeetingRoomClients.h"
#include "tests/support/PngPicture.h"
#include "tests/support/RoomFileServers.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFramework.h"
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
  // The room's login answers, LoginLines() when empty.
  std::string login;
  // The room with that many fronts, a corecli peer for each but the chair, and the chair's
  // meetingui (live on the display when one is given).
  void Start(int fronts, const std::string& display) {
    testsupport::WriteFile(dir / "config.xml",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><ProductID>meetingui</ProductID>"
                           "<FrontSrvAppID>20</FrontSrvAppID><RoomAppID>11</RoomAppID></root>\n");
    servers = std::make_unique<testsupport::RoomWithTwoFronts>(dir, ChairLines(), fronts, std::vector<std::string>{},
                                                             login.empty() ? LoginLines() : login);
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
    xvfb = std::make_unique<testsupport::XvfbServer>(screen);
    ASSERT_FALSE(xvfb->display().empty()) << "Xvfb did not start";
    Start(3, xvfb->display());
  }
  void TearDown() override {
    MeetingUiVote::TearDown();
    tool.reset();
    xvfb.reset();
  }
  std::string screen = "1280x900x24";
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

// The chair of MeetingUiBallot beside a wbtool doc-server named by the room's login, so
// that a whiteboard the chair shares opens as a real board with its page.
class MeetingUiDataAreaPicture : public MeetingUiBallot {
 protected:
  void SetUp() override {
    docServer = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{WBTOOL_PATH, "doc-server", "--port", "0", "--app", std::to_string(kDocApp)}, dir / "doc.out");
    const uint16_t docPort = testsupport::WaitForListeningPort(dir / "doc.out", 10000);
    ASSERT_NE(docPort, 0) << testsupport::ReadFile(dir / "doc.out");
    ASSERT_EQ(testsupport::Shell("mkdir -p '" + (dir / "server") + "'"), 0);
    ASSERT_TRUE(testsupport::StartRoomFileServers(kTransferApp, kListApp, dir / "server", &transfer, &list));
    login = "6501 compressed <cmd id=\"6601\" ver=\"3.0\"><Result val=\"0\"/><RoomInfo><Name val=\"Blue\"/></RoomInfo>"
            "<WBDoc><AppID val=\"" + std::to_string(kDocApp) + "\"/><Addr val=\"TCP:127.0.0.1:" + std::to_string(docPort) +
            ";\"/></WBDoc><FilesServer><AppID val=\"" + std::to_string(kListApp) + "\"/><Addr val=\"" + list->AddrLink() +
            "\"/></FilesServer><UserInfo><DisplayName val=\"chair\"/><Right val=\"3\"/><Role val=\"chair\"/>"
            "<DataState val=\"2\"/></UserInfo></cmd>\n"
            "6501 stored <cmd id=\"6631\"><Role><RoleCode val=\"chair\"/><Permissions><Voteshare val=\"1\"/>"
            "<Whiteboard val=\"1\"/><CreateWhiteboard val=\"1\"/><MarkWhiteboard val=\"1\"/></Permissions></Role>"
            "<RoleEnd/></cmd>\n";
    // A screen wide enough for the window's data area to show the three tabs side by side.
    screen = "1920x1080x24";
    MeetingUiBallot::SetUp();
    Send("fullscreen");
    ASSERT_TRUE(WaitFor("fullscreen YES")) << Printed();
  }
  void TearDown() override {
    MeetingUiBallot::TearDown();
    if (docServer) docServer->Signal(SIGTERM);
  }
  // Sends the line and waits for the text printed after it.
  bool SendAndWait(const std::string& line, const std::string& text) {
    const size_t from = Printed().size();
    Send(line);
    for (int waited = 0; waited < kWaitMs; waited += 50) {
      if (Printed().find(text, from) != std::string::npos) return true;
      usleep(50 * 1000);
    }
    return false;
  }
  static constexpr uint16_t kDocApp = 0x5B41, kListApp = 0x5B42, kTransferApp = 0x5B43;
  std::unique_ptr<testsupport::ChildProcess> docServer;
  std::unique_ptr<testsupport::FakeTransferServer> transfer;
  std::unique_ptr<testsupport::FakeFileListServer> list;
};

// The last "tab added ID TYPE DATA USER" line of that type: its tab id and data ("" when none).
std::pair<std::string, std::string> AddedTab(const std::string& printed, int type) {
  std::string id, data;
  std::istringstream in(printed);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string tab, added, tabId, data2;
    int kind = 0;
    if (words >> tab >> added >> tabId >> kind >> data2 && tab == "tab" && added == "added" && kind == type) id = tabId, data = data2;
  }
  return {id, data};
}

struct Ink {
  int count = 0, left = 1 << 30, right = -1;
};
// The pixels of the rectangle (from the top left) that pass the test: how many, and their span.
template <typename Test>
Ink InkIn(const testsupport::PngPicture& png, int x0, int y0, int w, int h, Test test) {
  Ink ink;
  for (int y = std::max(0, y0); y < std::min(png.height(), y0 + h); ++y)
    for (int x = std::max(0, x0); x < std::min(png.width(), x0 + w); ++x)
      if (test(png.at(x, y))) ++ink.count, ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
  return ink;
}
bool Dark(uint32_t c) { return ((c >> 16) & 0xFF) < 110 && ((c >> 8) & 0xFF) < 110 && (c & 0xFF) < 110; }
// The blue of a selected tab's title and of the editor's start button.
bool Blue(uint32_t c) { return ((c >> 16) & 0xFF) < 120 && (c & 0xFF) > 180 && (c & 0xFF) > ((c >> 16) & 0xFF) + 80; }

// The data area holding the chair's shared whiteboard (a real board with its page), a
// desktop share and the vote editor's tab, the vote selected: all three tabs lie in the
// strip, the window's picture has the board's title, the share's and the vote editor's
// content, and the live window on the Xvfb shows the same picture within 2 per channel.
TEST_F(MeetingUiDataAreaPicture, ARealBoardAShareAndTheSelectedVoteLookAsTheirPicture) {
  // The window's board logs in to the document server first.
  sleep(3);
  Send("share whiteboard");
  std::string board;
  for (int waited = 0; waited < kWaitMs && board.find("title=chair-") == std::string::npos; waited += 200) {
    Send("board list");
    usleep(200 * 1000);
    board = Printed();
  }
  ASSERT_NE(board.find("title=chair-Whiteboard1 pages=1 page=1 "), std::string::npos) << Printed();
  Send("tabs - Screen:2:5002:5002");
  Send("vote");
  ASSERT_TRUE(WaitFor("vote editor ")) << Printed();
  std::string printed = Printed();
  const size_t at = printed.find("vote editor ") + 12;
  const std::string voteId = printed.substr(at, printed.find('\n', at) - at);
  Send("vote title Lunch");
  Send("vote question 1 Place");
  Send("vote option 1 1 Harbour");
  ASSERT_TRUE(WaitFor("vote title Lunch")) << Printed();
  Send("tabs");
  ASSERT_TRUE(WaitFor(" 5 " + voteId + " 0")) << Printed();
  printed = Printed();
  const auto [boardTab, boardId] = AddedTab(printed, 1);
  const auto [shareTab, shareData] = AddedTab(printed, 2);
  const auto [voteTab, voteData] = AddedTab(printed, 5);
  ASSERT_FALSE(boardTab.empty() || shareTab.empty() || voteTab.empty()) << printed;
  EXPECT_EQ(voteData, voteId);
  ASSERT_TRUE(WaitFor("tab selected " + voteTab + "\n")) << Printed();
  EXPECT_NE(Printed().find("board " + boardId + " title=chair-Whiteboard1 pages=1 page=1 "), std::string::npos) << Printed();

  // The three tabs side by side, each whole inside the window's width.
  int right = 0;
  std::vector<std::array<int, 4>> frames;
  for (const std::string& tab : {boardTab, shareTab, voteTab}) {
    Send("tabframe " + tab);
    ASSERT_TRUE(WaitFor("tabframe " + tab + " at ")) << Printed();
    printed = Printed();
    std::istringstream frame(printed.substr(printed.find("tabframe " + tab + " at ") + 13 + tab.size()));
    int x = 0, y = 0, w = 0, h = 0;
    frame >> x >> y >> w >> h;
    EXPECT_GE(x, right) << tab;
    EXPECT_GT(w, 40) << tab;
    right = x + w;
    frames.push_back({x, y, w, h});
  }

  // The board's tab shows its page, in the background colour the board is given.
  ASSERT_TRUE(SendAndWait("tab " + boardTab, "tab selected " + boardTab + "\n")) << Printed();
  Send("png board-blank");
  ASSERT_TRUE(WaitFor("png " + (dir / "board-blank.png"))) << Printed();
  Send("board color " + boardId + " 2");
  ASSERT_TRUE(WaitFor("board color " + boardId + " 2")) << Printed();
  Send("png board");
  ASSERT_TRUE(WaitFor("png " + (dir / "board.png"))) << Printed();
  int top = 0, areaWidth = 0;
  {
    testsupport::PngPicture blank(dir / "board-blank.png"), drawn(dir / "board.png");
    ASSERT_TRUE(blank.ok() && drawn.ok());
    // Just below the strip (the tab frames are from the window's bottom left).
    top = blank.height() - frames[0][1] + 4;
    // The data area ends where the video column's dark background begins.
    while (areaWidth < blank.width() && !Dark(blank.at(areaWidth, top + 300))) ++areaWidth;
    ASSERT_GT(areaWidth, right) << "the data area is wider than its three tabs";
    // Below the strip: the page, white but for the board's tip, then in colour 2.
    EXPECT_GT(InkIn(blank, 0, top, areaWidth, 500, [](uint32_t c) { return c == 0xFFFFFF; }).count, areaWidth * 400)
        << "the board's white page";
    EXPECT_GT(InkIn(drawn, 0, top, areaWidth, 500, [](uint32_t c) { return c == 0xFAFAEB; }).count, areaWidth * 400)
        << "the board's page in colour 2";
    // The selected board tab's title is blue, the others' dark.
    const auto& f = frames[0];
    EXPECT_GT(InkIn(drawn, f[0], drawn.height() - f[1] - f[3], f[2], f[3], Blue).count, 30) << "the board's title";
  }
  if (const char* keep = std::getenv("CORVA_PICTURE_DIR"))
    std::system(("cp '" + (dir / "board.png") + "' '" + std::string(keep) + "/meetingui-dataarea-board.png'").c_str());

  ASSERT_TRUE(SendAndWait("tab " + voteTab, "tab selected " + voteTab + "\n")) << Printed();
  Send("png dataarea");
  ASSERT_TRUE(WaitFor("png " + (dir / "dataarea.png"))) << Printed();
  testsupport::PngPicture picture(dir / "dataarea.png");
  ASSERT_TRUE(picture.ok());
  EXPECT_LE(right, picture.width()) << "the vote's tab is in the strip";
  std::set<uint32_t> colours;
  for (int y = 0; y < picture.height(); y += 2)
    for (int x = 0; x < picture.width(); x += 2) colours.insert(picture.at(x, y));
  EXPECT_GT(colours.size(), 20u) << "the window's picture has content";
  // Each tab's title is written in its tab: the board's and the share's dark, the board's
  // ("chair-Whiteb...") longer than "Screen"; the selected vote's blue.
  std::vector<Ink> dark, blue;
  for (const auto& f : frames) {
    dark.push_back(InkIn(picture, f[0], picture.height() - f[1] - f[3], f[2], f[3], Dark));
    blue.push_back(InkIn(picture, f[0], picture.height() - f[1] - f[3], f[2], f[3], Blue));
  }
  EXPECT_GT(dark[0].count, 60) << "the board's title";
  EXPECT_GT(dark[1].count, 40) << "the share's title";
  EXPECT_GT(dark[0].right - dark[0].left, dark[1].right - dark[1].left + 20) << "the board's title is the longer";
  EXPECT_GT(blue[2].count, 40) << "the selected vote's title";
  EXPECT_LT(blue[0].count + blue[1].count, 10) << "only the vote's tab is selected";
  // The vote editor below the strip in place of the page: its labels and fields' text and
  // its blue start button.
  EXPECT_LT(InkIn(picture, 0, top, areaWidth, 500, [](uint32_t c) { return c == 0xFAFAEB; }).count, 100) << "no page";
  EXPECT_GT(InkIn(picture, 0, top, areaWidth, picture.height() - top - 100, Blue).count, 2000) << "the editor's start button";
  EXPECT_GT(InkIn(picture, 0, top, areaWidth, 300, Dark).count, 400) << "the editor's labels and fields";
  printed = Printed();
  const size_t idAt = printed.find("meeting window 0x");
  ASSERT_NE(idAt, std::string::npos) << printed;
  const std::string window = printed.substr(idAt + 15, printed.find('\n', idAt) - idAt - 15);
  const std::string live = dir / "dataarea-live.png";
  // The strip's clock ticks each second: a picture and the live window read within one
  // tick match, so a pair a tick apart is taken again.
  int worst = 0;
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (attempt > 0) {
      Send("png dataarea" + std::to_string(attempt));
      ASSERT_TRUE(WaitFor("png " + (dir / ("dataarea" + std::to_string(attempt) + ".png")))) << Printed();
    }
    testsupport::PngPicture again(attempt ? dir / ("dataarea" + std::to_string(attempt) + ".png") : dir / "dataarea.png");
    ASSERT_EQ(std::system(("timeout 20 xwd -id " + window + " -silent -display " + xvfb->display() + " | convert xwd:- '" +
                           live + "'")
                              .c_str()),
              0);
    testsupport::PngPicture shown(live);
    ASSERT_TRUE(shown.ok() && again.ok());
    ASSERT_EQ(shown.width(), again.width());
    ASSERT_EQ(shown.height(), again.height());
    worst = 0;
    for (int y = 0; y < again.height(); ++y)
      for (int x = 0; x < again.width(); ++x) {
        const uint32_t a = again.at(x, y), b = shown.at(x, y);
        for (int shift : {0, 8, 16}) worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
      }
    if (worst <= 2) break;
  }
  EXPECT_LE(worst, 2) << live;
  if (const char* keep = std::getenv("CORVA_PICTURE_DIR"))
    std::system(("cp '" + (dir / "dataarea.png") + "' '" + std::string(keep) + "/meetingui-dataarea-vote.png'").c_str());
}

}  // namespace
}  // namespace meetingui_vote
