// meetingui's data area end to end in a confserver room (room mode) beside a corecli
// meeting peer: the chair takes the layout right through a whiteboard share and picks
// nine, then four tiles in the layout chooser through the toolbar's layout item, which
// the peer is told; the video strip's clock reads the data area's tab bar; the window's
// picture shows the empty data area in its left column; tabs close through the question
// and the release of their right.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/MeetingRoomClients.h"
#include "tests/support/PngPicture.h"
#include "tests/support/TempDir.h"

namespace meetingui_data_area {
namespace {

constexpr int kWaitMs = 20000;
constexpr size_t kPeer = 1;  // corecli client 5002

std::string Permissions(std::initializer_list<const char*> names) {
  std::string xml = "<Permissions>";
  for (const char* name : names) xml += std::string("<") + name + " val=\"1\"/>";
  return xml + "</Permissions>";
}

// 5001 the chair, who may create whiteboards and share; everybody sees others' shares.
std::string RoomLogin() {
  const std::string room = "<Result val=\"0\"/><RoomInfo><Name val=\"Blue\"/></RoomInfo>";
  const auto seen = {"Audio", "Video", "ViewOthersVideo", "Mediashare", "Appshare", "Whiteboard", "ViewParticipant"};
  std::string attendee = Permissions(seen);
  return "6501 compressed,if=UserID:5001 <cmd id=\"6601\" ver=\"3.0\">" + room +
         "<UserInfo><Right val=\"3\"/><Role val=\"chair\"/><DisplayName val=\"chair\"/></UserInfo></cmd>\n"
         "6501 compressed,unless=UserID:5001 <cmd id=\"6601\" ver=\"3.0\">" + room +
         "<UserInfo><Right val=\"1\"/><Role val=\"attendee\"/></UserInfo></cmd>\n"
         "6501 stored <cmd id=\"6631\"><Role><RoleCode val=\"chair\"/>" +
         Permissions({"Audio", "Video", "ViewOthersVideo", "Mediashare", "Appshare", "Whiteboard", "CreateWhiteboard",
                      "CreateAppshare", "CloseOthersAppshare", "ViewParticipant"}) +
         "</Role><Role><RoleCode val=\"attendee\"/>" + attendee + "</Role><RoleEnd/></cmd>\n";
}

class MeetingUiDataArea : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(servers.Listening());
    testsupport::WriteFile(dir / "config.xml",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><ProductID>meetingui</ProductID>"
                           "<FrontSrvAppID>20</FrontSrvAppID><RoomAppID>11</RoomAppID></root>\n");
    m_tool = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{"/usr/bin/env", "CORVALINK_HOME=" + dir.path(), "HOME=" + dir.path(),
                                 "XDG_CONFIG_HOME=" + (dir / "xdg"), "LANGUAGE=en", "LANG=C.UTF-8", MEETINGUI_PATH,
                                 "--config", dir / "config.xml", "--data", dir / "data", "--link",
                                 "TCP:127.0.0.1:" + std::to_string(servers.frontPorts[0]) + ";", "--room", "801", "--user",
                                 "chair", "--png-dir", dir.path()},
        testsupport::ChildOptions{dir / "tool.out", false, true});
    ASSERT_TRUE(m_tool->Started());
    ASSERT_TRUE(Shows("meeting shown")) << Printed() << Room();
  }
  void TearDown() override {
    if (!m_tool) return;
    Send("leave");
    if (m_tool->Wait(kWaitMs) == -1) m_tool->Signal(SIGKILL);
  }
  std::string Printed() const { return testsupport::ReadFile(dir / "tool.out"); }
  std::string Room() const { return testsupport::ReadFile(dir / "room.out"); }
  bool Shows(const std::string& text) const { return testsupport::WaitForFileText(dir / "tool.out", text, kWaitMs); }
  size_t Count(const std::string& text) const {
    const std::string printed = Printed();
    size_t count = 0;
    for (size_t at = printed.find(text); at != std::string::npos; at = printed.find(text, at + 1)) ++count;
    return count;
  }
  void Send(const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(write(m_tool->in(), text.data(), text.size()), ssize_t(text.size()));
  }

  testsupport::TempDir dir;
  testsupport::RoomWithTwoFronts servers{dir, "", 2, {}, RoomLogin()};
  testsupport::MeetingClients peers{dir, servers, {CORECLI_PATH, "join"}};
  std::unique_ptr<testsupport::ChildProcess> m_tool;
};

TEST_F(MeetingUiDataArea, TheChairsChosenLayoutReachesThePeerAndTheClockRuns) {
  ASSERT_TRUE(peers.Join(kPeer)) << peers.Printed(kPeer) << Room();
  Send("share whiteboard");
  ASSERT_TRUE(Shows("layout right 1")) << Printed() << Room();
  // The shared board's tab may already be broadcast, in the data layout; no split yet.
  const size_t toldBefore = peers.Printed(kPeer).find("layout screen 0 mode 3 ");
  EXPECT_EQ(toldBefore, std::string::npos) << "the peer was told no split layout before";
  // Nine first: four is also the split a fresh state holds, so only a change shows it is sent.
  Send("layoutset 9");
  ASSERT_TRUE(Shows("layoutset split 9")) << Printed();
  ASSERT_TRUE(testsupport::WaitForFileText(peers.Out(kPeer), "layout screen 0 mode 3 split 9", kWaitMs))
      << peers.Printed(kPeer);
  Send("layoutset 4");
  ASSERT_TRUE(Shows("layoutset split 4")) << Printed();
  // Four tiles are a split layout (mode 3) whose split area holds four.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  auto toldFour = [this] {
    const std::string told = peers.Printed(kPeer);
    return told.find("layout screen 0 mode 3 split 4", told.find("layout screen 0 mode 3 split 9")) != std::string::npos;
  };
  while (!toldFour() && std::chrono::steady_clock::now() < deadline) usleep(20 * 1000);
  EXPECT_TRUE(toldFour()) << peers.Printed(kPeer);
  sleep(3);
  Send("clock");
  ASSERT_TRUE(Shows("clock ")) << Printed();
  const std::string printed = Printed();
  const std::string clock = printed.substr(printed.find("clock ") + 6, 5);
  EXPECT_GE(clock, "00:03") << "the data area's tab bar runs the clock";
}

// Before any share the window's left column shows the data area's empty view.
TEST_F(MeetingUiDataArea, TheEmptyDataAreaFillsTheWindowsLeftColumn) {
  Send("png empty");
  ASSERT_TRUE(Shows("png " + (dir / "empty.png"))) << Printed();
  testsupport::PngPicture png(dir / "empty.png");
  ASSERT_TRUE(png.ok());
  constexpr uint32_t kEmptyView = 0xE3E7F1;
  int left = png.width(), right = -1, top = png.height(), bottom = -1;
  for (int y = 0; y < png.height(); ++y)
    for (int x = 0; x < png.width(); ++x)
      if (png.at(x, y) == kEmptyView) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  ASSERT_GE(right, 0) << "no empty view in " << (dir / "empty.png");
  EXPECT_LT(left, png.width() / 4) << "the view starts in the left column";
  EXPECT_LT(right, png.width() * 3 / 4) << "and leaves room for the right-hand column";
  EXPECT_GT(right - left, png.width() / 3);
  EXPECT_GT(bottom - top, png.height() / 3);
}

TEST_F(MeetingUiDataArea, AnotherUsersTabClosesAfterTheQuestionAndItsRelease) {
  Send("tabs 1 1:2:5002:5002 2:5:90:5001");
  ASSERT_TRUE(Shows("tab added 2 5 90 5001")) << Printed();
  Send("close 1");
  ASSERT_TRUE(Shows("sheet shown ")) << Printed();
  Send("sheet 1000");
  Send("close 2");
  ASSERT_TRUE(Shows("tab removed 2")) << Printed();
  EXPECT_EQ(Printed().find("tab removed 1"), std::string::npos) << "Cancel closed nothing";
  Send("close 1");
  // The question comes up from the main queue: answered once it shows again.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  while (Count("sheet shown ") < 2 && std::chrono::steady_clock::now() < deadline) usleep(20 * 1000);
  ASSERT_EQ(Count("sheet shown "), 2u) << Printed();
  Send("sheet 1001");
  // The room refuses the release of a right 5002 never held: the tab stays.
  ASSERT_TRUE(testsupport::WaitForFileText(dir / "tool.out", "OnQueryOperateRights: result=1, Operate=0, rights=4", kWaitMs))
      << Printed();
  Send("clock");
  ASSERT_TRUE(Shows("clock ")) << Printed();
  EXPECT_EQ(Printed().find("tab removed 1"), std::string::npos) << "a refused release keeps the tab";
}

// The switcher of a tab's toolbar: a thumbnail per tab, a choice shows its tab, and a
// thumbnail's close runs the close chain, whose release reaches the room.
TEST_F(MeetingUiDataArea, TheSwitchersChoiceShowsATabAndItsCloseReleasesTheRight) {
  Send("tabs 1 1:1:71:5001 2:4:5001:5001 3:5:90:5001 4:2:5002:5002");
  ASSERT_TRUE(Shows("tab added 4 2 5002 5002")) << Printed();
  Send("switcher 1");
  ASSERT_TRUE(Shows("switcher shown=1 4")) << Printed();
  EXPECT_TRUE(Shows("thumb 1 share_thumbnail_whiteboard close=1 selected=1 1")) << Printed();
  EXPECT_TRUE(Shows("thumb 2 share_thumbnail_video close=1 selected=0 2")) << Printed();
  EXPECT_TRUE(Shows("thumb 3 share_thumbnail_vote close=1 selected=0 3")) << Printed();
  EXPECT_TRUE(Shows("thumb 4 share_thumbnail_screen close=1 selected=0 4")) << "the chair may close others' desktops";
  Send("switchpick 3");
  ASSERT_TRUE(Shows("switcher shown=0")) << Printed();
  ASSERT_TRUE(Shows("tab selected 3")) << Printed();
  Send("switcher 3");
  ASSERT_TRUE(Shows("thumb 3 share_thumbnail_vote close=1 selected=1 3")) << Printed();
  Send("switchclose 2");
  // One's own media share: released at once, as the close button of its tab does.
  ASSERT_TRUE(testsupport::WaitForFileText(dir / "tool.out", "Operate=0, rights=5", kWaitMs)) << Printed();
  EXPECT_EQ(Count("switcher shown=0"), 2u) << Printed();
}

}  // namespace
}  // namespace meetingui_data_area
