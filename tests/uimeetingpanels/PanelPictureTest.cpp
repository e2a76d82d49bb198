// The chat panel with three lines and the status bar with its icons, drawn headless
// with Pango: name links in 41516C in the transcript, the bar's icons in their colours;
// and each live in a window on an Xvfb of the test's own, read back with xwd, within 2
// per channel of its headless picture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSScrollView.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/Renderer.h"
#include "platform/appkit/TextSystem.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/main_loop.h"
#include "tests/support/FakeMeetingServices.h"
#include "tests/support/PngPicture.h"
#include "tests/support/ScriptedMeetingRoom.h"
#include "tests/support/TempDir.h"
#include "tests/uigallery/GalleryCapture.h"
#include "ui/foundation/models/ChatFileRightsObjects.h"
#include "ui/meeting/panels/KQViewChatCtrl.h"
#include "ui/meeting/panels/KQViewStatusBarCtrl.h"

namespace panel_picture_tests {

testsupport::ScriptedParticipant Person(uint32_t id, const std::string& name) {
  testsupport::ScriptedParticipant person;
  person.id = id;
  person.name = name;
  return person;
}

// Pixels of the picture within `tolerance` per channel of the colour.
int CountNear(const testsupport::PngPicture& png, uint32_t rgb, int tolerance, int x0, int y0, int x1, int y1) {
  int count = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (testsupport::ChannelDistance(png.at(x, y), rgb) <= tolerance) ++count;
  return count;
}

class PanelPicture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { NSRunLoop::useVirtualClock(); }
  void SetUp() override { TextSystem::usePango(); }
  void TearDown() override {
    if (chat) chat->destroy();
    if (bar) bar->destroy();
    if (window) window->close();
    window.reset();
    NSRunLoop::runUntilIdle();
  }

  void ChatWithThreeLines() { ChatWithLines(KQViewChatCtrl::kHeight, {{4002, "good morning"}, {4003, "the slides are up"}, {4002, "thanks"}}); }
  // The panel at that height, its lines received from the others.
  // A height of 0 adds the lines to the panel made before.
  void ChatWithLines(double height, const std::vector<std::pair<int64_t, std::string>>& lines) {
    if (height > 0) {
      chat = KQViewChatCtrl::make();
      chat->now = [] { return 1798794303.0; };
      window = NSWindow::make(NSMakeRect(0, 0, KQViewChatCtrl::kWidth, height));
      chat->view()->setFrame(window->contentView()->bounds());
      window->contentView()->addSubview(chat->view());
      chat->languageChanged();
    }
    for (const auto& [from, text] : lines) {
      auto m = std::make_shared<ChatMsgInfoObj>();
      m->src_user_id = m->src_real_user->user_id = from;
      m->msg = NSMutableString::make(text);
      chat->OnChatMsg(m);
    }
    platform::ProcessMainLoop().RunUntilIdle();  // received lines reach the view at the turn's end
  }
  void BarWithIcons() {
    bar = KQViewStatusBarCtrl::make();
    bar->host.checkNetState = [] { return int64_t(4); };
    window = NSWindow::make(NSMakeRect(0, 0, KQViewStatusBarCtrl::kWidth, KQViewStatusBarCtrl::kHeight));
    bar->view()->setFrame(window->contentView()->bounds());
    window->contentView()->addSubview(bar->view());
    bar->languageChanged();
    bar->imgBtn_Micro->setButtonState(1);
    bar->imgBtn_Volume->setButtonState(2);
    bar->slider_Micro->setIntegerValue(60);
    bar->slider_Volume->setIntegerValue(0);
  }
  std::string Headless(const std::string& name) {
    const std::string path = dir.path() + "/" + name;
    window->displayIfNeeded();
    EXPECT_TRUE(Renderer::writePNG(*window, path));
    return path;
  }
  // The window live on an Xvfb of its own, within 2 per channel of the headless picture.
  void ExpectLiveMatches() {
    testsupport::PngPicture headless(Headless("headless.png"));
    ASSERT_TRUE(headless.ok());
    EXPECT_LE(gallerycapture::WorstOwnWindowDistance("1280x768x24", window, headless, dir.path()), 2)
        << "worst channel distance";
    window->close();
    window.reset();
  }

  testsupport::TempDir dir;
  testsupport::FakeMeetingServices services;
  testsupport::ScriptedMeetingRoom room{{Person(4001, "me"), Person(4002, "Ann"), Person(4003, "Bob")},
                                        {{"attendee", {"Chat", "OperatePublicChat", "OperatePrivateChat"}}}};
  std::shared_ptr<KQViewChatCtrl> chat;
  std::shared_ptr<KQViewStatusBarCtrl> bar;
  std::shared_ptr<NSWindow> window;
};

TEST_F(PanelPicture, TheChatShowsItsLinesWithTheNamesInTheLinkColour) {
  ChatWithThreeLines();
  testsupport::PngPicture png(Headless("chat.png"));
  ASSERT_TRUE(png.ok());
  // The transcript lies above the input (60) and the partner bar (30), below the title.
  const int top = int(KQViewChatCtrl::kTitleHeight), bottom = int(KQViewChatCtrl::kHeight) - 90;
  EXPECT_GT(CountNear(png, 0x41516C, 8, 0, top, int(KQViewChatCtrl::kWidth), bottom), 30);
  EXPECT_GT(CountNear(png, 0x000000, 40, 0, top, int(KQViewChatCtrl::kWidth), bottom), 30);
}

// The panel made at its own height and shown lower, as the meeting window's side column
// holds it: the transcript's text view was sized for the taller scroll view. Its first
// line shows at the top of what the scroll view shows; a transcript longer than the view
// shows its newest line (the only one with a name link, after plain system lines).
TEST_F(PanelPicture, AChatShownLowerThanItWasMadeShowsItsFirstAndItsNewestLine) {
  const double height = KQViewChatCtrl::kHeight - 44;
  struct Case {
    const char* what;
    size_t systemLines;
  } cases[] = {{"one line", 0}, {"more lines than the view holds", 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChatWithLines(height, {});
    for (size_t i = 0; i < c.systemLines; ++i) chat->OnSysMsg("system line " + std::to_string(i));
    ChatWithLines(0, {{4002, "the newest"}});
    testsupport::PngPicture png(Headless("lower.png"));
    ASSERT_TRUE(png.ok());
    // The transcript's rectangle, from the view's own layout, in the picture's rows.
    auto scroll = chat->scrollView_Msg.lock();
    ASSERT_TRUE(scroll);
    const NSRect shown = scroll->convertRectToView(scroll->bounds(), window->contentView().get());
    const int x0 = int(shown.origin.x), x1 = int(shown.maxX()) - int(NSScroller::kWidth);
    const int top = int(height - shown.maxY()), bottom = int(height - shown.origin.y);
    // The one line at the top; the newest of many at the bottom.
    const int y0 = c.systemLines == 0 ? top : bottom - 40, y1 = c.systemLines == 0 ? top + 40 : bottom;
    EXPECT_GT(CountNear(png, 0x41516C, 8, x0, y0, x1, y1), 20) << "rows " << y0 << " to " << y1;
    EXPECT_GT(CountNear(png, 0x000000, 40, x0, y0, x1, y1), 20) << "rows " << y0 << " to " << y1;
    chat->destroy();
    chat.reset();
    window->close();
    window.reset();
    NSRunLoop::runUntilIdle();
  }
}

TEST_F(PanelPicture, TheStatusBarShowsItsIcons) {
  BarWithIcons();
  testsupport::PngPicture png(Headless("bar.png"));
  ASSERT_TRUE(png.ok());
  const int h = int(KQViewStatusBarCtrl::kHeight);
  // The microphone on (grey-blue), the speaker muted (its red slash), the network at 4
  // (blue bars) at the right end.
  EXPECT_GT(CountNear(png, 0x5A6478, 8, 40, 0, 60, h), 10);
  EXPECT_GT(CountNear(png, 0xE0463C, 8, 154, 0, 174, h), 5);
  EXPECT_GT(CountNear(png, 0x2D71D7, 8, int(KQViewStatusBarCtrl::kWidth) - 30, 0, int(KQViewStatusBarCtrl::kWidth), h),
            10);
}

TEST_F(PanelPicture, TheLiveChatMatchesItsPicture) {
  ChatWithThreeLines();
  ExpectLiveMatches();
}

TEST_F(PanelPicture, TheLiveStatusBarMatchesItsPicture) {
  BarWithIcons();
  ExpectLiveMatches();
}

}  // namespace panel_picture_tests
