// meetingui end to end on the real core against confserver on loopback: a local
// recording of the Xvfb display read back by ffprobe and its folder opened through a
// stub xdg-open; the chair's cloud recording item and the room's notice of its own stop
// (6510 and 6610); a new whiteboard's rights requests (6530); and pictures of the menus,
// the completion window and the chat pop-out; a click into the meeting window past the
// open share switcher; a click on a tab of the meeting window's strip.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/PngPicture.h"
#include "tests/support/TempDir.h"
#include "tests/support/XvfbServer.h"

namespace meetinguishare {
namespace {

constexpr int kWaitMs = 30000;
// The room's id of the local user in join.script (its RoomUserID).
constexpr const char* kLocalRoomUser = "5001";

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> LinesWith(const std::string& printed, const std::string& part) {
  std::vector<std::string> lines;
  std::istringstream in(printed);
  for (std::string line; std::getline(in, line);)
    if (line.find(part) != std::string::npos) lines.push_back(line);
  return lines;
}

// join.script with the local user as the chair, its role holding the recording and
// whiteboard permissions (and the further ones named), and the replies the test names.
std::string ChairScript(const std::string& extra, const std::string& permissions = {}) {
  std::istringstream join(ReadText(std::string(CORVA_TEST_DATA) + "/confserver/join.script"));
  std::string script;
  for (std::string line; std::getline(join, line);) {
    const std::string user = "<UserInfo><DisplayName val=\"Alice\"/></UserInfo>";
    if (const size_t at = line.find(user); at != std::string::npos)
      line.replace(at, user.size(), "<UserInfo><DisplayName val=\"Alice\"/><Right val=\"3\"/><Role val=\"chair\"/></UserInfo>");
    const std::string roles = "<cmd id=\"6631\"><RoleEnd/></cmd>";
    if (const size_t at = line.find(roles); at != std::string::npos)
      line.replace(at, roles.size(),
                   "<cmd id=\"6631\"><Role><RoleCode val=\"chair\"/><Permissions><ServerRecord val=\"1\"/>"
                   "<OperateMeetingRecord val=\"1\"/><Whiteboard val=\"1\"/><CreateWhiteboard val=\"1\"/>"
                   "<Voteshare val=\"1\"/><CloseMeeting val=\"1\"/>" + permissions + "</Permissions></Role><RoleEnd/></cmd>");
    script += line + "\n";
  }
  return script + extra;
}

class MeetingUiShare : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::WriteFile(m_dir / "config.xml",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><ProductID>meetingui</ProductID>"
                           "<FrontSrvAppID>20</FrontSrvAppID><RoomAppID>11</RoomAppID></root>\n");
  }
  bool Serve(const std::string& script) {
    testsupport::WriteFile(m_dir / "room.script", script);
    m_server = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{"/usr/bin/env", "HOME=" + m_dir.path(), "CORVALINK_HOME=" + m_dir.path(),
                                 CONFSERVER_PATH, "--port", "0", "--app", "20,11", "--sec", "2", "--room", "--script",
                                 m_dir / "room.script"},
        m_dir / "server.out");
    m_port = testsupport::WaitForListeningPort(m_dir / "server.out", 10000);
    return m_port != 0;
  }
  // Live on `display`, or headless with the pictures in the test's folder; PATH led by `bin`.
  void Start(const std::string& display, const std::string& bin = {}, const std::vector<std::string>& extra = {}) {
    const char* path = std::getenv("PATH");
    std::vector<std::string> command = {"/usr/bin/env",
                                        "DISPLAY=" + display,
                                        "HOME=" + m_dir.path(),
                                        "CORVALINK_HOME=" + m_dir.path(),
                                        "XDG_CONFIG_HOME=" + (m_dir / "xdg"),
                                        "LANGUAGE=en",
                                        "LANG=C.UTF-8",
                                        "PATH=" + (bin.empty() ? "" : bin + ":") + (path ? path : "/usr/bin:/bin"),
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
                                        "alice",
                                        "--private-server"};
    if (display.empty()) command.insert(command.end(), {"--png-dir", m_dir.path()});
    else command.push_back("--live");
    command.insert(command.end(), extra.begin(), extra.end());
    m_tool = std::make_unique<testsupport::ChildProcess>(command, testsupport::ChildOptions{m_dir / "tool.out", false, true});
    ASSERT_TRUE(m_tool->Started());
  }
  bool WaitFor(const std::string& text) { return testsupport::WaitForFileText(m_dir / "tool.out", text, kWaitMs); }
  bool WaitForServer(const std::string& text) { return testsupport::WaitForFileText(m_dir / "server.out", text, kWaitMs); }
  void Send(const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(write(m_tool->in(), text.data(), text.size()), ssize_t(text.size()));
  }
  // Asks until the answer holds `text` (the window's state follows the server's notices).
  bool AskUntil(const std::string& command, const std::string& text) {
    for (int i = 0; i < 100; ++i) {
      Send(command);
      if (testsupport::WaitForFileText(m_dir / "tool.out", text, 300)) return true;
    }
    return false;
  }
  // xdotool on `display` with these arguments; its exit status.
  int Xdotool(const std::string& display, const std::vector<std::string>& args) {
    std::vector<std::string> argv{"env", "DISPLAY=" + display, "xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    testsupport::ChildProcess run(argv, m_dir / "xdotool.log");
    return run.Wait(kWaitMs);
  }
  // The meeting window's X id, in decimal, from its "meeting window 0x..." line.
  std::string MeetingWindowId() const {
    const auto ids = LinesWith(Printed(), "meeting window 0x");
    if (ids.size() != 1) return {};
    return std::to_string(std::stoul(ids[0].substr(ids[0].find("0x")), nullptr, 16));
  }
  // A live click at the centre of the rectangle "X Y W H" that follows " at " in `line`,
  // in the coordinates of the window `id` (from its bottom left).
  void ClickAtCentre(const std::string& display, const std::string& id, const std::string& line) {
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(sscanf(line.c_str() + line.find(" at ") + 4, "%d %d %d %d", &x, &y, &w, &h), 4) << line;
    const std::string geometry = m_dir / "geometry.txt";
    testsupport::ChildProcess ask({"env", "DISPLAY=" + display, "xdotool", "getwindowgeometry", "--shell", id}, geometry);
    ASSERT_EQ(ask.Wait(kWaitMs), 0) << ReadText(geometry);
    const std::string shell = ReadText(geometry);
    const auto value = [&](const std::string& key) { return std::atoi(shell.c_str() + shell.find(key + "=") + key.size() + 1); };
    const int screenX = value("X") + x + w / 2, screenY = value("Y") + value("HEIGHT") - (y + h / 2);
    ASSERT_EQ(Xdotool(display, {"mousemove", "--sync", std::to_string(screenX), std::to_string(screenY)}), 0);
    ASSERT_EQ(Xdotool(display, {"click", "1"}), 0);
  }
  std::string Printed() const { return testsupport::ReadFile(m_dir / "tool.out"); }
  std::string ServerOutput() const { return testsupport::ReadFile(m_dir / "server.out"); }
  // The commands the server received with that id, in order.
  std::vector<std::string> Received(const std::string& id) const {
    return LinesWith(ServerOutput(), " id " + id + " ");
  }
  void Leave() {
    Send("leave");
    EXPECT_EQ(m_tool->Wait(kWaitMs), 0) << Printed();
  }

  testsupport::TempDir m_dir;
  std::unique_ptr<testsupport::ChildProcess> m_server;
  std::unique_ptr<testsupport::ChildProcess> m_tool;
  uint16_t m_port = 0;
};

TEST_F(MeetingUiShare, ALocalRecordingOfTheDisplayIsAnMp4InTheFolderTheWindowNamesAndOpens) {
  if (system("command -v ffprobe >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffprobe missing (scripts/install-deps.sh)";
  ASSERT_TRUE(Serve(ChairScript(""))) << ServerOutput();
  testsupport::XvfbServer xvfb("1280x800x24");
  ASSERT_FALSE(xvfb.display().empty());
  // The folder goes to a stub xdg-open that records its working folder and arguments.
  const std::string bin = m_dir / "bin";
  std::filesystem::create_directories(bin);
  testsupport::WriteFile(bin + "/xdg-open",
                         "#!/bin/sh\n{ printf 'cwd=%s\\n' \"$PWD\"; for a in \"$@\"; do printf 'arg=%s\\n' \"$a\"; done; } > '" +
                             (m_dir / "open.tmp") + "'\nmv '" + (m_dir / "open.tmp") + "' '" + (m_dir / "open.txt") + "'\n");
  chmod((bin + "/xdg-open").c_str(), 0755);
  Start(xvfb.display(), bin);
  ASSERT_TRUE(WaitFor("meeting shown")) << Printed() << ServerOutput();
  Send("record start");
  ASSERT_TRUE(WaitFor("record recording=1")) << Printed();
  sleep(3);
  Send("record stop");
  ASSERT_TRUE(WaitFor("record complete ")) << Printed();
  const std::string folder = m_dir / "Documents/Corvalink Record";
  EXPECT_EQ(LinesWith(Printed(), "record complete "),
            std::vector<std::string>{"record complete The recording was saved in " + folder})
      << "\"recore_Over\" directly followed by the folder";
  Send("record open");
  ASSERT_TRUE(WaitFor("record opened")) << Printed();
  ASSERT_TRUE(testsupport::WaitForFileText(m_dir / "open.txt", "arg=", kWaitMs));
  EXPECT_EQ(testsupport::ReadFile(m_dir / "open.txt"), "cwd=" + folder + "\narg=" + folder + "\n");
  Leave();

  // The file is complete once the recorder has let go of it: ffprobe then reads both
  // streams and the length.
  const std::string probe = m_dir / "probe.txt";
  std::string streams;
  for (int i = 0; i < 200; ++i) {
    std::string mp4;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.path().extension() == ".mp4") mp4 = entry.path();
    const std::string command = "ffprobe -v error -show_entries stream=codec_type,codec_name,width,height:format=duration "
                                "-of default=noprint_wrappers=1 '" + mp4 + "' > '" + probe + "' 2>&1";
    if (!mp4.empty() && system(command.c_str()) == 0) {
      streams = testsupport::ReadFile(probe);
      if (streams.find("codec_type=audio") != std::string::npos && streams.find("duration=") != std::string::npos) break;
    }
    usleep(100000);
  }
  EXPECT_NE(streams.find("codec_name=h264\ncodec_type=video\nwidth=1280\nheight=800"), std::string::npos) << streams;
  EXPECT_NE(streams.find("codec_name=aac\ncodec_type=audio"), std::string::npos) << streams;
  const size_t at = streams.find("duration=");
  ASSERT_NE(at, std::string::npos) << streams;
  const double seconds = std::atof(streams.c_str() + at + 9);
  EXPECT_GT(seconds, 2.0) << streams;
  EXPECT_LT(seconds, 8.0) << streams;
}

// The recording tool item's own buttons, live: four seconds recorded, two paused, two
// more, then stopped; the file lasts the six recorded seconds. While it records, the
// item's pause and stop pictures and its clock cover the toolbar's record button.
TEST_F(MeetingUiShare, PausedThroughTheItemsButtonTheRecordingLastsItsRecordedTime) {
  if (system("command -v ffprobe >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffprobe missing (scripts/install-deps.sh)";
  ASSERT_TRUE(Serve(ChairScript(""))) << ServerOutput();
  testsupport::XvfbServer xvfb("1280x800x24");
  ASSERT_FALSE(xvfb.display().empty());
  Start(xvfb.display(), "", {"--png-dir", m_dir.path()});
  ASSERT_TRUE(WaitFor("meeting shown")) << Printed() << ServerOutput();
  Send("rights");
  ASSERT_TRUE(WaitFor("item recording ")) << Printed();
  Send("record start");
  ASSERT_TRUE(WaitFor("record recording=1 paused=0")) << Printed();
  Send("png recording");
  ASSERT_TRUE(WaitFor("png " + (m_dir / "recording.png"))) << Printed();
  sleep(4);
  Send("record pause");
  ASSERT_TRUE(WaitFor("record recording=1 paused=1")) << Printed();
  sleep(2);
  Send("record resume");
  for (int i = 0; i < 300 && LinesWith(Printed(), "record recording=1 paused=0").size() < 2; ++i) usleep(10000);
  ASSERT_EQ(LinesWith(Printed(), "record recording=1 paused=0").size(), 2u) << Printed();
  sleep(2);
  Send("record stop");
  ASSERT_TRUE(WaitFor("record complete ")) << Printed();
  EXPECT_EQ(LinesWith(Printed(), "FAIL").size(), 0u) << Printed();

  // The item over the record button: its two pictures side by side above the white clock.
  const std::string item = LinesWith(Printed(), "item recording ").front();
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_EQ(std::sscanf(item.c_str() + item.find(" at ") + 4, "%d %d %d %d", &x, &y, &w, &h), 4) << item;
  testsupport::PngPicture png(m_dir / "recording.png");
  ASSERT_TRUE(png.ok());
  const int top = png.height() - y - h;
  auto runsOf = [&](uint32_t colour, int row, int from = 0, int to = -1) {
    int runs = 0;
    bool in = false;
    for (int px = x + from; px < x + (to < 0 ? w : to); ++px) {
      const bool hit = png.at(px, row) == colour;
      runs += hit && !in;
      in = hit;
    }
    return runs;
  };
  // The buttons' band (18 to 53 points above the item's bottom): above the symbols the
  // two pictures; across the middle the pause bars and the stop square (the pause
  // button ends 35 points in).
  EXPECT_EQ(runsOf(0xC9CED9u, top + h - 53 + 6), 2) << "pause and stop pictures across " << item;
  EXPECT_EQ(runsOf(0xC9CED9u, top + h - 18 - 17, 0, 35), 3) << "the pause bars in " << item;
  EXPECT_EQ(runsOf(0xC9CED9u, top + h - 18 - 17, 35), 2) << "the stop square in " << item;
  int white = 0;
  for (int py = top + h - 18; py < top + h; ++py)
    for (int px = x; px < x + w; ++px) white += png.at(px, py) == 0xFFFFFFu;
  EXPECT_GT(white, 10) << "the clock's white text under them";

  Leave();
  const std::string folder = m_dir / "Documents/Corvalink Record";
  const std::string probe = m_dir / "probe.txt";
  std::string streams;
  for (int i = 0; i < 200 && streams.find("duration=") == std::string::npos; ++i) {
    std::string mp4;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.path().extension() == ".mp4") mp4 = entry.path();
    const std::string command =
        "ffprobe -v error -show_entries format=duration -of default=noprint_wrappers=1 '" + mp4 + "' > '" + probe + "' 2>&1";
    if (!mp4.empty() && system(command.c_str()) == 0) streams = testsupport::ReadFile(probe);
    if (streams.find("duration=") == std::string::npos) usleep(100000);
  }
  const size_t at = streams.find("duration=");
  ASSERT_NE(at, std::string::npos) << streams;
  EXPECT_NEAR(std::atof(streams.c_str() + at + 9), 6.0, 0.3) << streams;
}

// Leaving with a menu open and a recording running ends the program and keeps the file.
TEST_F(MeetingUiShare, LeavingDuringARecordingWithAMenuOpenEndsAndKeepsAPlayableFile) {
  if (system("command -v ffprobe >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffprobe missing (scripts/install-deps.sh)";
  ASSERT_TRUE(Serve(ChairScript(""))) << ServerOutput();
  testsupport::XvfbServer xvfb("1280x800x24");
  ASSERT_FALSE(xvfb.display().empty());
  Start(xvfb.display());
  ASSERT_TRUE(WaitFor("meeting shown")) << Printed() << ServerOutput();
  Send("more");
  ASSERT_TRUE(WaitFor("menu more ")) << Printed();
  Send("record start");
  ASSERT_TRUE(WaitFor("record recording=1")) << Printed();
  Send("sharemenu");
  ASSERT_TRUE(WaitFor("menu share ")) << Printed();
  sleep(2);
  Leave();

  const std::string folder = m_dir / "Documents/Corvalink Record";
  const std::string probe = m_dir / "probe.txt";
  std::string streams;
  for (int i = 0; i < 200 && streams.find("duration=") == std::string::npos; ++i) {
    std::string mp4;
    if (std::filesystem::is_directory(folder))
      for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".mp4") mp4 = entry.path();
    const std::string command = "ffprobe -v error -show_entries stream=codec_type:format=duration "
                                "-of default=noprint_wrappers=1 '" + mp4 + "' > '" + probe + "' 2>&1";
    if (!mp4.empty() && system(command.c_str()) == 0) streams = testsupport::ReadFile(probe);
    if (streams.find("duration=") == std::string::npos) usleep(100000);
  }
  EXPECT_NE(streams.find("codec_type=video"), std::string::npos) << streams;
  const size_t at = streams.find("duration=");
  ASSERT_NE(at, std::string::npos) << streams;
  EXPECT_GT(std::atof(streams.c_str() + at + 9), 1.0) << streams;
}

// A second participant comes and goes during a recording, then the display goes while
// the window leaves: the program ends instead of hanging.
TEST_F(MeetingUiShare, TheDisplayGoingAwayDuringARecordingEndsTheProgram) {
  ASSERT_TRUE(Serve(ChairScript(""))) << ServerOutput();
  auto xvfb = std::make_unique<testsupport::XvfbServer>("1280x800x24");
  ASSERT_FALSE(xvfb->display().empty());
  Start(xvfb->display());
  ASSERT_TRUE(WaitFor("meeting shown")) << Printed() << ServerOutput();
  Send("more");
  ASSERT_TRUE(WaitFor("menu more ")) << Printed();
  Send("record start");
  ASSERT_TRUE(WaitFor("record recording=1")) << Printed();
  // A second participant in the room.
  const std::string second = m_dir / "second.out";
  testsupport::ChildProcess peer({"/usr/bin/env", "CORVALINK_HOME=" + (m_dir / "second"), CORECLI_PATH, "join", "--link",
                                  "TCP:127.0.0.1:" + std::to_string(m_port) + ";", "--room", "801", "--user", "bob",
                                  "--meeting"},
                                 testsupport::ChildOptions{second, false, true});
  ASSERT_TRUE(testsupport::WaitForFileText(second, "in the meeting as user", kWaitMs)) << testsupport::ReadFile(second);
  sleep(2);
  ASSERT_EQ(write(peer.in(), "leave\n", 6), 6);
  EXPECT_EQ(peer.Wait(kWaitMs), 0) << testsupport::ReadFile(second);
  ASSERT_TRUE(WaitFor("OnUserLeave")) << Printed();
  // The display goes while the window leaves.
  Send("leave");
  xvfb.reset();
  const int code = m_tool->Wait(kWaitMs);
  EXPECT_NE(code, -1) << "still running\n" << Printed();
  if (code == -1) m_tool->Signal(SIGKILL);
}

TEST_F(MeetingUiShare, TheChairsCloudItemSendsTheStatusAndTheRoomsNoticeOfItsOwnStopShowsTheNotice) {
  ASSERT_TRUE(Serve(ChairScript(std::string("6510 stored,if=ServerRecordStatus:0 <cmd id=\"6610\"><ServerRecordStatus val=\"0\"/>"
                                            "<ServerRecordType val=\"0\"/><SrcUserID val=\"") +
                                kLocalRoomUser + "\"/></cmd>\n")))
      << ServerOutput();
  Start("");
  ASSERT_TRUE(WaitFor("meeting shown")) << Printed() << ServerOutput();
  Send("cloud");
  ASSERT_TRUE(WaitFor("cloud status=2")) << Printed();
  ASSERT_TRUE(WaitForServer("<ServerRecordStatus val=\"2\" />")) << ServerOutput();
  Send("shown");
  ASSERT_TRUE(WaitFor("shown record=0 cloud=0")) << Printed();
  Send("cloud");
  ASSERT_TRUE(WaitFor("cloud status=0")) << Printed();
  EXPECT_TRUE(AskUntil("shown", "shown record=0 cloud=1")) << Printed() << ServerOutput();
  const auto sent = Received("6510");
  ASSERT_EQ(sent.size(), 2u) << ServerOutput();
  EXPECT_NE(sent[0].find("<ServerRecordStatus val=\"2\" />"), std::string::npos) << sent[0];
  EXPECT_NE(sent[1].find("<ServerRecordStatus val=\"0\" />"), std::string::npos) << sent[1];
  Send("pngwin cloud cloud-notice");
  ASSERT_TRUE(WaitFor("png " + (m_dir / "cloud-notice.png"))) << Printed();
  Leave();
}

TEST_F(MeetingUiShare, ANewWhiteboardAsksForRightSixThenQueriesAndRequestsTheLayout) {
  // Right 6 granted to the local user; nobody holds the layout; its request granted.
  const std::string grant = std::string("<OccupiedUserID val=\"") + kLocalRoomUser + "\"/><RightIndex val=\"0\"/></cmd>\n";
  ASSERT_TRUE(Serve(ChairScript(
      "6530 stored,if=RightType:6 <cmd id=\"6630\"><Result val=\"0\"/><Operation val=\"1\"/><RightType val=\"6\"/>" + grant +
      "6530 stored,if=Operation:4 <cmd id=\"6630\"><Result val=\"0\"/><Operation val=\"4\"/><RightType val=\"1\"/>"
      "<OccupiedUserID val=\"0\"/><RightIndex val=\"0\"/></cmd>\n"
      "6530 stored,if=Operation:1 <cmd id=\"6630\"><Result val=\"0\"/><Operation val=\"1\"/><RightType val=\"1\"/>" + grant)))
      << ServerOutput();
  Start("");
  ASSERT_TRUE(WaitFor("meeting shown")) << Printed() << ServerOutput();
  Send("share whiteboard");
  ASSERT_TRUE(WaitFor("share whiteboard")) << Printed();
  for (int i = 0; i < 100 && Received("6530").size() < 3; ++i) usleep(100000);
  const auto sent = Received("6530");
  ASSERT_EQ(sent.size(), 3u) << ServerOutput();
  EXPECT_NE(sent[0].find("<Operation val=\"1\" /><RightType val=\"6\" />"), std::string::npos) << sent[0];
  EXPECT_NE(sent[1].find("<Operation val=\"4\" /><RightType val=\"1\" />"), std::string::npos) << sent[1];
  EXPECT_NE(sent[2].find("<Operation val=\"1\" /><RightType val=\"1\" />"), std::string::npos) << sent[2];
  Leave();
}

TEST_F(MeetingUiShare, TheShareWindowsStartAsksForTheDesktopThenTheWhiteboardRight) {
  // The screen counts as authorised where a grab of the display succeeds.
  testsupport::XvfbServer xvfb("1280x800x24");
  ASSERT_FALSE(xvfb.display().empty());
  ASSERT_TRUE(Serve(ChairScript("", "<Appshare val=\"1\"/><CreateAppshare val=\"1\"/>"))) << ServerOutput();
  Start(xvfb.display());
  ASSERT_TRUE(WaitFor("meeting shown")) << Printed() << ServerOutput();
  Send("sharewin start");
  ASSERT_TRUE(WaitFor("sharewin shown=0 type=0 tab=local")) << Printed();
  for (int i = 0; i < 100 && Received("6530").empty(); ++i) usleep(100000);
  Send("sharewin whiteboard");
  ASSERT_TRUE(WaitFor("sharewin shown=1 type=1 tab=local")) << Printed();
  Send("sharewin start");
  ASSERT_TRUE(WaitFor("sharewin shown=0 type=1 tab=local")) << Printed();
  // The applications for the shared right, in order; the layout query between them.
  auto applied = [&] {
    std::vector<std::string> rights;
    for (const auto& line : Received("6530"))
      for (const char* right : {"4", "6"})
        if (line.find(std::string("<Operation val=\"1\" /><RightType val=\"") + right + "\" />") != std::string::npos)
          rights.push_back(right);
    return rights;
  };
  for (int i = 0; i < 100 && applied().size() < 2; ++i) usleep(100000);
  EXPECT_EQ(applied(), (std::vector<std::string>{"4", "6"})) << ServerOutput();
  Leave();
}

// Live: with the switcher open over the meeting window, a click (xdotool) on the
// meeting window's share item closes the switcher and still presses the item: the share
// window comes up, and its whiteboard and Start ask the room for right 6.
TEST_F(MeetingUiShare, AClickIntoTheMeetingWindowClosesTheSwitcherAndStillReachesTheWindow) {
  testsupport::XvfbServer xvfb("1280x800x24");
  ASSERT_FALSE(xvfb.display().empty());
  ASSERT_TRUE(Serve(ChairScript(""))) << ServerOutput();
  Start(xvfb.display());
  ASSERT_TRUE(WaitFor("meeting shown")) << Printed() << ServerOutput();
  const std::string id = MeetingWindowId();
  ASSERT_FALSE(id.empty()) << Printed();
  Send("tabs 1 1:1:71:5001 2:5:90:5001");
  ASSERT_TRUE(WaitFor("tab added 2 5 90 5001")) << Printed();
  Send("switcher 1");
  ASSERT_TRUE(WaitFor("switcher shown=1 2")) << Printed();
  // The share item's centre, 59 points above the window's bottom edge (`rights`).
  Send("rights");
  ASSERT_TRUE(WaitFor("item share ")) << Printed();
  const std::string item = LinesWith(Printed(), "item share ")[0];
  // The windows on show, as X ids in decimal.
  const auto shown = [&] {
    const std::string out = m_dir / "shown.txt";
    testsupport::ChildProcess list({"env", "DISPLAY=" + xvfb.display(), "xdotool", "search", "--onlyvisible", "--name", ""}, out);
    list.Wait(kWaitMs);
    std::vector<std::string> windows;
    std::istringstream in(ReadText(out));
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) windows.push_back(line);
    return windows;
  };
  const auto before = shown();
  ClickAtCentre(xvfb.display(), id, item);
  if (HasFatalFailure()) return;
  // A window not on show before the click: the share window.
  bool opened = false;
  for (int i = 0; i < 100 && !opened; ++i) {
    for (const auto& window : shown()) opened = opened || std::find(before.begin(), before.end(), window) == before.end();
    if (!opened) usleep(100000);
  }
  EXPECT_TRUE(opened) << "the click pressed the share item";
  // The switcher gone: a choice in it fails; the share window shown by the click.
  Send("switchpick 2");
  Send("clock");
  ASSERT_TRUE(WaitFor("clock ")) << Printed();
  EXPECT_EQ(LinesWith(Printed(), "FAIL switchpick: no switcher open").size(), 1u) << Printed();
  EXPECT_TRUE(LinesWith(Printed(), "tab selected 2").empty()) << "no choice reached a closed switcher";
  Send("sharewin whiteboard");
  ASSERT_TRUE(WaitFor("sharewin shown=1 type=1 tab=local")) << Printed();
  Send("sharewin start");
  const std::string whiteboard = "<Operation val=\"1\" /><RightType val=\"6\" />";
  bool asked = false;
  for (int i = 0; i < 100 && !asked; ++i) {
    for (const auto& line : Received("6530")) asked = asked || line.find(whiteboard) != std::string::npos;
    if (!asked) usleep(100000);
  }
  EXPECT_TRUE(asked) << ServerOutput();
  Leave();
}

// Live: a click (xdotool) on a tab of the meeting window's strip selects it, wherever on
// the tab it lands: on its title in the middle, or on its right end past the title.
TEST_F(MeetingUiShare, AClickOnATabOfTheStripSelectsIt) {
  testsupport::XvfbServer xvfb("1280x800x24");
  ASSERT_FALSE(xvfb.display().empty());
  ASSERT_TRUE(Serve(ChairScript(""))) << ServerOutput();
  Start(xvfb.display());
  ASSERT_TRUE(WaitFor("meeting shown")) << Printed() << ServerOutput();
  const std::string id = MeetingWindowId();
  ASSERT_FALSE(id.empty()) << Printed();
  Send("tabs 1 1:1:71:5001 2:5:90:5001");
  ASSERT_TRUE(WaitFor("tab added 2 5 90 5001")) << Printed();
  ASSERT_TRUE(WaitFor("tab selected 1")) << Printed();
  // The title's middle, then a spot right of the title (the tab's own picture), then the
  // title again.
  const struct {
    int64_t tab;
    int left, width;
  } clicks[] = {{2, 0, 140}, {1, 136, 4}, {2, 0, 140}};
  for (const auto& click : clicks) {
    const std::string tab = std::to_string(click.tab);
    Send("tabframe " + tab);
    ASSERT_TRUE(WaitFor("tabframe " + tab + " at ")) << Printed();
    const std::string frame = LinesWith(Printed(), "tabframe " + tab + " at ").back();
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(sscanf(frame.c_str() + frame.find(" at ") + 4, "%d %d %d %d", &x, &y, &w, &h), 4) << frame;
    ASSERT_EQ(w, 140) << frame;
    const std::string spot = "at " + std::to_string(x + click.left) + " " + std::to_string(y) + " " +
                             std::to_string(click.width) + " " + std::to_string(h);
    ClickAtCentre(xvfb.display(), id, " " + spot);
    if (HasFatalFailure()) return;
    // The strip's changes print after a command: the last selection printed is the tab.
    const size_t before = LinesWith(Printed(), "tab selected ").size();
    bool selected = false;
    // Up to 10 s: on a loaded machine the click reaches the window late.
    for (int i = 0; i < 100 && !selected; ++i) {
      Send("tabs -");
      usleep(100000);
      const auto lines = LinesWith(Printed(), "tab selected ");
      selected = lines.size() > before && lines.back() == "tab selected " + tab;
    }
    EXPECT_TRUE(selected) << "a click on tab " << tab << " " << spot << "\n" << Printed();
  }
  Leave();
}

TEST_F(MeetingUiShare, PicturesOfTheMenusTheCompletionWindowAndTheChatPopOut) {
  ASSERT_TRUE(Serve(ChairScript(""))) << ServerOutput();
  Start("");
  ASSERT_TRUE(WaitFor("meeting shown")) << Printed() << ServerOutput();
  Send("more");
  ASSERT_TRUE(WaitFor("menu more ")) << Printed();
  EXPECT_EQ(LinesWith(Printed(), "menu more "),
            std::vector<std::string>{"menu more End for All|Vote|Give Up the Chair|Preferences…"})
      << Printed();
  Send("sharemenu");
  ASSERT_TRUE(WaitFor("menu share ")) << Printed();
  EXPECT_EQ(LinesWith(Printed(), "menu share "), std::vector<std::string>{"menu share Whiteboard|Pictures"})
      << "a private server shares pictures";
  // The stop sequence shows the completion window.
  Send("record stop");
  ASSERT_TRUE(WaitFor("record complete ")) << Printed();
  // Without interpretation in the room there is no translation menu.
  Send("translate en");
  ASSERT_TRUE(WaitFor("FAIL translate: the room has no interpretation")) << Printed();
  for (const char* window : {"more", "share", "record", "chat"})
    Send(std::string("pngwin ") + window + " " + window);
  ASSERT_TRUE(WaitFor("png " + (m_dir / "chat.png"))) << Printed();
  for (const char* picture : {"more", "share", "record", "chat"}) {
    testsupport::PngPicture png(m_dir / (std::string(picture) + ".png"));
    ASSERT_TRUE(png.ok()) << picture << "\n" << Printed();
    EXPECT_GT(png.width(), 100) << picture;
    EXPECT_GT(png.height(), 50) << picture;
  }
  Leave();
}

// The desktop share granted right 4 opens the desktop-share tab in the host role,
// selected; a participant's media share opens the media-share tab, not selected, and
// its zeros remove it. The member's states come as the room's user-state notices
// (6609) of a participant who entered (6602), sent after the grants the local user's
// requests get.
TEST_F(MeetingUiShare, AGrantedDesktopShareOpensTheHostTabAndAMediaShareItsOwnTab) {
  testsupport::XvfbServer xvfb("1280x800x24");
  ASSERT_FALSE(xvfb.display().empty());
  const std::string grant = std::string("<OccupiedUserID val=\"") + kLocalRoomUser + "\"/><RightIndex val=\"0\"/></cmd>\n";
  const std::string media = "<cmd id=\"6609\"><SrcUserID val=\"4002\"/><UserID val=\"4002\"/><AudioShareID val=\"";
  ASSERT_TRUE(Serve(ChairScript(
      "6530 stored,if=RightType:4 <cmd id=\"6630\"><Result val=\"0\"/><Operation val=\"1\"/><RightType val=\"4\"/>" +
          grant +
          "6530 stored,if=RightType:4,delay=200 <cmd id=\"6602\"><User><UserID val=\"4002\"/><Right val=\"1\"/>"
          "<UserLevel val=\"0\"/><Name val=\"bob\"/><DisplayName val=\"Bob\"/><Role val=\"chair\"/>"
          "<DataState val=\"0\"/><VNCState val=\"0\"/></User></cmd>\n"
          "6530 stored,if=RightType:4,delay=400 " + media +
          "3\"/><VideoShareID val=\"0\"/><MediaShareState val=\"1\"/></cmd>\n"
          "6530 stored,if=RightType:6 " + media + "0\"/><VideoShareID val=\"0\"/><MediaShareState val=\"0\"/></cmd>\n",
      "<Appshare val=\"1\"/><CreateAppshare val=\"1\"/><Mediashare val=\"1\"/>")))
      << ServerOutput();
  Start(xvfb.display());
  ASSERT_TRUE(WaitFor("meeting shown")) << Printed() << ServerOutput();
  Send("share desktop");
  const std::string desktop = std::string(" 2 ") + kLocalRoomUser + " " + kLocalRoomUser;
  ASSERT_TRUE(WaitFor(desktop)) << Printed() << ServerOutput();
  ASSERT_TRUE(WaitFor(" 4 4002 4002")) << Printed();
  // "tab added ID TYPE DATA USER": the id of the one line that ends so.
  const auto idOf = [&](const std::string& ending) {
    for (const auto& line : LinesWith(Printed(), "tab added "))
      if (line.size() > ending.size() && line.compare(line.size() - ending.size(), ending.size(), ending) == 0)
        return line.substr(10, line.find(' ', 10) - 10);
    return std::string();
  };
  const std::string desktopId = idOf(desktop), mediaId = idOf(" 4 4002 4002");
  ASSERT_FALSE(desktopId.empty() || mediaId.empty()) << Printed();
  EXPECT_EQ(LinesWith(Printed(), "tab added ").size(), 2u) << Printed();
  ASSERT_TRUE(WaitFor("tab selected " + desktopId)) << Printed();
  EXPECT_TRUE(LinesWith(Printed(), "tab selected " + mediaId).empty()) << "a media tab is not selected";
  // The zeros come after the whiteboard request.
  Send("share whiteboard");
  ASSERT_TRUE(testsupport::WaitForFileText(m_dir / "tool.out", "tab removed " + mediaId, kWaitMs)) << Printed();
  EXPECT_TRUE(LinesWith(Printed(), "tab removed " + desktopId).empty()) << Printed();
  Leave();
}

}  // namespace
}  // namespace meetinguishare
