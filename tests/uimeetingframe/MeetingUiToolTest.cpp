// meetingui end to end: the start-up room window and the meeting window on the tool's own
// meeting core, entering a room of confserver (front and room applications 20 and 11,
// join.script) on loopback: the stage texts, the password prompts, a refused entry, the
// meeting window's picture and the teardown of a leave; the video area's commands and
// its pictures in three layouts; and the area over the real media path, with two
// publishing processes, a stream server and an access point (VideoAreaMedia).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <cstdio>
#include <functional>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/MediaRoomPlatform.h"
#include "tests/support/PictureBoxes.h"
#include "tests/support/PngPicture.h"
#include "tests/support/TempDir.h"
#include "tests/support/XvfbServer.h"
#include "tests/videorendermac/XvfbScreen.h"

namespace {

constexpr int kWaitMs = 30000;

std::string JoinScript() {
  std::ifstream in(std::string(CORVA_TEST_DATA) + "/confserver/join.script");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// join.script with a room login that answers only with the room's password and asks
// for it (8457) otherwise.
std::string PasswordScript() {
  std::istringstream join(JoinScript());
  std::string script;
  for (std::string line; std::getline(join, line);) {
    if (line.rfind("6501 ", 0) == 0) line.insert(line.find(' ', 5), ",if=RoomPassword:open-sesame");
    script += line + "\n";
  }
  return script +
         "6501 stored,unless=RoomPassword:open-sesame <cmd id=\"6601\" ver=\"3.0\"><Result val=\"8457\"/></cmd>\n";
}

// join.script whose room has two more participants, 4002 and 4003, each broadcasting
// camera 0.
std::string TwoCamerasScript() {
  return testsupport::MediaRoomPlatform::BroadcastingUsersScript(JoinScript(), {"4002", "4003"});
}

using testsupport::ColourBounds;
using testsupport::TileRuns;
using Box = ColourBounds;
// The black region of a column of the window's picture: the bounding box of its pure black
// pixels above the status bar (whose 30 rows along the bottom have black text of their
// own, as the chat beside the column has).
Box BlackBoxIn(const testsupport::PngPicture& png, const Box& column) {
  Box box;
  for (int y = 0; y < png.height() - 30; ++y)
    for (int x = std::max(0, column.left); x <= std::min(png.width() - 1, column.right); ++x)
      if (png.at(x, y) == 0) {
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x);
        box.top = std::min(box.top, y);
        box.bottom = std::max(box.bottom, y);
      }
  return box;
}

// The centre column of a "columns shown L C R" line (window pixels, rows from the top):
// the three-column container's, where the standard layout puts the video area.
Box CentreColumn(const std::string& line) {
  int x = 0, y = 0, w = 0, h = 0;
  Box box;
  if (std::sscanf(line.c_str(), "columns shown %*d %*d %*d %*d %d %d %d %d", &x, &y, &w, &h) != 4) return box;
  box.left = x;
  box.top = y;
  box.right = x + w - 1;
  box.bottom = y + h - 1;
  return box;
}

std::string Basename(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// The lines of the tool's output that start with `prefix`, in order.
std::vector<std::string> Lines(const std::string& printed, const std::string& prefix) {
  std::vector<std::string> lines;
  std::istringstream in(printed);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) lines.push_back(line);
  return lines;
}

// join.script whose attendees, the local user among them, may view others' videos.
std::string ViewOthersVideoScript() {
  std::istringstream join(JoinScript());
  std::string script;
  for (std::string line; std::getline(join, line);) {
    if (line.find("<cmd id=\"6601\"") != std::string::npos)
      line.insert(line.find("</UserInfo>"), "<Role val=\"attendee\"/>");
    if (const size_t end = line.find("<RoleEnd/>"); end != std::string::npos)
      line.insert(end, "<Role><RoleCode val=\"attendee\"/><Permissions><Video val=\"1\"><ViewOthersVideo val=\"1\"/>"
                       "</Video></Permissions></Role>");
    script += line + "\n";
  }
  return script;
}

class MeetingUiTool : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::WriteFile(m_dir / "config.xml",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><ProductID>meetingui</ProductID>"
                           "<FrontSrvAppID>20</FrontSrvAppID><RoomAppID>11</RoomAppID></root>\n");
  }
  // 500 participants after the role list, announced in `lists` commands of equal size (a
  // command's text stays within 64 KiB); every fiftieth from the eighth on is a terminal
  // of type 6, 16 or 26, which the member panel neither lists nor counts. The tool enters
  // and asks for the lists until all 491 (the tool itself among them) are shown.
  static bool IsLargeRoomTerminal(int id) { return (id - 6001) % 50 == 7; }
  void ServeLargeRoomAndWaitForAllMembers(size_t lists) {
    std::vector<std::string> commands(lists);
    for (int i = 0; i < 500; ++i) {
      const std::string id = std::to_string(6001 + i);
      const int type = IsLargeRoomTerminal(6001 + i) ? 6 + 10 * (i / 50 % 3) : 1;  // 6, 16, 26, ...
      commands[size_t(i) * lists / 500] += "<User><UserID val=\"" + id +
                                           "\"/><Right val=\"1\"/><UserLevel val=\"0\"/><Name val=\"u" + id +
                                           "\"/><DisplayName val=\"u" + id +
                                           "\"/><Role val=\"attendee\"/><DataState val=\"0\"/><VNCState "
                                           "val=\"0\"/><TerminalType val=\"" + std::to_string(type) + "\"/></User>";
    }
    std::istringstream join(JoinScript());
    std::string script;
    for (std::string line; std::getline(join, line);) {
      script += line + "\n";
      if (line.find("<RoleEnd/>") == std::string::npos) continue;
      for (const std::string& users : commands) script += "6501 stored <cmd id=\"6602\">" + users + "</cmd>\n";
    }
    ASSERT_TRUE(Serve(script)) << ServerOutput();
    Start();
    ASSERT_TRUE(WaitFor("meeting shown")) << Printed() << ServerOutput();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    size_t asked = 0;
    while (Lines(Printed(), "members all 491 ").empty() && std::chrono::steady_clock::now() < deadline) {
      if (Lines(Printed(), "members ").size() == asked) {
        Send("members");
        ++asked;
      }
      usleep(50 * 1000);
    }
    ASSERT_EQ(Lines(Printed(), "members all 491 ").size(), 1u) << Lines(Printed(), "members ").back();
  }
  // confserver on the script: false when it did not listen.
  bool Serve(const std::string& script) {
    testsupport::WriteFile(m_dir / "room.script", script);
    m_server = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{"/usr/bin/env", "HOME=" + m_dir.path(), "CORVALINK_HOME=" + m_dir.path(),
                                 CONFSERVER_PATH, "--port", "0", "--app", "20,11", "--sec", "2", "--script",
                                 m_dir / "room.script"},
        m_dir / "server.out");
    m_port = testsupport::WaitForListeningPort(m_dir / "server.out", 10000);
    return m_port != 0;
  }
  // Headless with its pictures in the test's folder, or live on `display`.
  void Start(const std::vector<std::string>& extra = {}, const std::string& display = {}) {
    std::vector<std::string> command = {"/usr/bin/env",
                                        "DISPLAY=" + display,
                                        "HOME=" + m_dir.path(),
                                        "CORVALINK_HOME=" + m_dir.path(),
                                        "XDG_CONFIG_HOME=" + (m_dir / "xdg"),
                                        "LANGUAGE=en",
                                        "LANG=C.UTF-8",
                                        MEETINGUI_PATH,
                                        "--config",
                                        m_dir / "config.xml",
                                        "--data",
                                        m_dir / "data",
                                        "--link",
                                        "TCP:127.0.0.1:" + std::to_string(m_port) + ";",
                                        "--room",
                                        "801",
                                        "--user",
                                        "alice"};
    if (display.empty()) {
      command.insert(command.end(), {"--png-dir", m_dir.path()});
    } else {
      command.push_back("--live");
    }
    command.insert(command.end(), extra.begin(), extra.end());
    m_tool = std::make_unique<testsupport::ChildProcess>(command, testsupport::ChildOptions{m_dir / "tool.out", false, true});
    ASSERT_TRUE(m_tool->Started());
  }
  bool WaitFor(const std::string& text) { return testsupport::WaitForFileText(m_dir / "tool.out", text, kWaitMs); }
  void Send(const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(write(m_tool->in(), text.data(), text.size()), ssize_t(text.size()));
  }
  std::string Printed() const { return testsupport::ReadFile(m_dir / "tool.out"); }
  std::string ServerOutput() const { return testsupport::ReadFile(m_dir / "server.out"); }

  testsupport::TempDir m_dir;
  std::unique_ptr<testsupport::ChildProcess> m_server;
  std::unique_ptr<testsupport::ChildProcess> m_tool;
  uint16_t m_port = 0;
};

TEST_F(MeetingUiTool, EntersThroughTheStagesShowsTheMeetingAndLeavesWithTheRunInformationReset) {
  ASSERT_TRUE(Serve(JoinScript())) << ServerOutput();
  Start();
  ASSERT_TRUE(WaitFor("meeting shown")) << Printed() << ServerOutput();
  const std::vector<std::string> stages = {
      "join 0 Connecting to the meeting server…", "join 0 Checking your account…", "join 0 Checking the room…",
      "join 0 Connecting to the meeting server…", "join 0 Signing in to the room…", "join 0 Signed in to the room.",
      "join 0 Starting the audio…",              "join 0 Starting the video…",      "join 0 Setting up the room…"};
  EXPECT_EQ(Lines(Printed(), "join 0 "), stages) << Printed();
  EXPECT_EQ(Lines(Printed(), "join 5"), std::vector<std::string>{"join 5 "}) << Printed();
  EXPECT_NE(ServerOutput().find(" id 6501 "), std::string::npos) << ServerOutput();
  // A picture's name is a file name in the picture folder, never a path out of it.
  const std::string outside = m_dir.path() + "/../" + Basename(m_dir.path()) + "-outside.png";
  Send("png ../" + Basename(m_dir.path()) + "-outside");
  Send("png meeting");
  ASSERT_TRUE(WaitFor("png /")) << Printed();
  EXPECT_GT(testsupport::ReadFile(m_dir / "meeting.png").size(), 1000u) << Printed();
  const bool escaped = access(outside.c_str(), F_OK) == 0;
  unlink(outside.c_str());
  EXPECT_FALSE(escaped) << "a picture was written outside its folder";
  EXPECT_EQ(Lines(Printed(), "FAIL png takes a file name").size(), 1u) << Printed();
  Send("leave");
  EXPECT_EQ(m_tool->Wait(kWaitMs), 0) << Printed();
  EXPECT_EQ(Lines(Printed(), "runinfo "),
            (std::vector<std::string>{"runinfo configLastloginSrvAddr=;", "runinfo configRoomSrvAddr=;",
                                      "runinfo configRoomID=0", "runinfo configRoomName=;", "runinfo configUserRight=0",
                                      "runinfo configDataState=0"}))
      << Printed();
  EXPECT_EQ(Lines(Printed(), "left the meeting"), std::vector<std::string>{"left the meeting"}) << Printed();
  EXPECT_EQ(Lines(Printed(), "home"), std::vector<std::string>{"home"}) << "leaving goes home";
}

TEST_F(MeetingUiTool, APasswordRoomTakesAWrongPasswordThenTheRightOne) {
  ASSERT_TRUE(Serve(PasswordScript())) << ServerOutput();
  Start();
  ASSERT_TRUE(WaitFor("join 3")) << Printed() << ServerOutput();
  Send("png password");
  ASSERT_TRUE(WaitFor("png ")) << Printed();
  Send("password not-it");
  ASSERT_TRUE(WaitFor("join 4")) << Printed() << ServerOutput();
  Send("password open-sesame");
  ASSERT_TRUE(WaitFor("meeting shown")) << Printed() << ServerOutput();
  std::vector<std::string> codes;
  for (const std::string& line : Lines(Printed(), "join "))
    if (line.rfind("join 0 ", 0) != 0) codes.push_back(line);
  EXPECT_EQ(codes, (std::vector<std::string>{"join 3 ", "join 4 ", "join 5 "})) << Printed();
  Send("leave");
  EXPECT_EQ(m_tool->Wait(kWaitMs), 0) << Printed();
}

// The room's password comes from a file, never from the command line, where the process
// list would show it.
TEST_F(MeetingUiTool, APasswordRoomIsEnteredWithThePasswordOfTheFileWithoutAPrompt) {
  ASSERT_TRUE(Serve(PasswordScript())) << ServerOutput();
  testsupport::WriteFile(m_dir / "room-password", "open-sesame\r\n");
  Start({"--room-password-file", m_dir / "room-password"});
  ASSERT_TRUE(WaitFor("meeting shown")) << Printed() << ServerOutput();
  EXPECT_EQ(Lines(Printed(), "join 3"), std::vector<std::string>{}) << "asked for the password: " << Printed();
  Send("leave");
  EXPECT_EQ(m_tool->Wait(kWaitMs), 0) << Printed();
}

TEST_F(MeetingUiTool, APasswordOnTheCommandLineOrAnUnreadableFileIsRefused) {
  testsupport::WriteFile(m_dir / "empty", "");
  const struct {
    const char* name;
    std::vector<std::string> extra;
  } cases[] = {
      {"the password itself", {"--room-password", "open-sesame"}},
      {"a missing file", {"--room-password-file", m_dir / "missing"}},
      {"an empty file", {"--room-password-file", m_dir / "empty"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Start(c.extra);
    EXPECT_EQ(m_tool->Wait(kWaitMs), 2) << Printed();
  }
}

TEST_F(MeetingUiTool, ARefusedEntryShowsTheAlertAndOkGoesHome) {
  std::string script = JoinScript();
  const std::string entered = "<cmd id=\"6601\" ver=\"3.0\"><Result val=\"0\"/>";
  const size_t at = script.find(entered);
  ASSERT_NE(at, std::string::npos);
  script.replace(at, entered.size(), "<cmd id=\"6601\" ver=\"3.0\"><Result val=\"8450\"/>");
  ASSERT_TRUE(Serve(script)) << ServerOutput();
  Start();
  ASSERT_TRUE(WaitFor("alert ")) << Printed() << ServerOutput();
  EXPECT_EQ(Lines(Printed(), "meeting shown"), std::vector<std::string>{});
  EXPECT_EQ(Lines(Printed(), "home"), std::vector<std::string>{}) << "home only after OK";
  const std::vector<std::string> alerts = Lines(Printed(), "alert ");
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_GT(alerts[0].size(), std::string("alert ").size()) << "the alert tells why";
  Send("ok");
  ASSERT_TRUE(WaitFor("home")) << Printed();
  Send("leave");
  EXPECT_EQ(m_tool->Wait(kWaitMs), 0) << Printed();
}

// The last line of a prefix the tool printed.
std::string LastOf(const std::string& printed, const std::string& prefix) {
  const auto lines = Lines(printed, prefix);
  return lines.empty() ? std::string() : lines.back();
}

// The last "tiles" line the tool printed.
std::string LastTiles(const std::string& printed) {
  const auto lines = Lines(printed, "tiles ");
  return lines.empty() ? std::string() : lines.back();
}

TEST_F(MeetingUiTool, TheStandardLayoutsCentreColumnHoldsTheVideoAreaAndTheTrainLayoutHandsItBack) {
  ASSERT_TRUE(Serve(JoinScript())) << ServerOutput();
  Start();
  ASSERT_TRUE(WaitFor("meeting shown")) << Printed() << ServerOutput();
  auto ask = [&](const std::string& line, const std::string& prefix) {
    const size_t before = Lines(Printed(), prefix).size();
    Send(line);
    std::vector<std::string> lines;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while ((lines = Lines(Printed(), prefix)).size() <= before && std::chrono::steady_clock::now() < deadline)
      usleep(20 * 1000);
    return lines.size() > before ? lines.back() : std::string();
  };
  const std::string columns = ask("columns", "columns ");
  const Box centre = CentreColumn(columns);
  ASSERT_GT(centre.width(), 100) << columns;
  int lx = 0, lw = 0, rx = 0, rw = 0;
  ASSERT_EQ(std::sscanf(columns.c_str(), "columns shown %d %*d %d %*d %*d %*d %*d %*d %d %*d %d", &lx, &lw, &rx, &rw), 4)
      << columns;
  EXPECT_EQ(lx, 0);
  EXPECT_EQ(lx + lw, centre.left) << "the data area's column, then the centre";
  EXPECT_EQ(rw, 300) << "the right column's own width";
  EXPECT_EQ(rx, centre.right + 1) << "the right column beside the centre";
  EXPECT_EQ(centre.width(), int(float(centre.height() / 4) * 1.3333334f)) << "4:3 at a quarter of the height";
  ask("png standard", "png ");
  {
    testsupport::PngPicture png(m_dir / "standard.png");
    ASSERT_TRUE(png.ok());
    EXPECT_EQ(rx + rw, png.width()) << "the right column at the window's right edge";
    const Box region = BlackBoxIn(png, centre);
    // The data area's tab bar names the room in black; below it the left column has none.
    int blackLeft = 0;
    for (int y = centre.top + 32; y < png.height() - 30; ++y)
      for (int x = 0; x < centre.left; ++x) blackLeft += png.at(x, y) == 0;
    EXPECT_EQ(blackLeft, 0) << "no black left of the centre column";
    EXPECT_EQ(region.left, centre.left) << "the tiles' black borders span the centre column";
    EXPECT_EQ(region.right, centre.right);
    EXPECT_GT(region.top, centre.top) << "below the video area's strip";
    EXPECT_LE(region.bottom, centre.bottom);
  }
  int state = 0, x = 0, y = 0, w = 0, h = 0;
  ASSERT_EQ(std::sscanf(ask("info 0", "info 0 ").c_str(), "info 0 %d %d %d %d %d", &state, &x, &y, &w, &h), 5);
  EXPECT_GT(x, centre.left);
  EXPECT_LE(x + w, centre.right);
  EXPECT_GT(y, centre.top);
  EXPECT_LE(y + h, centre.bottom);

  EXPECT_EQ(ask("mode train", "state ").substr(0, 20), "state mode 2 split 3") << Printed();
  EXPECT_EQ(ask("columns", "columns ").rfind("columns hidden ", 0), 0u) << "the left-right container instead";
  ASSERT_EQ(std::sscanf(ask("info 0", "info 0 ").c_str(), "info 0 %d %d %d %d %d", &state, &x, &y, &w, &h), 5);
  ask("png train", "png ");
  testsupport::PngPicture png(m_dir / "train.png");
  ASSERT_TRUE(png.ok());
  EXPECT_GE(x, png.width() - 250) << "tile 0 in the strip over the member and chat column";
  EXPECT_LT(y, 60);
  Send("leave");
  EXPECT_EQ(m_tool->Wait(kWaitMs), 0) << Printed();
}

TEST_F(MeetingUiTool, TheVideoAreaTakesTheCommandsAndDrawsItsLayouts) {
  ASSERT_TRUE(Serve(TwoCamerasScript())) << ServerOutput();
  Start();
  ASSERT_TRUE(WaitFor("meeting shown")) << Printed() << ServerOutput();
  size_t seen = 0;
  // Sends a command and answers the tiles line it printed (the first 6 positions).
  auto command = [&](const std::string& line) {
    Send(line);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    std::vector<std::string> answers;
    while ((answers = Lines(Printed(), "tiles ")).size() + Lines(Printed(), "FAIL").size() <= seen &&
           std::chrono::steady_clock::now() < deadline)
      usleep(20 * 1000);
    ++seen;
    // The first six positions (the pool has the room's broadcast count of tiles), each
    // as P:USER/MEDIA with its hidden mark: the tiles get no render of their own here
    // (the render manager needs a native video view), so their state is not compared.
    std::istringstream words(LastTiles(Printed()));
    std::string word, shown;
    for (int i = 0; i < 8 && words >> word; ++i) {
      const size_t media = word.find('/');
      const size_t state = media == std::string::npos ? media : word.find('/', media + 1);
      if (state != std::string::npos) {
        size_t end = state + 1;
        while (end < word.size() && std::isdigit(static_cast<unsigned char>(word[end]))) ++end;
        word.erase(state, end - state);
      }
      shown += (shown.empty() ? "" : " ") + word;
    }
    return shown;
  };
  auto picture = [&](const std::string& name) {
    Send("png " + name);
    EXPECT_TRUE(WaitFor("png " + m_dir.path() + "/" + name + ".png")) << Printed();
    return m_dir / (name + ".png");
  };

  // The window gave the participants' broadcast cameras tiles as they entered; the
  // commands below start from an empty area.
  EXPECT_EQ(command("area-layout 4"), "tiles 4 0:4002/0 1:4003/0 2:- 3:- 4:-h 5:-h");
  EXPECT_EQ(command("stop 4002 0"), "tiles 4 0:- 1:4003/0 2:- 3:- 4:-h 5:-h");
  EXPECT_EQ(command("stop 4003 0"), "tiles 4 0:- 1:- 2:- 3:- 4:-h 5:-h");
  EXPECT_EQ(command("recv 4002 0"), "tiles 4 0:4002/0 1:- 2:- 3:- 4:-h 5:-h");
  EXPECT_EQ(command("recv 4003 0"), "tiles 4 0:4002/0 1:4003/0 2:- 3:- 4:-h 5:-h");
  EXPECT_EQ(command("recv 4009 0"), "tiles 4 0:4002/0 1:4003/0 2:- 3:- 4:-h 5:-h") << "nobody of that id";
  EXPECT_EQ(Lines(Printed(), "FAIL recv"), std::vector<std::string>{"FAIL recv 4009 0: no tile took it (no such user or "
                                                                     "camera, or no free tile)"});
  // The standard layout: the video area is the three-column container's centre column,
  // a 4:3 column a quarter of the meeting area high, the member list and chat beside it.
  Send("columns");
  ASSERT_TRUE(WaitFor("columns ")) << Printed();
  const Box centre = CentreColumn(Lines(Printed(), "columns ").back());
  ASSERT_GT(centre.width(), 100) << Lines(Printed(), "columns ").back();
  EXPECT_EQ(centre.width(), int(float(centre.height() / 4) * 1.3333334f));
  auto inCentre = [&](const Box& region) {
    EXPECT_GE(region.left, centre.left);
    EXPECT_LE(region.right, centre.right);
    EXPECT_GE(region.top, centre.top);
    EXPECT_LE(region.bottom, centre.bottom);
    EXPECT_GE(region.width(), centre.width() - 2) << "across the whole column";
  };
  {
    testsupport::PngPicture png(picture("layout4"));
    ASSERT_TRUE(png.ok());
    const Box region = BlackBoxIn(png, centre);
    ASSERT_GT(region.width(), 100) << "the black region";
    ASSERT_GT(region.height(), 400);
    inCentre(region);
    // Two tiles across and two down, one-point black borders between and around them.
    for (int at : {region.top + region.height() / 4, region.top + 3 * region.height() / 4}) {
      const auto runs = TileRuns(png, region, true, at);
      ASSERT_EQ(runs.size(), 2u) << at;
      EXPECT_LE(std::abs(runs[0] - runs[1]), 1);
      EXPECT_EQ(runs[0] + runs[1] + 3, region.width());
    }
    const auto down = TileRuns(png, region, false, region.left + region.width() / 4);
    ASSERT_EQ(down.size(), 2u);
    EXPECT_EQ(down[0] + down[1] + 3, region.height());
  }
  // The two receiving tiles take a drag onto each other; an empty tile takes none, and
  // a tile that does not play yet cannot be paused (the model tests pause playing tiles).
  EXPECT_EQ(command("drag 0 1"), "tiles 4 0:4003/0 1:4002/0 2:- 3:- 4:-h 5:-h");
  EXPECT_EQ(command("drag 0 1"), "tiles 4 0:4002/0 1:4003/0 2:- 3:- 4:-h 5:-h");
  for (const char* still : {"drag 2 0", "pause 0"}) {
    EXPECT_EQ(command(still), "tiles 4 0:4002/0 1:4003/0 2:- 3:- 4:-h 5:-h") << still;
    EXPECT_EQ(Lines(Printed(), std::string("FAIL ") + still).size(), 1u) << "refused in words: " << still;
  }
  EXPECT_EQ(command("stop 4002 0"), "tiles 4 0:- 1:4003/0 2:- 3:- 4:-h 5:-h");
  EXPECT_EQ(command("area-layout 3"), "tiles 3 0:- 1:4003/0 2:-h 3:-h 4:-h 5:-h");
  {
    testsupport::PngPicture png(picture("pip"));
    ASSERT_TRUE(png.ok());
    const Box region = BlackBoxIn(png, centre);
    ASSERT_GT(region.width(), 100);
    inCentre(region);
    // The large tile covers the region inside its border; the small one lies over it.
    for (int at : {region.top + region.height() / 6, region.top + 5 * region.height() / 6})
      EXPECT_EQ(TileRuns(png, region, true, at), std::vector<int>{region.width() - 2}) << at;
  }
  EXPECT_EQ(command("area-layout 1"), "tiles 1 0:- 1:4003/0h 2:-h 3:-h 4:-h 5:-h");
  {
    testsupport::PngPicture png(picture("layout1"));
    ASSERT_TRUE(png.ok());
    const Box region = BlackBoxIn(png, centre);
    ASSERT_GT(region.width(), 100);
    inCentre(region);
    EXPECT_EQ(TileRuns(png, region, true, region.top + region.height() / 2), std::vector<int>{region.width() - 2});
    EXPECT_EQ(TileRuns(png, region, false, region.left + region.width() / 2), std::vector<int>{region.height() - 2});
  }
  EXPECT_EQ(command("layout 5"), "tiles 1 0:- 1:4003/0h 2:-h 3:-h 4:-h 5:-h");
  EXPECT_EQ(Lines(Printed(), "FAIL layout 5"), std::vector<std::string>{"FAIL layout 5: no such layout"});
  // Refused in words, and nothing changes: a number past 32 bits wraps onto no layout,
  // and a video no tile shows has nothing to stop.
  EXPECT_EQ(command("layout 4294967300"), "tiles 1 0:- 1:4003/0h 2:-h 3:-h 4:-h 5:-h");
  EXPECT_EQ(Lines(Printed(), "FAIL layout 4294967300"),
            std::vector<std::string>{"FAIL layout 4294967300: no such layout"});
  EXPECT_EQ(command("stop 4002 0"), "tiles 1 0:- 1:4003/0h 2:-h 3:-h 4:-h 5:-h");
  EXPECT_EQ(Lines(Printed(), "FAIL stop"), std::vector<std::string>{"FAIL stop 4002 0: no tile shows it"});
  EXPECT_EQ(command("drag x 1"), "tiles 1 0:- 1:4003/0h 2:-h 3:-h 4:-h 5:-h");
  EXPECT_EQ(Lines(Printed(), "FAIL drag takes").size(), 1u) << Printed();
  Send("leave");
  EXPECT_EQ(m_tool->Wait(kWaitMs), 0) << Printed();
}

// The member panel's lists as meetingui prints them: the local user first, then the
// room's other participants with their icons and camera buttons.
TEST_F(MeetingUiTool, MembersPrintsTheListsWithEachRowsIconAndButtons) {
  ASSERT_TRUE(Serve(TwoCamerasScript())) << ServerOutput();
  Start();
  ASSERT_TRUE(WaitFor("meeting shown")) << Printed() << ServerOutput();
  // The entries come in a burst: the list is whole once the deferred rebuild ran.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  size_t asked = 0;
  while (Lines(Printed(), "members all 3 ").empty() && std::chrono::steady_clock::now() < deadline) {
    if (Lines(Printed(), "members ").size() == asked) {
      Send("members");
      ++asked;
    }
    usleep(50 * 1000);
  }
  ASSERT_EQ(Lines(Printed(), "members all 3 ").size(), 1u) << Printed();
  EXPECT_EQ(Lines(Printed(), "members all 3 ")[0], "members all 3 active 0 request 0");
  const auto rows = Lines(Printed(), "member all ");
  ASSERT_GE(rows.size(), 3u) << Printed();
  const std::vector<std::string> last(rows.end() - 3, rows.end());
  // The local user (the tool's own id) comes first.
  EXPECT_EQ(last[0].find(" icon=img-userlist-userico-listener "), std::string("member all 5001").size()) << last[0];
  for (size_t i = 1; i < 3; ++i) {
    const std::string id = std::to_string(4001 + i);  // 4002, 4003
    EXPECT_EQ(last[i].rfind("member all " + id + " icon=img-userlist-userico-listener audio=- ", 0), 0u) << last[i];
  }
  Send("leave");
  EXPECT_EQ(m_tool->Wait(kWaitMs), 0) << Printed();
}

// Without the right to change others' information their window is read-only: the tool
// says so instead of saving; the own record saves.
TEST_F(MeetingUiTool, UserInfoOfAnotherWithoutTheRightIsReadOnly) {
  ASSERT_TRUE(Serve(TwoCamerasScript())) << ServerOutput();
  Start();
  ASSERT_TRUE(WaitFor("meeting shown")) << Printed() << ServerOutput();
  Send("userinfo 4002 Renamed - -");
  Send("userinfo 5001 Myself - -");
  ASSERT_TRUE(WaitFor("userinfo 5001 ")) << Printed();
  EXPECT_EQ(Lines(Printed(), "userinfo "), (std::vector<std::string>{"userinfo 4002 read-only", "userinfo 5001 saved"}));
  Send("leave");
  EXPECT_EQ(m_tool->Wait(kWaitMs), 0) << Printed();
}

TEST_F(MeetingUiTool, MembersListsALargeRoomWithoutTheTerminals) {
  ServeLargeRoomAndWaitForAllMembers(5);
  if (HasFatalFailure()) return;
  for (const std::string& line : Lines(Printed(), "member all ")) {
    std::istringstream words(line.substr(std::string("member all ").size()));
    int id = 0;
    words >> id;
    EXPECT_FALSE(IsLargeRoomTerminal(id)) << line;
  }
  for (const std::string& line : Lines(Printed(), "members all "))
    EXPECT_LE(std::stoi(line.substr(std::string("members all ").size())), 491) << line;
  Send("leave");
  EXPECT_EQ(m_tool->Wait(kWaitMs), 0) << Printed();
}

// The same room announced at once in two lists: the burst rebuilds the whole list at
// most twice (at once and once deferred), besides the rebuild of the tool's own entry.
TEST_F(MeetingUiTool, FiveHundredAnnouncedAtOnceGiveTheirRowsInAtMostTwoRebuilds) {
  ServeLargeRoomAndWaitForAllMembers(2);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(WaitFor("members-rebuilt "));
  // The rebuild count printed with the look that first showed all 491.
  const std::string printed = Printed();
  const size_t look = printed.find("members all 491 ");
  const size_t count = printed.find("members-rebuilt ", look);
  ASSERT_NE(count, std::string::npos) << printed.substr(look);
  EXPECT_LE(std::stoi(printed.substr(count + std::string("members-rebuilt ").size())), 3) << printed.substr(look, 200);
  for (const std::string& line : Lines(Printed(), "member all ")) {
    std::istringstream words(line.substr(std::string("member all ").size()));
    int id = 0;
    words >> id;
    EXPECT_FALSE(IsLargeRoomTerminal(id)) << line;
  }
  Send("leave");
  EXPECT_EQ(m_tool->Wait(kWaitMs), 0) << Printed();
}

// The video area over the real media path. This process plays the platform: nginx
// answers the access-point query of two publishers (`avmptool meeting`, users 4002 and
// 4003, each publishing camera 0 from a libx264 clip), the fake access point sends their
// streams to the fake stream server and is the room's AV server (the older gateway) of
// meetingui, which enters live on an Xvfb with the real render path; confserver's room
// announces both cameras as broadcast.
class VideoAreaMedia : public MeetingUiTool {
 protected:
  static constexpr int kClipWidth = 640, kClipHeight = 360;
  struct Clip {
    std::string file;
    std::vector<viewtest::Screenshot> frames;  // ffmpeg's own RGB of every picture
  };
  struct TileInfo {
    int state = -1, x = 0, y = 0, w = 0, h = 0;
    std::string text;
  };
  // Where a tile's picture lies in the window, and its scale against the clip.
  struct Placement {
    int left = 0, top = 0;
    double sx = 0, sy = 0;
    // The tile's columns: the tile's fill crops a picture wider than the tile.
    int minX = std::numeric_limits<int>::min(), maxX = std::numeric_limits<int>::max();
    bool Shows(int x) const { return x >= minX && x <= maxX; }
  };

  void SetUp() override {
    MeetingUiTool::SetUp();
    ASSERT_TRUE(screen.Started()) << "no Xvfb";
    MakeClip(bars, "smptebars");
    MakeClip(pattern, "testsrc2");
    ASSERT_TRUE(platform.Started()) << platform.NginxError();
  }

  void MakeClip(Clip& clip, const std::string& source) {
    clip.file = m_dir / (source + ".h264");
    ASSERT_EQ(testsupport::Shell("timeout 60 ffmpeg -nostdin -loglevel error -y -f lavfi -i " + source +
                                 "=size=640x360:rate=25 -t 2 -c:v libx264 -preset veryfast -bf 0 -pix_fmt yuv420p "
                                 "-g 25 -x264-params aud=1 -f h264 " +
                                 clip.file),
              0);
    const std::string rgb = m_dir / (source + ".rgb");
    ASSERT_EQ(testsupport::Shell("timeout 60 ffmpeg -nostdin -loglevel error -y -i " + clip.file +
                                 " -pix_fmt rgb24 -f rawvideo " + rgb),
              0);
    const std::string bytes = testsupport::ReadFile(rgb);
    const size_t size = size_t(kClipWidth) * kClipHeight * 3;
    ASSERT_EQ(bytes.size() % size, 0u);
    ASSERT_GE(bytes.size() / size, 25u);
    for (size_t at = 0; at < bytes.size(); at += size) {
      viewtest::Screenshot frame;
      frame.width = kClipWidth;
      frame.height = kClipHeight;
      frame.rgb.assign(bytes.begin() + long(at), bytes.begin() + long(at + size));
      clip.frames.push_back(std::move(frame));
    }
  }

  // Sends a command and answers the line it printed starting with `prefix` ("" when none came).
  std::string Ask(const std::string& line, const std::string& prefix) {
    const size_t before = Lines(Printed(), prefix).size();
    Send(line);
    std::vector<std::string> lines;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while ((lines = Lines(Printed(), prefix)).size() <= before && std::chrono::steady_clock::now() < deadline)
      usleep(20 * 1000);
    return lines.size() > before ? lines.back() : std::string();
  }
  std::string Tiles(const std::string& line) {
    const std::string answer = Ask(line, "tiles ");
    // The split and the first two positions ("tiles 4 0:4002/0/2 1:-").
    std::istringstream words(answer);
    std::string word, shown;
    for (int i = 0; i < 4 && words >> word; ++i) shown += (shown.empty() ? "" : " ") + word;
    return shown;
  }
  // The word of a tiles line for a position ("1:4003/0/2", "1:-h"), "" when none.
  static std::string TileWord(const std::string& tiles, int position) {
    std::istringstream words(tiles);
    const std::string prefix = std::to_string(position) + ":";
    for (std::string word; words >> word;)
      if (word.rfind(prefix, 0) == 0) return word;
    return "";
  }
  TileInfo Info(int position) {
    const std::string line = Ask("info " + std::to_string(position), "info " + std::to_string(position) + " ");
    TileInfo info;
    int at = 0, consumed = 0;
    if (std::sscanf(line.c_str(), "info %d %d %d %d %d %d %n", &at, &info.state, &info.x, &info.y, &info.w, &info.h,
                    &consumed) >= 6 &&
        consumed > 0)
      info.text = line.substr(size_t(consumed));
    return info;
  }
  // Waits until the tile reaches `state` (and, playing, has its clip's size in its text).
  TileInfo WaitForState(int position, int state) {
    TileInfo info;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    do {
      info = Info(position);
      const bool sized = info.text.size() >= 9 && info.text.substr(info.text.size() - 9) == "640 * 360";
      if (info.state == state && (state != 2 || sized)) break;
      usleep(100 * 1000);
    } while (std::chrono::steady_clock::now() < deadline);
    return info;
  }

  static bool Near(const viewtest::Rgb& a, const viewtest::Rgb& b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
  }
  static std::string Text(const viewtest::Rgb& c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
  }

  // The bars' picture in a tile: its left edge and width along the row through the
  // tile's middle (the bars there are all bright), its top and the bars' height along the
  // fourth bar's column, against the rows ffmpeg's picture gives that bar.
  Placement BarsIn(const viewtest::Screenshot& shot, const TileInfo& tile) const {
    Placement at;
    const auto bright = [](const viewtest::Rgb& c) { return c.r + c.g + c.b > 90; };
    const int middle = tile.y + tile.h / 2;
    int left = -1, right = -1;
    for (int x = tile.x; x < tile.x + tile.w; ++x)
      if (bright(shot.at(x, middle))) {
        if (left < 0) left = x;
        right = x;
      }
    if (left < 0) return at;
    at.left = left;
    at.sx = double(right - left + 1) / kClipWidth;
    // The fourth bar's middle: the overlays lie over the first ones.
    const viewtest::Screenshot& reference = bars.frames.front();
    const int column = left + (right - left) * 7 / 14, refColumn = kClipWidth * 7 / 14;
    const viewtest::Rgb first = reference.at(refColumn, 10);
    int refRows = 0;
    while (refRows < kClipHeight && Near(reference.at(refColumn, refRows), first, 24)) ++refRows;
    int top = middle, bottom = middle;
    while (top > tile.y && Near(shot.at(column, top - 1), first, 24)) --top;
    while (bottom + 1 < tile.y + tile.h && Near(shot.at(column, bottom + 1), first, 24)) ++bottom;
    at.top = top;
    at.sy = double(bottom - top + 1) / refRows;
    // Bright from edge to edge: a tile narrower than the picture's shape shows its middle,
    // filled to the tile's height.
    at.minX = tile.x;
    at.maxX = tile.x + tile.w - 1;
    if (left <= tile.x && right >= tile.x + tile.w - 1 && kClipWidth * at.sy > tile.w + 1) {
      at.sx = at.sy;
      at.left = tile.x + int(std::lround((tile.w - kClipWidth * at.sy) / 2));
    }
    return at;
  }

  // The points of `points` that the placement's tile shows.
  static std::vector<std::pair<int, int>> Visible(const std::vector<std::pair<int, int>>& points, const Placement& at) {
    std::vector<std::pair<int, int>> shown;
    for (const auto& point : points)
      if (at.Shows(at.left + int(point.first * at.sx))) shown.push_back(point);
    return shown;
  }

  // The bars, each at its middle, against ffmpeg's colours: "" when all are within 8.
  std::string BarsDiffer(const viewtest::Screenshot& shot, const Placement& at) const {
    std::string wrong;
    const viewtest::Screenshot& reference = bars.frames.front();
    const int y = kClipHeight / 3;
    int checked = 0;
    for (int bar = 0; bar < 7; ++bar) {
      const int x = kClipWidth * (2 * bar + 1) / 14;
      if (!at.Shows(at.left + int(x * at.sx))) continue;
      ++checked;
      const viewtest::Rgb seen = shot.at(at.left + int(x * at.sx), at.top + int(y * at.sy));
      if (!Near(seen, reference.at(x, y), 8))
        wrong += "bar " + std::to_string(bar) + ": " + Text(seen) + " want " + Text(reference.at(x, y)) + "; ";
    }
    if (checked < 5) wrong += "only " + std::to_string(checked) + " bars in the tile; ";
    return wrong;
  }

  // Points of testsrc2's first quadrant whose colour, and that of their neighbourhood,
  // is the first picture's in every picture of the clip (the pattern moves over parts).
  std::vector<std::pair<int, int>> SteadyPoints(double scale) const {
    std::vector<std::pair<int, int>> points;
    const int reach = int(std::ceil(2 / scale)) + 1;
    const viewtest::Screenshot& first = pattern.frames.front();
    for (int y = reach; y < kClipHeight / 2 - reach; y += 12)
      for (int x = reach; x < kClipWidth / 2 - reach; x += 12) {
        bool steady = true;
        for (const auto& frame : pattern.frames)
          for (int dy = -reach; dy <= reach && steady; ++dy)
            for (int dx = -reach; dx <= reach && steady; ++dx)
              steady = Near(frame.at(x + dx, y + dy), first.at(x, y), 4);
        if (steady) points.emplace_back(x, y);
      }
    return points;
  }

  // The pattern's steady points in tile 1, placed as the bars are in tile 0: the number
  // within 8 of ffmpeg's colour.
  size_t PatternMatches(const viewtest::Screenshot& shot, const Placement& at,
                        const std::vector<std::pair<int, int>>& points, std::string* wrong) const {
    size_t matching = 0;
    for (const auto& [x, y] : points) {
      const viewtest::Rgb seen = shot.at(at.left + int(x * at.sx), at.top + int(y * at.sy));
      const viewtest::Rgb want = pattern.frames.front().at(x, y);
      if (Near(seen, want, 8))
        ++matching;
      else if (wrong)
        *wrong += std::to_string(x) + "," + std::to_string(y) + ": " + Text(seen) + " want " + Text(want) + "; ";
    }
    return matching;
  }

  // The window's picture once `ready` holds for it (the render draws on its own thread).
  viewtest::Screenshot Shot(const std::function<bool(const viewtest::Screenshot&)>& ready) {
    viewtest::Screenshot shot;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    do {
      shot = screen.Capture(windowId);
      if (shot.ok() && ready(shot)) break;
      usleep(100 * 1000);
    } while (std::chrono::steady_clock::now() < deadline);
    return shot;
  }

  // The flat colour of a piece of the tiles' artwork.
  static viewtest::Rgb ArtworkFill(const std::string& name) {
    const std::string svg =
        testsupport::ReadFile(std::string(CORVA_SOURCE_DIR) + "/ui/resources/images/" + name + ".svg");
    const size_t at = svg.find("fill=\"#");
    if (at == std::string::npos) return {-1000, -1000, -1000};
    const unsigned long value = std::strtoul(svg.substr(at + 7, 6).c_str(), nullptr, 16);
    return {int(value >> 16 & 0xFF), int(value >> 8 & 0xFF), int(value & 0xFF)};
  }

  viewtest::XvfbScreen screen;
  Clip bars, pattern;
  testsupport::MediaRoomPlatform platform;
  uintptr_t windowId = 0;
};

using testsupport::MediaRoomPlatform;

TEST_F(VideoAreaMedia, TwoPublishedCamerasPlayInTheirTilesPauseStopAndHide) {
  ASSERT_TRUE(Serve(platform.RoomScript(JoinScript(), {"4002", "4003"}))) << ServerOutput();
  auto first = platform.Publish(AVMPTOOL_PATH, m_dir.path(), "4002", bars.file);
  auto second = platform.Publish(AVMPTOOL_PATH, m_dir.path(), "4003", pattern.file);
  ASSERT_TRUE(first->Started() && second->Started());
  testsupport::FakeAccessPoint& cp = platform.AccessPoint();
  Start({"--media"}, screen.display());
  ASSERT_TRUE(WaitFor("meeting shown")) << Printed() << ServerOutput();
  const auto window = Lines(Printed(), "meeting window ");
  ASSERT_EQ(window.size(), 1u);
  windowId = uintptr_t(std::strtoul(window[0].c_str() + 15, nullptr, 16));
  ASSERT_NE(windowId, 0u);
  ASSERT_TRUE(cp.WaitForCount(R"(<cmd id="8701")", 1, kWaitMs)) << "the room client's gateway login";

  // The window gave both broadcast cameras their tiles as the peers entered; receiving
  // them again restarts the same tiles.
  const std::string entered = Tiles("layout 4");
  EXPECT_EQ(TileWord(entered, 0).substr(0, 9), "0:4002/0/") << entered;
  EXPECT_EQ(TileWord(entered, 1).substr(0, 9), "1:4003/0/") << entered;
  EXPECT_EQ(TileWord(Tiles("recv 4002 0"), 0).substr(0, 9), "0:4002/0/");
  EXPECT_EQ(TileWord(Tiles("recv 4003 0"), 1).substr(0, 9), "1:4003/0/");

  // Both tiles play the clips' size, and the window shows the bars in tile 0 and the
  // pattern's first quadrant in tile 1.
  const TileInfo tile0 = WaitForState(0, 2), tile1 = WaitForState(1, 2);
  ASSERT_EQ(tile0.state, 2) << tile0.text << "\n" << platform.Trace();
  ASSERT_EQ(tile1.state, 2) << tile1.text << "\n" << platform.Trace();
  EXPECT_EQ(platform.Subscribers("v4002"), 1u);
  EXPECT_EQ(platform.Subscribers("v4003"), 1u);
  ASSERT_GT(tile0.w, 100);
  Placement inTile0, inTile1;
  viewtest::Screenshot shot = Shot([&](const viewtest::Screenshot& s) {
    inTile0 = BarsIn(s, tile0);
    return inTile0.sx > 0 && BarsDiffer(s, inTile0).empty();
  });
  ASSERT_TRUE(shot.ok());
  ASSERT_GT(inTile0.sx, 0) << "no bars in tile 0";
  EXPECT_EQ(BarsDiffer(shot, inTile0), "");
  inTile1 = inTile0;
  inTile1.left += tile1.x - tile0.x;
  inTile1.top += tile1.y - tile0.y;
  inTile1.minX = tile1.x;
  inTile1.maxX = tile1.x + tile1.w - 1;
  const auto points = Visible(SteadyPoints(inTile0.sx), inTile1);
  ASSERT_GE(points.size(), 20u) << "the pattern's steady points";
  shot =
      Shot([&](const viewtest::Screenshot& s) { return PatternMatches(s, inTile1, points, nullptr) == points.size(); });
  std::string wrong;
  EXPECT_EQ(PatternMatches(shot, inTile1, points, &wrong), points.size()) << wrong;

  // Paused, tile 1 shows no picture and the access point hears the pause; resumed, the
  // picture comes back.
  EXPECT_EQ(TileWord(Tiles("pause 1"), 1), "1:4003/0/3");
  EXPECT_TRUE(cp.WaitForCount(MediaRoomPlatform::PauseOf("4003", true), 1, kWaitMs)) << platform.Trace();
  const viewtest::Rgb pausedBg = ArtworkFill("img-video-item-pausevedio-bg");
  const viewtest::Rgb pausedLogo = ArtworkFill("img-video-item-pausevedio-logo");
  const auto pausedShown = [&](const viewtest::Screenshot& s) {
    return Near(s.at(tile1.x + tile1.w / 2, tile1.y + tile1.h / 2), pausedLogo, 8) &&
           Near(s.at(tile1.x + tile1.w / 4, tile1.y + tile1.h / 4), pausedBg, 8);
  };
  shot = Shot(pausedShown);
  EXPECT_TRUE(pausedShown(shot)) << "the paused picture: "
                                 << Text(shot.at(tile1.x + tile1.w / 2, tile1.y + tile1.h / 2)) << " and "
                                 << Text(shot.at(tile1.x + tile1.w / 4, tile1.y + tile1.h / 4));
  EXPECT_EQ(PatternMatches(shot, inTile1, points, nullptr), 0u) << "the paused tile still shows the picture";
  EXPECT_EQ(BarsDiffer(shot, inTile0), "") << "tile 0 plays on";
  EXPECT_EQ(TileWord(Tiles("pause 1"), 1), "1:4003/0/2");
  EXPECT_TRUE(cp.WaitForCount(MediaRoomPlatform::PauseOf("4003", false), 1, kWaitMs)) << platform.Trace();
  shot =
      Shot([&](const viewtest::Screenshot& s) { return PatternMatches(s, inTile1, points, nullptr) == points.size(); });
  EXPECT_EQ(PatternMatches(shot, inTile1, points, &wrong), points.size()) << wrong;

  // Stopped, tile 1 is empty and its subscription ends at the stream server.
  EXPECT_EQ(Tiles("stop 4003 0"), "tiles 4 0:4002/0/2 1:-");
  EXPECT_TRUE(platform.Streams().WaitUntil([&] { return platform.Subscribers("v4003") == 0; }, kWaitMs));
  EXPECT_EQ(platform.Subscribers("v4002"), 1u);

  // Received again, then layout 1: tile 1's position is hidden and its video paused.
  EXPECT_EQ(TileWord(Tiles("recv 4003 0"), 1).substr(0, 9), "1:4003/0/");
  ASSERT_EQ(WaitForState(1, 2).state, 2);
  const size_t pauses = cp.CountWith(MediaRoomPlatform::PauseOf("4003", true));
  EXPECT_EQ(TileWord(Tiles("layout 1"), 1), "1:4003/0/3h");
  EXPECT_TRUE(cp.WaitForCount(MediaRoomPlatform::PauseOf("4003", true), pauses + 1, kWaitMs));
  EXPECT_EQ(cp.CountWith(MediaRoomPlatform::PauseOf("4002", true)), 0u) << "tile 0 stays in layout 1";
  Send("leave");
  EXPECT_EQ(m_tool->Wait(kWaitMs), 0) << Printed();
}

// Live, the sheets come up on the display with their window: a person sees the prompt.
TEST_F(MeetingUiTool, LiveThePasswordSheetComesUpOnTheDisplay) {
  testsupport::XvfbServer xvfb("1280x800x24");
  ASSERT_FALSE(xvfb.display().empty());
  ASSERT_TRUE(Serve(PasswordScript())) << ServerOutput();
  Start({}, xvfb.display());
  ASSERT_TRUE(WaitFor("join 3")) << Printed() << ServerOutput();
  // The tool's mapped windows (by _NET_WM_PID): the start-up window and its sheet.
  const std::string search =
      "DISPLAY=" + xvfb.display() + " xdotool search --onlyvisible --pid " + std::to_string(m_tool->pid()) + " | wc -l";
  std::string shown;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while ((shown = testsupport::ShellOutput(search)) != "2\n" && std::chrono::steady_clock::now() < deadline)
    usleep(50 * 1000);
  EXPECT_EQ(shown, "2\n") << "the password sheet is not on the display";
  Send("password open-sesame");
  ASSERT_TRUE(WaitFor("meeting shown")) << Printed() << ServerOutput();
  Send("leave");
  EXPECT_EQ(m_tool->Wait(kWaitMs), 0) << Printed();
}

// The tile menu in meetingui, headless: no menu for an empty tile; the prepared items
// printed; the open menu drawn over the window's picture; the commands going on while it
// is open; a pick closing it; a leave closing it first; the full area handed over. The
// tiles receive but no stream comes here (state 1, loading): enlarging acts on them, and
// VideoAreaMedia tries the other items on the real media path.
TEST_F(MeetingUiTool, TheTileMenuOpensOverTheWindowAndTheCommandsGoOnWhileItIsOpen) {
  ASSERT_TRUE(Serve(TwoCamerasScript())) << ServerOutput();
  Start();
  ASSERT_TRUE(WaitFor("meeting shown")) << Printed() << ServerOutput();
  // Sends a command and answers the last line starting with `prefix` it printed.
  auto ask = [&](const std::string& line, const std::string& prefix) {
    const size_t before = Lines(Printed(), prefix).size();
    Send(line);
    std::vector<std::string> lines;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while ((lines = Lines(Printed(), prefix)).size() <= before && std::chrono::steady_clock::now() < deadline)
      usleep(20 * 1000);
    return lines.size() > before ? lines.back() : std::string();
  };
  auto picture = [&](const std::string& name) {
    Send("png " + name);
    EXPECT_TRUE(WaitFor("png " + m_dir.path() + "/" + name + ".png")) << Printed();
    return m_dir / (name + ".png");
  };
  ASSERT_EQ(ask("area-layout 4", "tiles ").substr(0, 25).find("0:4002/0"), 8u) << Printed();
  EXPECT_EQ(ask("menu 3", "menu 3 "), "menu 3 none") << "an empty tile opens no menu";

  int x = 0, y = 0, w = 0, h = 0, state = 0;
  ASSERT_EQ(std::sscanf(ask("info 0", "info 0 ").c_str(), "info 0 %d %d %d %d %d", &state, &x, &y, &w, &h), 5);
  // Tile 0 lies in the centre column, where the standard layout puts the video area.
  const Box centre = CentreColumn(ask("columns", "columns "));
  EXPECT_GE(x, centre.left);
  EXPECT_LE(x + w - 1, centre.right);
  EXPECT_GE(y, centre.top);
  EXPECT_LE(y + h - 1, centre.bottom);
  const int midX = x + w / 2, midY = y + h / 2;
  uint32_t closedColour = 0, closedBeside = 0;
  {
    testsupport::PngPicture png(picture("closed"));
    ASSERT_TRUE(png.ok());
    closedColour = png.at(midX + 4, midY + 3);
    closedBeside = png.at(midX - 4, midY + 3);
  }
  // Receive, the three broadcast items, user name, video information, display mode,
  // layout and enlarge; the name is shown (ticked), the video information not.
  const std::string items = ask("menu 0", "menu 0 ");
  EXPECT_NE(items.find(" 5:se+ "), std::string::npos) << items;
  EXPECT_NE(items.find(" 6:s"), std::string::npos) << items;
  EXPECT_EQ(items.find(" 6:se+"), std::string::npos) << items;
  EXPECT_NE(items.find(" 7:se "), std::string::npos) << items;
  EXPECT_NE(items.find(" 9:se"), std::string::npos) << items;
  {
    testsupport::PngPicture png(picture("tilemenu"));
    ASSERT_TRUE(png.ok());
    EXPECT_NE(closedColour, 0xF6F6F6u);
    EXPECT_EQ(png.at(midX + 4, midY + 3), 0xF6F6F6u) << "the menu's panel hangs from the click";
    EXPECT_EQ(png.at(midX - 4, midY + 3), closedBeside) << "beside it the window";
  }
  EXPECT_EQ(ask("info 1", "info 1 ").rfind("info 1 ", 0), 0u) << "commands go on while the menu is open";
  // The tiles follow once the menu closed.
  EXPECT_NE(ask("pick 5", "tiles ").find("0:4002/0"), std::string::npos) << Printed();
  EXPECT_EQ(Lines(Printed(), "picked ").back(), "picked 5");
  EXPECT_EQ(ask("pick 5", "FAIL pick"), "FAIL pick: no tile menu is open");
  EXPECT_EQ(ask("menu 0", "menu 0 ").rfind("menu 0 1:", 0), 0u);
  EXPECT_EQ(ask("pick 7", "FAIL pick"), "FAIL pick 7: the item opens a submenu; pick TAG SUBTAG");
  EXPECT_EQ(ask("pick 1", "FAIL pick"), "FAIL pick 1: no such item shown and enabled");
  ask("pick 9", "tiles ");
  EXPECT_EQ(Lines(Printed(), "single ").back(), "single 4002/0") << "enlarged";
  EXPECT_EQ(ask("back", "single "), "single -");

  // The strip: the title in the standard layout; the split layout chosen from the menu
  // shows the clock instead. Light text on the dark strip, above the tiles' top (y).
  const int stripTop = y - 32;
  auto lightIn = [](const testsupport::PngPicture& png, int left, int right, int from, int to) {
    int light = 0;
    for (int py = from; py < to; ++py)
      for (int px = left; px < right; ++px) {
        const uint32_t c = png.at(px, py);
        light += (c >> 16 & 0xFF) > 0xA0 && (c >> 8 & 0xFF) > 0xA0 && (c & 0xFF) > 0xA0;
      }
    return light;
  };
  {
    testsupport::PngPicture png(picture("strip-standard"));
    ASSERT_TRUE(png.ok());
    // The strip runs along the centre column's top: the title at its left, and nothing
    // light between it and the full-screen button at the right.
    EXPECT_GT(lightIn(png, centre.left + 10, centre.left + 19, stripTop + 4, stripTop + 28), 0) << "the title";
    EXPECT_EQ(lightIn(png, centre.left + 60, centre.right - 50, stripTop + 4, stripTop + 28), 0) << "no clock";
  }
  ASSERT_EQ(ask("menu 0", "menu 0 ").rfind("menu 0 1:", 0), 0u);
  EXPECT_EQ(ask("pick 8 4", "state "), "state 3 4 - 0/0/0") << Printed();
  // The clock shows from its first tick on.
  int clock = 0, title = -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  for (int shot = 0; clock == 0 && std::chrono::steady_clock::now() < deadline; ++shot) {
    testsupport::PngPicture png(picture("strip-split-" + std::to_string(shot)));
    ASSERT_TRUE(png.ok());
    title = lightIn(png, 10, 19, stripTop + 4, stripTop + 28);
    clock = lightIn(png, 240, 320, stripTop + 4, stripTop + 28);
    if (clock == 0) usleep(200 * 1000);
  }
  EXPECT_EQ(title, 0) << "the title hidden";
  EXPECT_GT(clock, 0) << "the clock";

  const std::string full = ask("full-area", "state ");
  std::istringstream words(full);
  std::string word, split, areas, block;
  words >> word >> word >> split >> areas >> block;
  EXPECT_NE(split, "0") << full;
  EXPECT_EQ(areas, "2") << full;
  EXPECT_EQ(block, "0/0/0") << full;

  EXPECT_EQ(ask("single 0", "single "), "single 4002/0");
  EXPECT_EQ(ask("back", "single "), "single -");
  EXPECT_EQ(ask("back", "FAIL back"), "FAIL back: no video is enlarged");

  // A leave with the menu open closes it first.
  EXPECT_EQ(ask("menu 1", "menu 1 ").rfind("menu 1 1:", 0), 0u);
  Send("leave");
  EXPECT_EQ(m_tool->Wait(kWaitMs), 0) << Printed();
  EXPECT_EQ(Lines(Printed(), "left the meeting").size(), 1u) << Printed();
}

// The enlarged video and the tile menu over the real media path, live: a double click on
// tile 1 shows its clip (the bars here) across the whole area and a second one brings it
// back into the tile without a new subscription; in the two-tile layout (square tiles)
// display mode 2 fills the tile's height and mode 3 leaves black bands above and below;
// the open menu lies over the picture; the menu's enlarge item enlarges and returns as
// the double click does.
TEST_F(VideoAreaMedia, TheEnlargedVideoAndTheTileMenuActOnTheRealPictures) {
  ASSERT_TRUE(Serve(platform.RoomScript(JoinScript(), {"4002", "4003"}))) << ServerOutput();
  auto first = platform.Publish(AVMPTOOL_PATH, m_dir.path(), "4002", pattern.file);
  auto second = platform.Publish(AVMPTOOL_PATH, m_dir.path(), "4003", bars.file);
  ASSERT_TRUE(first->Started() && second->Started());
  Start({"--media"}, screen.display());
  ASSERT_TRUE(WaitFor("meeting shown")) << Printed() << ServerOutput();
  const auto window = Lines(Printed(), "meeting window ");
  ASSERT_EQ(window.size(), 1u);
  windowId = uintptr_t(std::strtoul(window[0].c_str() + 15, nullptr, 16));
  ASSERT_NE(windowId, 0u);
  auto subscriptions = [&](const std::string& stream) {
    size_t count = 0;
    for (const auto& login : platform.Streams().Logins()) count += !login.publisher && login.streamId == stream;
    return count;
  };
  Tiles("layout 4");
  ASSERT_EQ(WaitForState(0, 2).state, 2) << platform.Trace();
  const TileInfo tile1 = WaitForState(1, 2);
  ASSERT_EQ(tile1.state, 2) << platform.Trace();
  ASSERT_TRUE(platform.Streams().WaitUntil([&] { return platform.Subscribers("v4003") == 1; }, kWaitMs));
  const size_t logins = subscriptions("v4003");

  // Enlarged: the bars across the area, far larger than in the tile.
  EXPECT_EQ(Ask("single 1", "single "), "single 4003/0") << Printed();
  TileInfo single;
  const std::string line = Ask("info single", "info single ");
  ASSERT_EQ(std::sscanf(line.c_str(), "info single %d %d %d %d %d", &single.state, &single.x, &single.y, &single.w,
                        &single.h),
            5)
      << line;
  ASSERT_GT(single.w, tile1.w * 3 / 2) << line;
  Placement inSingle;
  viewtest::Screenshot shot = Shot([&](const viewtest::Screenshot& s) {
    inSingle = BarsIn(s, single);
    return inSingle.sx > 1.2 && BarsDiffer(s, inSingle).empty();
  });
  ASSERT_TRUE(shot.ok());
  EXPECT_GT(inSingle.sx, double(single.w) / kClipWidth * 0.9) << "the bars span the enlarged view";
  EXPECT_EQ(BarsDiffer(shot, inSingle), "");
  // Back in its tile (laid out by the window's state again), on the same subscription.
  EXPECT_EQ(Ask("back", "single "), "single -");
  const TileInfo back1 = WaitForState(1, 2);
  Placement inTile;
  shot = Shot([&](const viewtest::Screenshot& s) {
    inTile = BarsIn(s, back1);
    return inTile.sy > 0 && inTile.sy < inSingle.sy * 0.7 && BarsDiffer(s, inTile).empty();
  });
  EXPECT_GT(inTile.sx, 0) << "no bars back in tile 1";
  EXPECT_LT(inTile.sy, inSingle.sy * 0.7) << "the bars still as large as enlarged";
  EXPECT_EQ(BarsDiffer(shot, inTile), "");
  EXPECT_EQ(subscriptions("v4003"), logins) << "a new subscription for the enlarged video";
  EXPECT_EQ(platform.Subscribers("v4003"), 1u);
  // The menu's enlarge item does the same; its title then says the way back.
  ASSERT_EQ(Ask("menu 1", "menu 1 ").rfind("menu 1 1:", 0), 0u) << Printed();
  EXPECT_EQ(Ask("pick 9", "single "), "single 4003/0") << Printed();
  EXPECT_NE(Ask("menu 0", "menu 0 ").find(" 9:se"), std::string::npos);
  EXPECT_EQ(Ask("pick 9", "single "), "single -") << Printed();
  EXPECT_EQ(subscriptions("v4003"), logins);

  // Two side-by-side tiles: square. The bars' middle column at the tile's top and bottom.
  Tiles("layout 2");
  const TileInfo square = WaitForState(1, 2);
  ASSERT_LT(std::abs(square.w - square.h), 4) << square.w << "x" << square.h;
  const viewtest::Rgb black{0, 0, 0};
  const viewtest::Screenshot& reference = bars.frames.front();
  const int mid = square.x + square.w / 2, top = square.y + 3, bottom = square.y + square.h - 4;
  const auto filled = [&](const viewtest::Screenshot& s) {
    return Near(s.at(mid, top), reference.at(kClipWidth / 2, 2), 24) &&
           Near(s.at(mid, bottom), reference.at(kClipWidth / 2, kClipHeight - 2), 24);
  };
  const auto banded = [&](const viewtest::Screenshot& s) {
    return Near(s.at(mid, top), black, 16) && Near(s.at(mid, bottom), black, 16) &&
           !Near(s.at(mid, square.y + square.h / 2), black, 16);
  };
  bool menuSeen = false;
  for (int mode : {2, 3, 2}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(Ask("menu 1", "menu 1 ").rfind("menu 1 1:", 0), 0u) << Printed();
    if (!menuSeen) {
      // The open menu hangs from the click at the tile's middle, over the picture.
      menuSeen = true;
      const int mx = square.x + square.w / 2 + 4, my = square.y + square.h / 2 + 3;
      const viewtest::Rgb panel{0xF6, 0xF6, 0xF6};
      shot = Shot([&](const viewtest::Screenshot& s) { return Near(s.at(mx, my), panel, 2); });
      EXPECT_TRUE(Near(shot.at(mx, my), panel, 2)) << "the menu over the picture: " << Text(shot.at(mx, my));
    }
    EXPECT_EQ(Ask("pick 7 " + std::to_string(mode), "picked "), "picked 7 " + std::to_string(mode));
    const std::function<bool(const viewtest::Screenshot&)> wanted = mode == 2 ? std::function<bool(const viewtest::Screenshot&)>(filled) : banded;
    shot = Shot(wanted);
    EXPECT_TRUE(wanted(shot)) << "top " << Text(shot.at(mid, top)) << " bottom " << Text(shot.at(mid, bottom))
                              << " middle " << Text(shot.at(mid, square.y + square.h / 2));
  }

  // The receive item needs the right to view others' videos, which this room's roles do
  // not hand out: it is hidden on another's tile (the recording adaptors try it).
  EXPECT_NE(Ask("menu 0", "menu 0 ").find(" 1:hd"), std::string::npos);
  Send("pick 9");
  EXPECT_EQ(platform.Subscribers("v4002"), 1u);
  EXPECT_EQ(platform.Subscribers("v4003"), 1u);
  Send("leave");
  EXPECT_EQ(m_tool->Wait(kWaitMs), 0) << Printed();
}

// Chat and the status bar through the tool's commands: what the room's server receives
// for a public, an over-long and a private message, and the bar's answers.
TEST_F(MeetingUiTool, ChatCommandsReachTheServerCutToTheMessageLimit) {
  ASSERT_TRUE(Serve(TwoCamerasScript())) << ServerOutput();
  Start();
  ASSERT_TRUE(WaitFor("meeting shown")) << Printed() << ServerOutput();
  auto chatCommands = [this] {
    std::vector<std::string> texts;
    std::istringstream in(ServerOutput());
    for (std::string line; std::getline(in, line);)
      if (line.find(" id 6512 ") != std::string::npos) texts.push_back(line);
    return texts;
  };
  auto waitForCommands = [&](size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (chatCommands().size() < count && std::chrono::steady_clock::now() < deadline) usleep(20 * 1000);
    return chatCommands();
  };
  Send("chat all hi");
  ASSERT_TRUE(WaitFor("chat sent 2 to 0")) << Printed();
  auto sent = waitForCommands(1);
  ASSERT_EQ(sent.size(), 1u) << ServerOutput();
  EXPECT_NE(sent[0].find("<DstUserID val=\"0\" />"), std::string::npos) << sent[0];
  EXPECT_NE(sent[0].find("<Text val=\"hi\" />"), std::string::npos) << sent[0];

  Send("chat all " + std::string(12000, 'x'));
  ASSERT_TRUE(WaitFor("chat sent 10000 to 0")) << Printed();
  sent = waitForCommands(2);
  ASSERT_EQ(sent.size(), 2u) << Printed();
  EXPECT_NE(sent[1].find("<Text val=\"" + std::string(10000, 'x') + "\" />"), std::string::npos);

  Send("chat 4002 just you");
  ASSERT_TRUE(WaitFor("chat sent 8 to 4002")) << Printed();
  sent = waitForCommands(3);
  ASSERT_EQ(sent.size(), 3u) << Printed();
  EXPECT_NE(sent[2].find("<DstUserID val=\"4002\" />"), std::string::npos) << sent[2];

  Send("chat 9999 nobody");
  ASSERT_TRUE(WaitFor("FAIL chat: no partner 9999")) << Printed();
  Send("mic 40");
  ASSERT_TRUE(WaitFor("mic 40 state")) << Printed();
  Send("speaker 101");
  ASSERT_TRUE(WaitFor("FAIL speaker takes a volume 0 to 100: 101")) << Printed();
  Send("net");
  ASSERT_TRUE(WaitFor("net ")) << Printed();
  EXPECT_EQ(Lines(Printed(), "net ").size(), 1u);
  Send("leave");
  EXPECT_EQ(m_tool->Wait(kWaitMs), 0) << Printed();
}

TEST_F(MeetingUiTool, TheWindowStateCommandsGoThroughTheMeetingWindow) {
  ASSERT_TRUE(Serve(TwoCamerasScript())) << ServerOutput();
  Start();
  ASSERT_TRUE(WaitFor("meeting shown")) << Printed() << ServerOutput();
  // The state lines and refusals, in the order printed.
  auto answers = [&] {
    std::vector<std::string> lines;
    std::istringstream in(Printed());
    for (std::string line; std::getline(in, line);)
      if (line.rfind("state ", 0) == 0 || line.rfind("FAIL", 0) == 0) lines.push_back(line);
    return lines;
  };
  size_t seen = answers().size();
  // Sends a command and answers the state line (or the refusal) it printed.
  auto ask = [&](const std::string& line) {
    Send(line);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    std::vector<std::string> got;
    while ((got = answers()).size() <= seen && std::chrono::steady_clock::now() < deadline) usleep(20 * 1000);
    return got.size() > seen ? got[seen++] : std::string("no answer to ") + line;
  };
  EXPECT_EQ(ask("mode split 4").substr(0, 43), "state mode 3 split 4 full {} style 0 video ");
  EXPECT_NE(ask("state").find(" list 4002/0@0,4003/0@1 fullscreen NO"), std::string::npos) << Printed();
  EXPECT_EQ(ask("mode train").substr(0, 31), "state mode 2 split 3 full {} st");
  EXPECT_NE(ask("full video").find("full {2} style 0"), std::string::npos);
  EXPECT_NE(LastOf(Printed(), "state ").find("fullscreen YES"), std::string::npos) << "a full area asks for full screen";
  EXPECT_NE(ask("full none").find("full {} style 0 video 0/0/0/0"), std::string::npos);
  EXPECT_NE(LastOf(Printed(), "state ").find("fullscreen NO"), std::string::npos);
  EXPECT_NE(ask("fullscreen").find("fullscreen YES"), std::string::npos);
  EXPECT_NE(ask("full none").find("fullscreen YES"), std::string::npos) << "the user's own full screen stays";
  EXPECT_NE(ask("escape").find("fullscreen NO"), std::string::npos);
  EXPECT_NE(ask("escape").find("fullscreen NO"), std::string::npos) << "outside full screen Escape does nothing";
  EXPECT_EQ(ask("mode split 5"), "FAIL mode takes standard, train or split N (a layout): split 5");
  EXPECT_EQ(ask("full everything"), "FAIL full takes video, data or none: everything");
  EXPECT_EQ(ask("mode standard").substr(0, 29), "state mode 1 split 0 full {} ");
  // `layout N` is a window state too: the standard layout becomes the split-screen one.
  Send("layout 6");
  EXPECT_EQ(ask("state").substr(0, 29), "state mode 3 split 6 full {} ") << Printed();
  Send("leave");
  EXPECT_EQ(m_tool->Wait(kWaitMs), 0) << Printed();
}

// Live, the zoom button puts the window over the whole screen and Escape brings its frame
// back, as the display sees it.
TEST_F(MeetingUiTool, LiveFullScreenCoversTheScreenAndEscapeRestoresTheFrame) {
  testsupport::XvfbServer xvfb("1600x1000x24");
  ASSERT_FALSE(xvfb.display().empty());
  ASSERT_TRUE(Serve(JoinScript())) << ServerOutput();
  Start({}, xvfb.display());
  ASSERT_TRUE(WaitFor("meeting shown")) << Printed() << ServerOutput();
  const auto ids = Lines(Printed(), "meeting window 0x");
  ASSERT_EQ(ids.size(), 1u) << Printed();
  const std::string id = ids[0].substr(std::string("meeting window ").size());
  auto waitGeometry = [&](const std::string& wanted) { return xvfb.waitForWindowGeometry(id, wanted, 10000); };
  const std::string before = xvfb.windowGeometry(id);
  ASSERT_NE(before, "1600x1000");
  Send("fullscreen");
  ASSERT_TRUE(WaitFor("fullscreen YES")) << Printed();
  EXPECT_EQ(waitGeometry("1600x1000"), "1600x1000");
  Send("escape");
  ASSERT_TRUE(WaitFor("fullscreen NO")) << Printed();
  EXPECT_EQ(waitGeometry(before), before);
  Send("leave");
  EXPECT_EQ(m_tool->Wait(kWaitMs), 0) << Printed();
}

TEST_F(VideoAreaMedia, TheReceiveItemEndsTheTilesSubscriptionAtTheStreamServer) {
  ASSERT_TRUE(Serve(platform.RoomScript(ViewOthersVideoScript(), {"4002", "4003"}))) << ServerOutput();
  auto first = platform.Publish(AVMPTOOL_PATH, m_dir.path(), "4002", pattern.file);
  auto second = platform.Publish(AVMPTOOL_PATH, m_dir.path(), "4003", bars.file);
  ASSERT_TRUE(first->Started() && second->Started());
  Start({"--media"}, screen.display());
  ASSERT_TRUE(WaitFor("meeting shown")) << Printed() << ServerOutput();
  Tiles("layout 4");
  ASSERT_EQ(WaitForState(0, 2).state, 2) << platform.Trace();
  ASSERT_EQ(WaitForState(1, 2).state, 2) << platform.Trace();
  ASSERT_TRUE(platform.Streams().WaitUntil(
      [&] { return platform.Subscribers("v4002") == 1 && platform.Subscribers("v4003") == 1; }, kWaitMs));
  // Shown, enabled and ticked: the tile receives.
  const std::string items = Ask("menu 0", "menu 0 ");
  EXPECT_EQ(items.rfind("menu 0 1:se+ ", 0), 0u) << items;
  EXPECT_EQ(TileWord(Ask("pick 1", "tiles "), 0), "0:-") << Printed();
  EXPECT_TRUE(platform.Streams().WaitUntil([&] { return platform.Subscribers("v4002") == 0; }, kWaitMs))
      << platform.Trace();
  EXPECT_EQ(platform.Subscribers("v4003"), 1u) << "the other tile's subscription went too";
  EXPECT_EQ(Ask("menu 0", "menu 0 "), "menu 0 none") << "the emptied tile opens no menu";
  Send("leave");
  EXPECT_EQ(m_tool->Wait(kWaitMs), 0) << Printed();
}

}  // namespace
