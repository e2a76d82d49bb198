// Desktop and media shares between programs in a confserver room: two meetingui on
// displays of their own share and view a desktop through a vnctool relay that the room
// login names as the screen-share server (the viewer's picture read back with xwd against
// the shared display); and a uibridge meeting peer's media share opening and removing the
// media tab of meetingui.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/MeetingRoomClients.h"
#include "tests/support/TempDir.h"
#include "tests/support/XvfbServer.h"

namespace meetinguiscreenshare {
namespace {

constexpr int kWaitMs = 30000;
constexpr int kRelayApp = 64;

std::vector<std::string> LinesWith(const std::string& printed, const std::string& part) {
  std::vector<std::string> lines;
  std::istringstream in(printed);
  for (std::string line; std::getline(in, line);)
    if (line.find(part) != std::string::npos) lines.push_back(line);
  return lines;
}

// The room login of both users, naming the relay at `relayPort` as the room's
// screen-share server; 5001 is the chair. Both roles may share.
std::string RoomLogin(uint16_t relayPort) {
  const std::string vnc = "<VNCServer><AppID val=\"" + std::to_string(kRelayApp) + "\"/><Addr val=\"TCP:127.0.0.1:" +
                          std::to_string(relayPort) +
                          ";\"/><CheckCode val=\"7\"/><Guid val=\"{01020304-0506-0708-090A-0B0C0D0E0F10}\"/></VNCServer>";
  const std::string room = "<Result val=\"0\"/><RoomInfo><Name val=\"Blue\"/></RoomInfo>";
  const std::string permissions =
      "<Permissions><Appshare val=\"1\"/><CreateAppshare val=\"1\"/><Mediashare val=\"1\"/></Permissions>";
  return "6501 compressed,if=UserID:5001 <cmd id=\"6601\" ver=\"3.0\">" + room +
         "<UserInfo><Right val=\"3\"/><Role val=\"chair\"/><DisplayName val=\"Alice\"/></UserInfo>" + vnc + "</cmd>\n"
         "6501 compressed,unless=UserID:5001 <cmd id=\"6601\" ver=\"3.0\">" + room +
         "<UserInfo><Role val=\"attendee\"/><DisplayName val=\"Bob\"/></UserInfo>" + vnc + "</cmd>\n"
         "6501 stored <cmd id=\"6631\"><Role><RoleCode val=\"chair\"/>" + permissions +
         "</Role><Role><RoleCode val=\"attendee\"/>" + permissions + "</Role><RoleEnd/></cmd>\n";
}

// One meetingui through a front server of the room, fed commands on its standard input.
class Tool {
 public:
  Tool(const testsupport::TempDir& dir, const std::string& name, const std::string& home, uint16_t frontPort,
       const std::string& display, const std::vector<std::string>& extra)
      : m_out(dir / (name + ".out")) {
    const std::string own = dir / name;
    std::vector<std::string> command = {"/usr/bin/env", home, "HOME=" + own, "XDG_CONFIG_HOME=" + own + "/xdg",
                                        "LANGUAGE=en", "LANG=C.UTF-8"};
    if (!display.empty()) command.push_back("DISPLAY=" + display);
    command.insert(command.end(), {MEETINGUI_PATH, "--config", dir / "config.xml", "--data", own + "/data", "--link",
                                   "TCP:127.0.0.1:" + std::to_string(frontPort) + ";", "--room", "801", "--user", name});
    if (display.empty()) command.insert(command.end(), {"--png-dir", dir.path()});
    else command.push_back("--live");
    command.insert(command.end(), extra.begin(), extra.end());
    m_process = std::make_unique<testsupport::ChildProcess>(command, testsupport::ChildOptions{m_out, false, true});
  }
  ~Tool() {
    if (m_process && m_process->Started()) {
      Send("leave");
      m_process->Wait(kWaitMs);
    }
  }
  bool Started() const { return m_process->Started(); }
  void Send(const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(write(m_process->in(), text.data(), text.size()), ssize_t(text.size()));
  }
  bool WaitFor(const std::string& text, int ms = kWaitMs) const { return testsupport::WaitForFileText(m_out, text, ms); }
  std::string Printed() const { return testsupport::ReadFile(m_out); }
  // The id of the first "tab added ID ..." line that ends with `ending`.
  std::string TabId(const std::string& ending) const {
    for (const auto& line : LinesWith(Printed(), "tab added "))
      if (line.size() > ending.size() && line.compare(line.size() - ending.size(), ending.size(), ending) == 0)
        return line.substr(10, line.find(' ', 10) - 10);
    return {};
  }
  // Asks `command` until a new line holding `text` answers; that line.
  std::string AskUntil(const std::string& command, const std::string& text) {
    for (int i = 0; i < 100; ++i) {
      const size_t before = Printed().size();
      Send(command);
      usleep(300 * 1000);
      const std::string fresh = Printed().substr(before);
      for (const auto& line : LinesWith(fresh, text)) return line;
    }
    return {};
  }
  int Leave() {
    Send("leave");
    const int status = m_process->Wait(kWaitMs);
    m_process.reset();
    return status;
  }

 private:
  std::string m_out;
  std::unique_ptr<testsupport::ChildProcess> m_process;
};

class MeetingUiScreenShare : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::WriteFile(m_dir / "config.xml",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><ProductID>meetingui</ProductID>"
                           "<FrontSrvAppID>20</FrontSrvAppID><RoomAppID>11</RoomAppID></root>\n");
  }
  testsupport::TempDir m_dir;
};

// "scale TAG enabled=E view W H at X Y visible ... picture PW PH".
struct ScaleLine {
  int width = 0, height = 0, x = 0, y = 0, pictureWidth = 0, pictureHeight = 0;
};
bool ReadScale(const std::string& line, ScaleLine* out) {
  const size_t view = line.find(" view ");
  const size_t picture = line.find(" picture ");
  if (view == std::string::npos || picture == std::string::npos) return false;
  return std::sscanf(line.c_str() + view, " view %d %d at %d %d", &out->width, &out->height, &out->x, &out->y) == 4 &&
         std::sscanf(line.c_str() + picture, " picture %d %d", &out->pictureWidth, &out->pictureHeight) == 2;
}

// The X window's place on its screen: "X Y WIDTH HEIGHT".
bool WindowGeometry(const std::string& display, const std::string& id, int* x, int* y, int* height) {
  const std::string shell =
      testsupport::ShellOutput("DISPLAY=" + display + " timeout 20 xdotool getwindowgeometry --shell " + id);
  const auto value = [&](const std::string& key, int* to) {
    const size_t at = shell.find(key + "=");
    if (at == std::string::npos) return false;
    *to = std::atoi(shell.c_str() + at + key.size() + 1);
    return true;
  };
  int width = 0;
  return value("X", x) && value("Y", y) && value("WIDTH", &width) && value("HEIGHT", height);
}

// PSNR in dB of the viewer's picture (the rectangle of B's screen) against the shared
// screen scaled to its size; the best of the rectangle moved by up to a pixel, for the
// render's rounding of the fitted rectangle.
double ViewerPsnr(const testsupport::TempDir& dir, const std::string& shared, const std::string& viewer, int left,
                  int top, int width, int height) {
  const std::string a = dir / "shared.png", b = dir / "viewer.png";
  if (std::system(("timeout 20 xwd -root -silent -display " + shared + " | convert xwd:- " + a).c_str()) != 0 ||
      std::system(("timeout 20 xwd -root -silent -display " + viewer + " | convert xwd:- " + b).c_str()) != 0)
    return 0;
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  const std::string scaled = dir / "shared-scaled.png";
  if (std::system(("convert " + a + " -resize '" + size + "!' " + scaled).c_str()) != 0) return 0;
  double best = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const std::string crop = dir / "viewer-crop.png";
      const std::string at = size + "+" + std::to_string(left + dx) + "+" + std::to_string(top + dy);
      if (std::system(("convert " + b + " -crop " + at + " +repage " + crop).c_str()) != 0) continue;
      const std::string psnr =
          testsupport::ShellOutput("compare -metric PSNR " + crop + " " + scaled + " /dev/null 2>&1");
      best = std::max(best, std::atof(psnr.c_str()));
    }
  return best;
}

// A shares its display; B, on its own display, opens the "AppShare" tab and views it
// through the relay the room names: B's picture in the fitted rectangle matches A's
// screen, 50 % halves the view, and A's stop removes B's tab.
TEST_F(MeetingUiScreenShare, ADesktopSharedThroughTheRoomsRelayShowsOnTheViewersWindow) {
  testsupport::XvfbServer screenA("1280x800x24"), screenB("1280x800x24");
  ASSERT_FALSE(screenA.display().empty() || screenB.display().empty());
  testsupport::ChildProcess relay({VNCTOOL_PATH, "relay", "--port", "0", "--app", std::to_string(kRelayApp)},
                                  m_dir / "relay.out");
  const uint16_t relayPort = testsupport::WaitForListeningPort(m_dir / "relay.out", 10000);
  ASSERT_NE(relayPort, 0) << testsupport::ReadFile(m_dir / "relay.out");
  testsupport::RoomWithTwoFronts servers(m_dir, "", 2, {}, RoomLogin(relayPort));
  ASSERT_TRUE(servers.Listening());
  Tool a(m_dir, "alice", servers.home, servers.frontPortA, screenA.display(), {"--screen-share"});
  Tool b(m_dir, "bob", servers.home, servers.frontPortB, screenB.display(), {"--screen-share"});
  ASSERT_TRUE(a.Started() && b.Started());
  ASSERT_TRUE(a.WaitFor("meeting shown")) << a.Printed();
  ASSERT_TRUE(b.WaitFor("meeting shown")) << b.Printed();
  b.Send("clock");  // B's strip prints its changes from now on
  ASSERT_TRUE(b.WaitFor("clock")) << b.Printed();

  a.Send("share desktop");
  ASSERT_TRUE(a.WaitFor("tab added 1 2 5001 5001")) << a.Printed();
  ASSERT_TRUE(b.WaitFor(" 2 5001 5001")) << b.Printed();
  const std::string viewerTab = b.TabId(" 2 5001 5001");
  ASSERT_TRUE(b.WaitFor("tab selected " + viewerTab)) << b.Printed();

  // The first size report gives the picture's size and fits the view to the scroller.
  ScaleLine fit;
  const std::string fitted = b.AskUntil("scale auto", "picture 1280 800");
  ASSERT_TRUE(ReadScale(fitted, &fit)) << b.Printed();
  ASSERT_GT(fit.width, 0);
  const double s = std::min(double(fit.width) / fit.pictureWidth, double(fit.height) / fit.pictureHeight);
  const int fw = int(fit.pictureWidth * s + 0.5), fh = int(fit.pictureHeight * s + 0.5);
  const auto ids = LinesWith(b.Printed(), "meeting window 0x");
  ASSERT_EQ(ids.size(), 1u) << b.Printed();
  const std::string window = std::to_string(std::stoul(ids[0].substr(ids[0].find("0x")), nullptr, 16));
  int wx = 0, wy = 0, wh = 0;
  ASSERT_TRUE(WindowGeometry(screenB.display(), window, &wx, &wy, &wh));
  const int left = wx + fit.x + (fit.width - fw) / 2;
  const int top = wy + wh - (fit.y + fit.height) + (fit.height - fh) / 2;
  // The picture follows A's screen within a few frames.
  double psnr = 0;
  for (int i = 0; i < 20 && psnr < 30; ++i) {
    psnr = ViewerPsnr(m_dir, screenA.display(), screenB.display(), left, top, fw, fh);
    if (psnr < 30) usleep(500 * 1000);
  }
  EXPECT_GE(psnr, 30.0) << "the viewer's picture at " << fw << "x" << fh << "+" << left << "+" << top;

  ScaleLine half;
  ASSERT_TRUE(ReadScale(b.AskUntil("scale 50", "scale 50 "), &half)) << b.Printed();
  EXPECT_EQ(half.width, fit.pictureWidth / 2);
  EXPECT_EQ(half.height, fit.pictureHeight / 2);

  // A closes its tab: the share stops and B's tab goes.
  a.Send("close 1");
  ASSERT_TRUE(a.WaitFor("tab removed 1")) << a.Printed();
  EXPECT_TRUE(b.WaitFor("tab removed " + viewerTab)) << b.Printed();
  EXPECT_EQ(b.Leave(), 0) << b.Printed();
  EXPECT_EQ(a.Leave(), 0) << a.Printed();
}

// A peer's media share opens the media tab of the window (data type 4, not selected) and
// its zeros remove it.
TEST_F(MeetingUiScreenShare, APeersMediaShareOpensTheMediaTabAndItsZerosRemoveIt) {
  testsupport::RoomWithTwoFronts servers(m_dir, "", 2, {}, RoomLogin(1));
  ASSERT_TRUE(servers.Listening());
  Tool tool(m_dir, "alice", servers.home, servers.frontPortA, "", {});
  ASSERT_TRUE(tool.Started());
  ASSERT_TRUE(tool.WaitFor("meeting shown")) << tool.Printed();
  testsupport::MeetingClients peers(m_dir, servers, {UIBRIDGE_PATH, "meeting"}, {});
  ASSERT_TRUE(peers.Join(1)) << peers.Printed(1);
  tool.Send("clock");
  ASSERT_TRUE(tool.WaitFor("clock")) << tool.Printed();
  peers.Request(1, "share 5002 3 0");
  ASSERT_TRUE(tool.WaitFor(" 4 5002 5002")) << tool.Printed() << peers.Printed(1);
  const std::string media = tool.TabId(" 4 5002 5002");
  ASSERT_FALSE(media.empty());
  EXPECT_TRUE(LinesWith(tool.Printed(), "tab selected " + media).empty()) << "a media tab is not selected";
  peers.Request(1, "share 5002 0 0");
  EXPECT_TRUE(tool.WaitFor("tab removed " + media)) << tool.Printed();
  EXPECT_EQ(peers.Leave(1), 0);
  EXPECT_EQ(tool.Leave(), 0) << tool.Printed();
}

}  // namespace
}  // namespace meetinguiscreenshare
