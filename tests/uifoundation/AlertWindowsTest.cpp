// The two message windows run application-modally: which block each way of leaving
// calls and when (before or after the window closes), the modal session's end, and
// the texts after a language switch while a window is up.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSApplication.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/support/UiFakes.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/windows/AlertWindowControllers.h"
#include "ui/foundation/windows/TitleBarWindows.h"
#include "ui/foundation/windows/WindowAdditions.h"

namespace {

// Ways to leave the question window. The table below expects the title-bar button to count as
// Cancel, with the cancel block called and the OK block left alone.
enum class Leave { kOk, kCancel, kTitleBarClose };

// The modal call blocks until the window is left, so the presses are posted to the run loop first
// and run inside the session. Each block appends its name and the window's state, and "returned"
// is appended once the call comes back, so the order in events shows what ran when.
TEST(AlertWindowsTest, EachWayOutOfTheQuestionCallsOnlyItsBlockThenEndsTheSession) {
  struct Case {
    const char* name;
    Leave leave;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {"OK", Leave::kOk, {"ok (window up)", "returned"}},
      {"Cancel", Leave::kCancel, {"cancel (window up)", "returned"}},
      {"title-bar close", Leave::kTitleBarClose, {"cancel (window up)", "returned"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> events;
    // Kept outside the posted block so the window can still be checked once running() has gone
    // back to null.
    std::shared_ptr<NSWindow> shown;
    bool sessionRan = false;
    NSRunLoop::post([&] {
      auto controller = KQAlertWindowController::running();
      // A failed ASSERT here leaves only the lambda, not the test. shown then stays null, which
      // the ASSERT_TRUE(shown) after the modal call reports.
      ASSERT_TRUE(controller);
      shown = controller->window();
      sessionRan = NSApplication::shared()->runsModalSession(*shown);
      EXPECT_EQ(controller->messageLab()->stringValue(), "Something failed");
      EXPECT_EQ(controller->okBtn()->titleLab()->stringValue(), "Retry");
      EXPECT_EQ(controller->cancelBtn()->titleLab()->stringValue(), "Back");
      if (c.leave == Leave::kOk) controller->okBtn()->performClick();
      if (c.leave == Leave::kCancel) controller->cancelBtn()->performClick();
      if (c.leave == Leave::kTitleBarClose) closeButton(*shown)->performClick();
    });
    // Evaluated when a block fires, not here, so it reports whether the window was still up at
    // that moment.
    auto state = [&] { return std::string(shown && shown->isVisible() ? " (window up)" : " (window closed)"); };
    // The cancel title and block come before the OK ones: "Back" ends up on cancelBtn and "Retry"
    // on okBtn.
    KQAlertWindowController::modalAlertWindowWithMessage(
        "Something failed", "Back", "Retry", [&] { events.push_back("cancel" + state()); },
        [&] { events.push_back("ok" + state()); });
    events.push_back("returned");
    EXPECT_TRUE(sessionRan);
    EXPECT_EQ(events, c.events);
    ASSERT_TRUE(shown);
    EXPECT_FALSE(shown->isVisible());
    EXPECT_FALSE(NSApplication::shared()->runsModalSession(*shown));
    EXPECT_EQ(KQAlertWindowController::running(), nullptr);
  }
}

TEST(AlertWindowsTest, InfoWindowCallsItsBlockOnceAfterTheWindowHasClosed) {
  auto info = InfoAlertWindowController::make();
  info->messageLab()->setText(NSString::from("The meeting has ended"));
  for (int run = 0; run < 2; ++run) {  // made once, reused
    SCOPED_TRACE(run);
    std::vector<bool> visibleAtCall;
    // Set again on each pass because it captures that pass's local vector; the block from the
    // first pass would refer to a destroyed one.
    info->actionCallBack = [&] { visibleAtCall.push_back(info->window()->isVisible()); };
    NSRunLoop::post([&] {
      EXPECT_TRUE(NSApplication::shared()->runsModalSession(*info->window()));
      info->okBtn()->performClick();
    });
    info->runModal();
    // One element equal to false checks two things: the block ran exactly once, and the window was
    // already down by then.
    EXPECT_EQ(visibleAtCall, std::vector<bool>{false});
    EXPECT_FALSE(NSApplication::shared()->runsModalSession(*info->window()));
  }
}

TEST(AlertWindowsTest, ALanguageSwitchWhileOpenReTextsMessageButtonsAndTitle) {
  testsupport::LanguageFlowDriver driver;
  driver.registerShellObserver();
  // Id 1 gives the English texts expected below and id 2 the Chinese ones.
  driver.store.storedLanguageId = 1;
  driver.initLanguage();
  std::vector<std::string> seen;
  NSRunLoop::post([&] {
    auto controller = KQAlertWindowController::running();
    ASSERT_TRUE(controller);
    // Reads the live labels on each call, so both entries in seen come from the same open window.
    auto texts = [&] {
      return controller->messageLab()->stringValue() + "|" + controller->okBtn()->titleLab()->stringValue() + "|" +
             controller->cancelBtn()->titleLab()->stringValue() + "|" + controller->window()->title();
    };
    seen.push_back(texts());
    EXPECT_TRUE(driver.pickLanguage(2));
    seen.push_back(texts());
    // Back to id 1 so that the second half, which expects "OK" first, starts in English.
    driver.pickLanguage(1);
    controller->okBtn()->performClick();
  });
  // Keys are passed here instead of finished texts, which lets the open window look them up again
  // after a switch. Both blocks are null, and OK must still end the session.
  KQAlertWindowController::modalAlertWindowWithMessage("NetworkDisconnect", "Common_String_Cancel",
                                                       "Common_String_Ok", nullptr, nullptr);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], "The network is not available. Check the connection and try again.|OK|Cancel|Corvalink Meeting");
  EXPECT_EQ(seen[1], "网络不可用，请检查网络连接后重试。|确定|取消|Corvalink 会议");

  auto info = InfoAlertWindowController::make();
  info->messageLab()->setText(NSString::from("NetworkDisconnect"));
  // window() is used through its base type; the title bar's text is reached only through this
  // cast.
  auto titled = std::dynamic_pointer_cast<KQWndColorTitlebarBase>(info->window());
  ASSERT_TRUE(titled);
  std::vector<std::string> infoTexts;
  NSRunLoop::post([&] {
    infoTexts.push_back(info->okBtn()->titleLab()->stringValue());
    driver.pickLanguage(2);
    infoTexts.push_back(info->messageLab()->stringValue());
    infoTexts.push_back(info->okBtn()->titleLab()->stringValue());
    infoTexts.push_back(titled->titlebarView()->titleText());
    driver.pickLanguage(1);
    info->okBtn()->performClick();
  });
  info->runModal();
  EXPECT_EQ(infoTexts, (std::vector<std::string>{"OK", "网络不可用，请检查网络连接后重试。", "确定", "Corvalink 会议"}));
}

}  // namespace
