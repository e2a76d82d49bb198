// Two meetingui windows live under one Xvfb in a confserver room (room mode), each on its
// own meeting core: A (user 5001, the chair) takes the layout right through a whiteboard
// share, B (user 5002, an attendee) follows every layout A chooses, its pictures too.
// Two corecli peers (5003, 5004) broadcast their cameras so that both windows have tiles.
// The room server's video polling reaches B as scripted answers to B's chat lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/MeetingRoomClients.h"
#include "tests/support/PictureBoxes.h"
#include "tests/support/PngPicture.h"
#include "tests/support/TempDir.h"
#include "tests/support/XvfbServer.h"

namespace meetingui_layouts {
namespace {

constexpr int kWaitMs = 20000;
constexpr size_t kA = 0, kB = 1;
constexpr size_t kFirstPeer = 2, kSecondPeer = 3;  // corecli clients 5003 and 5004

std::string Permissions(std::initializer_list<const char*> names) {
  std::string xml = "<Permissions>";
  for (const char* name : names) xml += std::string("<") + name + " val=\"1\"/>";
  return xml + "</Permissions>";
}

// The room login names 5001 the chair. Both roles may see others' shares, without which a
// received layout is dropped, and others' videos; the chair may create whiteboards.
std::string RoomLogin() {
  const std::string room = "<Result val=\"0\"/><RoomInfo><Name val=\"Blue\"/></RoomInfo>";
  return "6501 compressed,if=UserID:5001 <cmd id=\"6601\" ver=\"3.0\">" + room +
         "<UserInfo><Right val=\"3\"/><Role val=\"chair\"/><DisplayName val=\"chair\"/></UserInfo></cmd>\n"
         "6501 compressed,unless=UserID:5001 <cmd id=\"6601\" ver=\"3.0\">" + room +
         "<UserInfo><Right val=\"1\"/><Role val=\"attendee\"/></UserInfo></cmd>\n"
         "6501 stored <cmd id=\"6631\"><Role><RoleCode val=\"chair\"/>" +
         Permissions({"Audio", "Video", "VideoCanBeBroadcasted", "ViewOthersVideo", "BroadcastOthersVideo", "Whiteboard",
                      "CreateWhiteboard", "Mediashare", "Appshare", "Chat", "OperatePublicChat", "ViewParticipant"}) +
         "</Role><Role><RoleCode val=\"attendee\"/>" +
         Permissions({"Audio", "Video", "VideoCanBeBroadcasted", "ViewOthersVideo", "Mediashare", "Appshare", "Chat",
                      "OperatePublicChat", "ViewParticipant"}) +
         "</Role><RoleEnd/></cmd>\n";
}

// The room's polling steps, each the answer to a chat line of B's: poll 1 in pane 3 moves
// to 5001, then to 5003 (the next step of the same poll), then ends.
std::string PollingScript() {
  auto step = [](const char* text, int operation, int current, int next) {
    return std::string("6512 stored,if=Text:") + text + " <cmd id=\"6633\"><VideoPolling val=\"1\"><Operation val=\"" +
           std::to_string(operation) + "\"/><Screen val=\"0\"/><Window val=\"3\"/><CurrentUserID val=\"" +
           std::to_string(current) + "\"/><NextUserID val=\"" + std::to_string(next) +
           "\"/><Interval val=\"60000\"/></VideoPolling></cmd>\n";
  };
  return step("poll-first", 1, 5001, 5003) + step("poll-second", 1, 5003, 5001) + step("poll-end", 2, 5003, 0);
}

using testsupport::ColourBox;
using testsupport::TileRuns;
using Box = testsupport::ColourBounds;

std::string LineAfter(const std::string& printed, size_t from, const std::string& prefix) {
  const size_t at = printed.find("\n" + prefix, from == 0 ? 0 : from - 1);
  if (at == std::string::npos) return "";
  return printed.substr(at + 1, printed.find('\n', at + 1) - at - 1);
}

// One meetingui window, live on the display with its pictures in its own folder.
class Window {
 public:
  Window(const testsupport::TempDir& dir, const std::string& name, uint16_t frontPort, const std::string& user,
         const std::string& display)
      : m_folder(dir / name), m_out(dir / (name + ".out")) {
    std::filesystem::create_directories(m_folder);
    testsupport::WriteFile(m_folder + "/config.xml",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><ProductID>meetingui</ProductID>"
                           "<FrontSrvAppID>20</FrontSrvAppID><RoomAppID>11</RoomAppID></root>\n");
    m_tool = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{"/usr/bin/env", "DISPLAY=" + display, "CORVALINK_HOME=" + m_folder, "HOME=" + m_folder,
                                 "XDG_CONFIG_HOME=" + m_folder + "/xdg", "LANGUAGE=en", "LANG=C.UTF-8", MEETINGUI_PATH,
                                 "--config", m_folder + "/config.xml", "--data", m_folder + "/data", "--link",
                                 "TCP:127.0.0.1:" + std::to_string(frontPort) + ";", "--room", "801", "--user", user,
                                 "--live", "--png-dir", m_folder},
        testsupport::ChildOptions{m_out, false, true});
  }
  ~Window() {
    if (!m_tool) return;
    Send("leave");
    if (m_tool->Wait(kWaitMs) == -1) m_tool->Signal(SIGKILL);
  }
  bool Started() const { return m_tool->Started(); }
  std::string Printed() const { return testsupport::ReadFile(m_out); }
  bool Shows(const std::string& text) const { return testsupport::WaitForFileText(m_out, text, kWaitMs); }
  void Send(const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(write(m_tool->in(), text.data(), text.size()), ssize_t(text.size()));
  }
  // Sends the command and answers the first line starting with `prefix` printed after it
  // ("" when none came in time).
  std::string Ask(const std::string& line, const std::string& prefix) {
    const size_t from = Printed().size();
    Send(line);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    std::string found;
    while ((found = LineAfter(Printed(), from, prefix)).empty() && std::chrono::steady_clock::now() < deadline)
      usleep(20 * 1000);
    return found;
  }
  // Asks again until the answer holds `wanted` (bounded); the last answer.
  std::string AskUntil(const std::string& line, const std::string& prefix, const std::string& wanted) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    std::string answer = Ask(line, prefix);
    while (answer.find(wanted) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      usleep(100 * 1000);
      answer = Ask(line, prefix);
    }
    return answer;
  }
  // How often the output holds `text`; waits (bounded) until it holds it `count` times.
  size_t Count(const std::string& text) const {
    const std::string printed = Printed();
    size_t count = 0;
    for (size_t at = printed.find(text); at != std::string::npos; at = printed.find(text, at + 1)) ++count;
    return count;
  }
  bool WaitForCount(const std::string& text, size_t count) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (Count(text) < count && std::chrono::steady_clock::now() < deadline) usleep(50 * 1000);
    return Count(text) >= count;
  }
  std::string Picture(const std::string& name) {
    const std::string path = m_folder + "/" + name + ".png";
    EXPECT_EQ(Ask("png " + name, "png "), "png " + path) << Printed();
    return path;
  }
  // The X window of the meeting window.
  std::string WindowId() const {
    const std::string printed = Printed();
    const size_t at = printed.find("meeting window 0x");
    return at == std::string::npos ? "" : printed.substr(at + 15, printed.find('\n', at) - at - 15);
  }
  int Leave() {
    Send("leave");
    const int code = m_tool->Wait(kWaitMs);
    m_tool.reset();
    return code;
  }

 private:
  std::string m_folder;
  std::string m_out;
  std::unique_ptr<testsupport::ChildProcess> m_tool;
};

// The word of pane `position` in a tiles line ("P:USER/MEDIA/STATE", "P:-", "h" after a
// hidden one), without the state.
std::string Pane(const std::string& tiles, int position) {
  std::istringstream words(tiles);
  std::string word;
  const std::string start = std::to_string(position) + ":";
  while (words >> word) {
    if (word.rfind(start, 0) != 0) continue;
    const size_t media = word.find('/');
    const size_t state = media == std::string::npos ? media : word.find('/', media + 1);
    if (state == std::string::npos) return word;
    size_t end = state + 1;
    while (end < word.size() && std::isdigit(static_cast<unsigned char>(word[end]))) ++end;
    return word.erase(state, end - state);
  }
  return "(no pane " + std::to_string(position) + ")";
}

class MeetingUiLayouts : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(xvfb.display().empty());
    ASSERT_TRUE(servers.Listening());
    a = std::make_unique<Window>(dir, "a", servers.frontPorts[kA], "chair", xvfb.display());
    ASSERT_TRUE(a->Started());
    ASSERT_TRUE(a->Shows("meeting shown")) << a->Printed() << Room();
    b = std::make_unique<Window>(dir, "b", servers.frontPorts[kB], "bob", xvfb.display());
    ASSERT_TRUE(b->Started());
    ASSERT_TRUE(b->Shows("meeting shown")) << b->Printed() << Room();
    // Two peers broadcast their cameras: each window gives them tiles.
    for (size_t peer : {kFirstPeer, kSecondPeer}) {
      ASSERT_TRUE(peers.Join(peer));
      peers.Request(peer, "video 0 2");
    }
    for (Window* window : {a.get(), b.get()}) {
      EXPECT_NE(window->AskUntil("tiles", "tiles ", ":5004/0/").find(":5003/0/"), std::string::npos)
          << window->Printed();
    }
  }
  std::string Room() const { return testsupport::ReadFile(dir / "room.out"); }

  testsupport::TempDir dir;
  testsupport::XvfbServer xvfb{"1600x1000x24"};
  testsupport::RoomWithTwoFronts servers{dir, PollingScript(), 4, {}, RoomLogin()};
  testsupport::MeetingClients peers{dir, servers, {CORECLI_PATH, "join"}};
  std::unique_ptr<Window> a, b;
};

TEST_F(MeetingUiLayouts, TheAttendeeFollowsTheChairsLayoutsTilesAndFullAreaButNotItsOwnFullScreen) {
  // The whiteboard share asks for the layout right, which nobody holds yet.
  a->Send("share whiteboard");
  ASSERT_TRUE(a->Shows("layout right 1")) << a->Printed() << Room();
  EXPECT_EQ(b->Printed().find("layout right 1"), std::string::npos) << "the right is A's alone";

  // Split 4: four panes at B.
  EXPECT_EQ(a->Ask("mode split 4", "state ").substr(0, 20), "state mode 3 split 4") << a->Printed();
  const std::string split = b->AskUntil("state", "state ", "state mode 3 split 4 ");
  EXPECT_EQ(split.substr(0, 36), "state mode 3 split 4 full {} style 0") << b->Printed() << Room();
  EXPECT_NE(split.find("fullscreen NO"), std::string::npos) << split;
  // The panes' colour, from the middle of the first pane; black borders between panes.
  uint32_t paneColour = 0;
  {
    testsupport::PngPicture png(b->Picture("split4"));
    ASSERT_TRUE(png.ok());
    const Box black = ColourBox(png, 0);
    paneColour = png.at(black.left + 100, black.top + 100);
    ASSERT_NE(paneColour, 0u);
    const Box region = ColourBox(png, paneColour);
    ASSERT_GT(region.width(), 600) << "the video area";
    ASSERT_GT(region.height(), 400);
    EXPECT_LT(region.right, png.width() - 200) << "left of the member and chat column";
    for (int at : {region.top + region.height() / 4, region.top + 3 * region.height() / 4})
      EXPECT_EQ(TileRuns(png, region, true, at).size(), 2u) << "two panes across at " << at;
    for (int at : {region.left + region.width() / 4, region.left + 3 * region.width() / 4})
      EXPECT_EQ(TileRuns(png, region, false, at).size(), 2u) << "two panes down at " << at;
  }

  // The train layout: a strip of video at the top of the right-hand column.
  EXPECT_EQ(a->Ask("mode train", "state ").substr(0, 20), "state mode 2 split 3") << a->Printed();
  EXPECT_EQ(b->AskUntil("state", "state ", "state mode 2 split 3 ").substr(0, 36), "state mode 2 split 3 full {} style 0")
      << b->Printed();
  {
    testsupport::PngPicture png(b->Picture("train"));
    ASSERT_TRUE(png.ok());
    const Box strip = ColourBox(png, paneColour);
    ASSERT_GT(strip.width(), 100) << "the strip";
    EXPECT_GT(strip.left, png.width() - 300) << "the strip lies in the right-hand column";
    EXPECT_LE(strip.height(), 180) << "the strip is 180 points high";
    EXPECT_LT(strip.top, 60) << "at the top";
  }

  // Back to split 4, A's tile 0 dropped onto tile 2 (the tiles have no render here, so
  // the exchange of the drop): B's tiles follow the position list.
  EXPECT_EQ(a->Ask("mode split 4", "state ").substr(0, 20), "state mode 3 split 4") << a->Printed();
  EXPECT_EQ(b->AskUntil("state", "state ", "state mode 3 split 4 ").substr(0, 20), "state mode 3 split 4");
  const std::string before = a->Ask("tiles", "tiles ");
  const std::string moved = Pane(before, 0).substr(2);
  ASSERT_TRUE(moved == "5003/0" || moved == "5004/0") << before;
  const std::string dragged = a->Ask("swap 0 2", "tiles ");
  EXPECT_EQ(Pane(dragged, 2), "2:" + moved) << dragged << "\n" << a->Printed();
  const std::string followed = b->AskUntil("tiles", "tiles ", " 2:" + moved + "/");
  EXPECT_EQ(Pane(followed, 2), "2:" + moved) << b->Printed();
  EXPECT_EQ(Pane(followed, 0), Pane(dragged, 0)) << followed;
  EXPECT_NE(b->Ask("state", "state ").find(moved + "@2"), std::string::npos) << b->Printed();
  // As a drop, only onto a pane the layout shows.
  EXPECT_EQ(a->Ask("swap 1 9", "FAIL swap"), "FAIL swap 1 9: no such pair of shown tiles");

  // A's own full screen (the zoom button) is not a layout: B stays as it is; Escape gives
  // A its frame back, and the state A sends on leaving full screen leaves B as it was.
  const size_t layoutsToB = b->Count("Command:6613.");
  const std::string id = a->WindowId();
  ASSERT_FALSE(id.empty()) << a->Printed();
  const std::string frame = xvfb.windowGeometry(id);
  ASSERT_NE(frame, "1600x1000");
  EXPECT_NE(a->Ask("fullscreen", "state ").find("fullscreen YES"), std::string::npos) << a->Printed();
  EXPECT_EQ(xvfb.waitForWindowGeometry(id, "1600x1000", kWaitMs), "1600x1000");
  EXPECT_NE(a->Ask("escape", "state ").find("fullscreen NO"), std::string::npos) << a->Printed();
  EXPECT_EQ(xvfb.waitForWindowGeometry(id, frame, kWaitMs), frame);
  EXPECT_TRUE(b->WaitForCount("Command:6613.", layoutsToB + 1)) << "no layout on leaving full screen\n" << Room();
  const std::string after = b->Ask("state", "state ");
  EXPECT_EQ(after.substr(0, 20), "state mode 3 split 4") << after;
  EXPECT_NE(after.find("fullscreen NO"), std::string::npos) << after;
  EXPECT_NE(after.find(moved + "@2"), std::string::npos) << after;

  // A full area is a layout: A's video area shown full takes B's window into full screen
  // over the whole display, and its end brings B's frame back.
  const std::string bId = b->WindowId();
  ASSERT_FALSE(bId.empty()) << b->Printed();
  const std::string bFrame = xvfb.windowGeometry(bId);
  ASSERT_NE(bFrame, "1600x1000");
  EXPECT_NE(a->Ask("full video", "state ").find("full {2}"), std::string::npos) << a->Printed();
  const std::string full = b->AskUntil("state", "state ", "fullscreen YES");
  EXPECT_NE(full.find("full {2} "), std::string::npos) << full;
  EXPECT_NE(full.find("fullscreen YES"), std::string::npos) << b->Printed();
  EXPECT_EQ(xvfb.waitForWindowGeometry(bId, "1600x1000", kWaitMs), "1600x1000");
  EXPECT_NE(a->Ask("full none", "state ").find("full {} "), std::string::npos) << a->Printed();
  const std::string framed = b->AskUntil("state", "state ", "fullscreen NO");
  EXPECT_EQ(framed.substr(0, 32), "state mode 3 split 4 full {} sty") << framed;
  EXPECT_NE(framed.find("fullscreen NO"), std::string::npos) << b->Printed();
  EXPECT_EQ(xvfb.waitForWindowGeometry(bId, bFrame, kWaitMs), bFrame);

  EXPECT_EQ(b->Leave(), 0) << b->Printed();
  EXPECT_EQ(a->Leave(), 0) << a->Printed();
}

TEST_F(MeetingUiLayouts, TheRoomsPollingCyclesTwoUsersThroughTheAttendeesPollingPane) {
  a->Send("share whiteboard");
  ASSERT_TRUE(a->Shows("layout right 1")) << a->Printed() << Room();
  EXPECT_EQ(a->Ask("mode split 4", "state ").substr(0, 20), "state mode 3 split 4") << a->Printed();
  ASSERT_EQ(b->AskUntil("state", "state ", "state mode 3 split 4 ").substr(0, 20), "state mode 3 split 4")
      << b->Printed();
  const std::string start = b->Ask("tiles", "tiles ");
  ASSERT_EQ(Pane(start, 3), "3:-") << start;

  // Each step of the poll puts its user into pane 3; the end empties the pane.
  const struct {
    const char* chat;
    const char* pane;
  } steps[] = {{"poll-first", "3:5001/0"}, {"poll-second", "3:5003/0"}, {"poll-end", "3:-"}};
  for (const auto& step : steps) {
    b->Send(std::string("chat all ") + step.chat);
    const std::string tiles = b->AskUntil("tiles", "tiles ", std::string(" ") + step.pane + (step.pane[2] == '-' ? " " : "/"));
    EXPECT_EQ(Pane(tiles, 3), step.pane) << step.chat << "\n" << b->Printed() << Room();
  }
  // The peers' ordinary tiles stay where they were.
  const std::string end = b->Ask("tiles", "tiles ");
  for (int position : {0, 1}) EXPECT_EQ(Pane(end, position), Pane(start, position)) << end;

  EXPECT_EQ(b->Leave(), 0) << b->Printed();
  EXPECT_EQ(a->Leave(), 0) << a->Printed();
}

}  // namespace
}  // namespace meetingui_layouts
