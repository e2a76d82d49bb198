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

#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/PopUpMenuDrawing.h"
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
  // 20 from the left and 20 down. A role's figure is drawn in its colour: a good part of
  // the icon's box, not all of it.
  const uint32_t icons[] = {0x3C98FE, 0xF96900, 0x16A085, 0xD0021B, 0x9B9B9B};
  for (int row = 0; row < 5; ++row) {
    int inColour = 0;
    for (int y = 66 + 40 * row + 8; y < 66 + 40 * row + 32; ++y)
      for (int x = 8; x < 32; ++x) inColour += png.at(x, y) == icons[row];
    EXPECT_GT(inColour, 50) << "row " << row;
    EXPECT_LT(inColour, 250) << "row " << row << ": a flat square, not a figure";
  }
  EXPECT_EQ(png.at(120, int(KQViewMeetingUserCtrl::kHeight) - 10), 0xEDEDF2u);
  EXPECT_EQ(png.at(120, 66 + 40 * 5 + 5), 0xEDEDF2u);
}

TEST_F(MemberPanelPicture, TheLivePanelMatchesItsPicture) {
  FiveRows();
  testsupport::PngPicture headless(Headless("headless.png"));
  ASSERT_TRUE(headless.ok());
  // Closed while its display is open.
  EXPECT_LE(gallerycapture::WorstOwnWindowDistance("1024x768x24", window, headless, dir.path(),
                                                   [&] {
                                                     window->close();
                                                     window.reset();
                                                   }),
            2)
      << "worst channel distance";
}

}  // namespace
}  // namespace member_tests

namespace member_tests {
namespace {

// Pictures of the open per-user menu over the panel and of the user-information window
// with a validation message, drawn headless.
class MemberMenuPicture : public MemberPanelTest {
 protected:
  void TearDown() override {
    if (window) window->close();
    window.reset();
    MemberPanelTest::TearDown();
  }
  testsupport::TempDir dir;
  std::shared_ptr<NSWindow> window;
};

TEST_F(MemberMenuPicture, TheOpenMenuIsDrawnOverThePanelAtThePointer) {
  std::set<std::string> rights = AllRights();
  rights.insert("KickUser");
  UseRoom({Person(1, "me"), Person(2, "other", {0})}, rights);
  window = NSWindow::make(NSMakeRect(0, 0, KQViewMeetingUserCtrl::kWidth, KQViewMeetingUserCtrl::kHeight));
  panel->view()->setFrame(window->contentView()->bounds());
  window->contentView()->addSubview(panel->view());
  window->makeKeyAndOrderFront();
  for (uint32_t id = 1; id <= 2; ++id) panel->OnUserEnter(User(id));
  NSRunLoop::advance(1000);
  // The pointer over the second row, 40 from the left.
  NSEvent::setMouseLocation({40, KQViewMeetingUserCtrl::kHeight - 66 - 60});
  const std::string path = dir.path() + "/menu.png";
  size_t rows = 0, visible = 0;
  NSRect area{};
  NSRunLoop::post([&] {
    const auto panels = PopUpMenuDrawing::panels(*window);
    if (!panels.empty()) {
      rows = panels[0].rows.size();
      area = panels[0].rect;
    }
    for (const auto& item : panel->menu_More->itemArray()) visible += !item->isHidden();
    window->displayIfNeeded();
    EXPECT_TRUE(Renderer::writePNG(*window, path));
    panel->menu_More->cancelTracking();
  });
  panel->openMoreMenu(2);
  ASSERT_GT(visible, 0u);
  EXPECT_EQ(rows, visible) << "one row per visible entry";
  // Its top left at the pointer (pixels from the window's top), moved left as far as
  // the narrow window needs to hold it.
  EXPECT_NEAR(area.origin.x, std::min(40.0, KQViewMeetingUserCtrl::kWidth - area.size.width), 1);
  EXPECT_NEAR(area.origin.y, 66 + 60, 1);
  testsupport::PngPicture png(path);
  ASSERT_TRUE(png.ok());
  // Inside the menu's panel the list's background no longer shows.
  EXPECT_NE(png.at(int(area.origin.x + area.size.width / 2), int(area.origin.y + 4)), 0xEDEDF2u);
  EXPECT_EQ(png.at(20, int(KQViewMeetingUserCtrl::kHeight) - 10), 0xEDEDF2u);
}

TEST_F(MemberMenuPicture, TheUserInformationWindowShowsItsWarningSheet) {
  UseRoom({Person(1, "me"), Person(2, "other")});
  panel->showWndForUserInfo(*User(1));
  panel->edit_Mobile->setStringValue("123-456");
  panel->btn_Save->performClick();
  auto shown = panel->wndCtrl_UserInfo->window();
  ASSERT_TRUE(shown->attachedSheet());
  const std::string plain = dir.path() + "/info.png", sheet = dir.path() + "/info-sheet.png";
  shown->displayIfNeeded();
  ASSERT_TRUE(Renderer::writePNG(*shown, plain));
  ASSERT_TRUE(Renderer::writePNGWithSheet(*shown, sheet));
  testsupport::PngPicture without(plain), with(sheet);
  ASSERT_TRUE(without.ok() && with.ok());
  ASSERT_EQ(with.width(), without.width());
  // The sheet changes the picture where it hangs, below the title bar.
  int changed = 0;
  for (int y = 0; y < with.height(); ++y)
    for (int x = 0; x < with.width(); ++x) changed += with.at(x, y) != without.at(x, y);
  EXPECT_GT(changed, 1000);
  for (const auto& view : shown->attachedSheet()->contentView()->subviews())
    if (auto ok = std::dynamic_pointer_cast<NSButton>(view)) ok->performClick();
  panel->onUserInfoCancel(nullptr);
}

// The open menu over the panel and the user-information window with its sheet, live on
// an Xvfb of the test's own, each within 2 per channel of its headless picture.
TEST_F(MemberMenuPicture, LiveTheOpenMenuAndTheSheetMatchTheirPictures) {
  std::set<std::string> rights = AllRights();
  rights.insert("KickUser");
  UseRoom({Person(1, "me"), Person(2, "other", {0})}, rights);
  window = NSWindow::make(NSMakeRect(0, 0, KQViewMeetingUserCtrl::kWidth, KQViewMeetingUserCtrl::kHeight));
  panel->view()->setFrame(window->contentView()->bounds());
  window->contentView()->addSubview(panel->view());
  for (uint32_t id = 1; id <= 2; ++id) panel->OnUserEnter(User(id));
  NSRunLoop::advance(1000);
  testsupport::XvfbServer xvfb("1024x768x24");
  ASSERT_FALSE(xvfb.display().empty());
  auto display = X11Display::open(xvfb.display());
  ASSERT_TRUE(display);
  // Live and headless of one window (with what shows over it) until they agree.
  auto matches = [&](NSWindow& shown, bool withSheet, const std::string& name) {
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", display->windowId(shown));
    const std::string headlessPath = dir.path() + "/" + name + "-headless.png";
    const std::string livePath = dir.path() + "/" + name + "-live.png";
    int worst = 256;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      display->pumpEvents();
      shown.displayIfNeeded();
      if (!(withSheet ? Renderer::writePNGWithSheet(shown, headlessPath) : Renderer::writePNG(shown, headlessPath)))
        return std::string("no headless picture");
      testsupport::PngPicture headless(headlessPath);
      if (gallerycapture::Capture(xvfb.display(), id, livePath, dir.path())) {
        testsupport::PngPicture live(livePath);
        if (live.ok() && headless.ok() && live.width() == headless.width() && live.height() == headless.height()) {
          worst = 0;
          for (int y = 0; y < live.height(); ++y)
            for (int x = 0; x < live.width(); ++x)
              worst = std::max(worst, testsupport::ChannelDistance(live.at(x, y), headless.at(x, y)));
          if (worst <= 2) return std::string();
        }
      }
      usleep(50 * 1000);
    }
    return "worst channel distance " + std::to_string(worst);
  };

  display->attach(window);
  window->makeKeyAndOrderFront();
  NSEvent::setMouseLocation({40, KQViewMeetingUserCtrl::kHeight - 66 - 60});
  std::string menuResult = "the menu did not open";
  NSRunLoop::post([&] {
    if (NSMenu::shownContextMenu() == panel->menu_More) menuResult = matches(*window, false, "menu");
    panel->menu_More->cancelTracking();
  });
  panel->openMoreMenu(2);
  EXPECT_EQ(menuResult, "");

  panel->showWndForUserInfo(*User(1));
  auto info = panel->wndCtrl_UserInfo->window();
  display->attach(info);
  panel->edit_Mobile->setStringValue("123-456");
  panel->btn_Save->performClick();
  ASSERT_TRUE(info->attachedSheet());
  display->attach(info->attachedSheet());
  EXPECT_EQ(matches(*info, true, "sheet"), "");
  for (const auto& view : info->attachedSheet()->contentView()->subviews())
    if (auto ok = std::dynamic_pointer_cast<NSButton>(view)) ok->performClick();
  panel->onUserInfoCancel(nullptr);
  // Every window this display shows goes, with its last redraws, while it is open.
  window->close();
  window.reset();
  info.reset();
  panel->destroy();
  panel.reset();
  platform::ProcessMainLoop().RunUntilIdle();
}

}  // namespace
}  // namespace member_tests
