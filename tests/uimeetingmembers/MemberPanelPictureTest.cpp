// The member panel's picture with five rows, drawn headless: the list's background and
// each row's role icon in its colour at its place; and the same panel live in a window
// on an Xvfb of the test's own, read back with xwd, within 2 per channel of the picture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/appkit/NSWindow.h"
#include "platform/appkit/Renderer.h"
#include "platform/appkit/X11Backend.h"
#include "platform/main_loop.h"
#include "tests/support/PngPicture.h"
#include "tests/support/TempDir.h"
#include "tests/support/XvfbServer.h"
#include "tests/uigallery/GalleryCapture.h"
#include "tests/uimeetingmembers/MemberPanelFixture.h"

namespace member_tests {
namespace {

class MemberPanelPicture : public MemberPanelTest {
 protected:
  // The local attendee, a presenter, a mobile device, the chair and a listener, in a
  // window of the panel's size.
  void FiveRows() {
    std::vector<ScriptedParticipant> people = {Person(1, "me"), Person(2, "presenter"), Person(3, "phone"),
                                               Person(4, "chair"), Person(5, "listener")};
    people[0].right = 2;
    people[1].dataState = 2;
    people[2].terminalType = 3;
    people[3].right = 3;
    UseRoom(people);
    window = NSWindow::make(NSMakeRect(0, 0, KQViewMeetingUserCtrl::kWidth, KQViewMeetingUserCtrl::kHeight));
    panel->view()->setFrame(window->contentView()->bounds());
    window->contentView()->addSubview(panel->view());
    for (uint32_t id = 1; id <= 5; ++id) panel->OnUserEnter(User(id));
    NSRunLoop::advance(1000);
  }
  std::string Headless(const std::string& name) {
    const std::string path = dir.path() + "/" + name;
    window->displayIfNeeded();
    EXPECT_TRUE(Renderer::writePNG(*window, path));
    return path;
  }
  void TearDown() override {
    if (window) window->close();
    window.reset();
    MemberPanelTest::TearDown();
  }

  testsupport::TempDir dir;
  std::shared_ptr<NSWindow> window;
};

TEST_F(MemberPanelPicture, FiveRowsShowTheirRoleIconsOverTheListBackground) {
  FiveRows();
  // Local, presenter second, then in id order.
  ASSERT_EQ(panel->tableData_AllUser(), (std::vector<uint64_t>{1, 2, 3, 4, 5}));
  testsupport::PngPicture png(Headless("members.png"));
  ASSERT_TRUE(png.ok());
  // Rows start below the two switches (36 and 30 high), 40 each; the icon's centre is
  // 20 from the left and 20 down.
  const uint32_t icons[] = {0x3C98FE, 0xF96900, 0x16A085, 0xD0021B, 0x9B9B9B};
  for (int row = 0; row < 5; ++row)
    EXPECT_EQ(png.at(20, 66 + 40 * row + 20), icons[row]) << "row " << row;
  EXPECT_EQ(png.at(120, int(KQViewMeetingUserCtrl::kHeight) - 10), 0xEDEDF2u);
  EXPECT_EQ(png.at(120, 66 + 40 * 5 + 5), 0xEDEDF2u);
}

TEST_F(MemberPanelPicture, TheLivePanelMatchesItsPicture) {
  FiveRows();
  testsupport::PngPicture headless(Headless("headless.png"));
  ASSERT_TRUE(headless.ok());
  testsupport::XvfbServer xvfb("1024x768x24");
  ASSERT_FALSE(xvfb.display().empty());
  auto display = X11Display::open(xvfb.display());
  ASSERT_TRUE(display);
  display->attach(window);
  window->makeKeyAndOrderFront();
  char id[32];
  std::snprintf(id, sizeof id, "0x%lx", display->windowId(*window));
  int worst = 256;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  bool matched = false;
  while (!matched && std::chrono::steady_clock::now() < deadline) {
    display->pumpEvents();
    platform::ProcessMainLoop().RunUntilIdle();
    const std::string live = dir.path() + "/live.png";
    window->displayIfNeeded();
    if (gallerycapture::Capture(xvfb.display(), id, live, dir.path())) {
      testsupport::PngPicture picture(live);
      if (picture.ok() && picture.width() == headless.width() && picture.height() == headless.height()) {
        worst = 0;
        for (int y = 0; y < picture.height(); ++y)
          for (int x = 0; x < picture.width(); ++x)
            worst = std::max(worst, testsupport::ChannelDistance(picture.at(x, y), headless.at(x, y)));
        matched = worst <= 2;
      }
    }
    if (!matched) usleep(50 * 1000);
  }
  EXPECT_TRUE(matched) << "worst channel distance " << worst;
  // Closed while its display is open.
  window->close();
  window.reset();
}

}  // namespace
}  // namespace member_tests
