// The meeting window drawn: its headless picture (the toolbar's colour), the same window
// live on an Xvfb display of the test's own read back with xwd, and a click on a toolbar
// item from xdotool reaching the window's dispatcher with that item.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/appkit/Renderer.h"
#include "platform/appkit/X11Backend.h"
#include "platform/camera/Camera.h"
#include "platform/camera/VirtualCameras.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/main_loop.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeMeetingServices.h"
#include "tests/support/PngPicture.h"
#include "tests/support/ScriptedMeetingRoom.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempHome.h"
#include "tests/support/UiFakes.h"
#include "tests/support/XvfbServer.h"
#include "tests/uigallery/GalleryCapture.h"
#include "ui/app/login/KQWndLoginCtrl.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"
#include "ui/meeting/MainFrameClass.h"

namespace {

// The fixture brings up the meeting window against fake services and a scripted room, then drains
// the main loop so that the window is complete before a test looks at it. One test samples the
// headless picture; the other uses that picture as the reference for a capture of the live window,
// then clicks a toolbar item. The live window belongs to the test process, so its events are
// handled only while PumpUntil runs. View frames count y from the bottom and pictures and the
// screen count from the top, which is why heights are subtracted.
constexpr uint32_t kToolbarColour = 0x32374A;

class MeetingFrameLive : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { NSRunLoop::useVirtualClock(); }
  void SetUp() override {
    NSUserDefaults::resetStandardUserDefaults();
    // Set before the frame is built, so whatever asks for a camera gets the virtual ones.
    platform::camera::SetCameraBackend(&cameras);
    frames.install();
    frames.instanceAndInitAction();
    frames.showKQWindow();
    frames.startMeetingRoom();
    // Runs the work queued by the calls above before the window is fetched.
    platform::ProcessMainLoop().RunUntilIdle();
    ctrl = KQWndMainFrameCtrl::instance();
    window = ctrl->window();
  }
  void TearDown() override {
    // The fixture's own references go first, so they do not keep the controller and window alive
    // past destroyMainFrame.
    ctrl.reset();
    window.reset();
    KQWndMainFrameCtrl::destroyMainFrame();
    KQWndLoginCtrl::resetInstance();
    // Work queued by the teardown runs here, while the fakes it may use still exist.
    platform::ProcessMainLoop().RunUntilIdle();
    // cameras is a member of this fixture, so the global pointer to it must be cleared before the
    // fixture is destroyed.
    platform::camera::SetCameraBackend(nullptr);
    NSUserDefaults::resetStandardUserDefaults();
  }

  // The headless picture of the window, drawn as the PNG backend draws it.
  testsupport::PngPicture Headless(const std::string& name) {
    const std::string png = dir / name;
    // Brings pending drawing up to date before the picture is written. A failed write does not
    // stop the test here, so callers check ok() on the result.
    window->displayIfNeeded();
    EXPECT_TRUE(Renderer::writePNG(*window, png));
    return testsupport::PngPicture(png);
  }

  // Pumps the live display and the main loop until the check holds, bounded in time.
  template <class Check>
  bool PumpUntil(X11Display& display, Check check, int seconds = 20) {
    // The deadline uses the steady clock, not the run loop's virtual one, because the X server and
    // the helper tools work in real time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      display.pumpEvents();
      platform::ProcessMainLoop().RunUntilIdle();
      // Checked after a round of events and queued work, so the check sees their effect; the short
      // sleep below keeps the loop from spinning.
      if (check()) return true;
      usleep(20 * 1000);
    }
    return false;
  }

  testsupport::TempDir dir;
  testsupport::TempHome home;
  platform::camera::VirtualCameras cameras;
  testsupport::FakeMeetingServices services;
  std::vector<std::string> steps;
  // Takes the address of steps, which therefore has to be declared before it.
  testsupport::FakeHomeWindow homeWindow{&steps};
  MainFrameClass frames;
  testsupport::ScriptedMeetingRoom room{{{4001, "me", "attendee", 2, 0, 1, {}}}, {{"attendee", {"Audio", "Video"}}}};
  std::shared_ptr<KQWndMainFrameCtrl> ctrl;
  std::shared_ptr<NSWindow> window;
};

TEST_F(MeetingFrameLive, TheHeadlessPictureShowsTheToolbarInItsColour) {
  testsupport::PngPicture picture = Headless("meeting.png");
  ASSERT_TRUE(picture.ok());
  // A point of each flexible space, just above the bar's bottom edge (rows from the top).
  int checked = 0;
  for (const auto& item : ctrl->toolBar_Main->items()) {
    if (!item->bFliex()) continue;
    const NSRect f = item->frame();
    // The middle of the space is clear of the items beside it. The row at height - 3 is the third
    // from the bottom, with rows counted from 0.
    EXPECT_EQ(picture.at(int(f.origin.x + f.size.width / 2), picture.height() - 3), kToolbarColour);
    ++checked;
  }
  // Without this count the test would pass even if the loop found no flexible space at all.
  EXPECT_EQ(checked, 2);
}

TEST_F(MeetingFrameLive, TheLiveWindowMatchesItsPictureAndAClickReachesTheDispatcher) {
  // Taken before the window is attached to the display, so the reference comes from the headless
  // path alone.
  testsupport::PngPicture headless = Headless("headless.png");
  ASSERT_TRUE(headless.ok());
  testsupport::XvfbServer xvfb("1600x1000x24");
  ASSERT_FALSE(xvfb.display().empty());
  auto display = X11Display::open(xvfb.display());
  ASSERT_TRUE(display);
  display->attach(window);
  window->makeKeyAndOrderFront();
  char idText[32];
  std::snprintf(idText, sizeof idText, "0x%lx", display->windowId(*window));
  const std::string id = idText;

  // Larger than any difference between two 8-bit channels, so 256 in the failure message means
  // that no capture of the right size was ever compared.
  int worst = 256;
  ASSERT_TRUE(PumpUntil(*display, [&] {
    const std::string live = dir / "live.png";
    // A failed capture or a wrong size means try again, as the window may not be fully up yet.
    if (!gallerycapture::Capture(xvfb.display(), id, live, dir.path())) return false;
    testsupport::PngPicture picture(live);
    if (!picture.ok() || picture.width() != headless.width() || picture.height() != headless.height()) return false;
    worst = 0;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x)
        worst = std::max(worst, testsupport::ChannelDistance(picture.at(x, y), headless.at(x, y)));
    // A distance of 2 still passes and 3 does not, and a single pixel over the limit is enough to
    // try again.
    return worst <= 2;
  })) << "worst channel distance " << worst;

  auto layout = ctrl->toolbarItem_WndLayout.lock();
  ASSERT_TRUE(layout);
  const gallerycapture::Box box = gallerycapture::ScreenBox(xvfb.display(), id, dir / "xwininfo.log");
  const NSRect f = layout->frame();
  const int x = box.x + int(f.origin.x + f.size.width / 2);
  // Turns the item's middle from bottom-up to screen rows. With a box at y 0 and 800 high, an item
  // at y 10 and 40 high gives 800 - 30 = 770.
  const int y = box.y + box.h - int(f.origin.y + f.size.height / 2);
  testsupport::ChildProcess click({"env", "DISPLAY=" + xvfb.display(), "xdotool", "mousemove", "--sync",
                                   std::to_string(x), std::to_string(y), "click", "1"},
                                  dir / "xdotool.log");
  // The window must be pumped while the click is under way; waiting for xdotool first would leave
  // the event unread in this process.
  ASSERT_TRUE(PumpUntil(*display, [&] { return ctrl->lastToolBarItem.lock() == layout; }))
      << testsupport::ReadFile(dir / "xdotool.log");
  click.Wait(10000);
}

}  // namespace
