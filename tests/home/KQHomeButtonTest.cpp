// The home page's big button under injected mouse events: which picture it shows and
// whether its action runs; its texts after a language change; the grants of the home page.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSWindow.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "ui/app/cache/KQDataManager.h"
#include "ui/app/models/UserObjects.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/home/KQHomeButton.h"
#include "ui/home/KQHomeViewController.h"

namespace {

// Falls back to the key itself when the lookup yields nothing, so an expectation built with it
// then compares against the raw key.
std::string ButtonText(const std::string& key) {
  auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : key;
}

// Counts the actions the button sends.
class Target final : public NSResponder {
 public:
  bool performAction(const std::string& action, const Id&) override {
    // Any other action name is refused and left uncounted, so presses rises only when the button
    // sends exactly the name that MakeButton sets.
    if (action != "pressed") return false;
    ++presses;
    return true;
  }
  int presses = 0;
};

// Every event sits at the same point and has no window, because the table test hands it straight
// to the button's handlers. Only the type and the click count matter there.
std::shared_ptr<NSEvent> Mouse(NSEventType type, long clicks = 1) {
  return NSEvent::mouseEvent(type, {10, 10}, 0, clicks, nullptr);
}

// Gives each state its own picture name, so a test can tell from shownImageName() alone which
// state the button is in. The caller keeps its own reference to target to read the count
// afterwards.
std::shared_ptr<KQHomeButton> MakeButton(const std::shared_ptr<Target>& target) {
  auto button = KQHomeButton::initWithTitle("joinMeeting", "homeBtn_join");
  button->setImageNameWithPress("homeBtn_join_press", "homeBtn_join_hot");
  button->setImageNameWithDisable("homeBtn_join_disable");
  button->setTarget(target);
  button->setAction("pressed");
  return button;
}

// kUp2 is a mouse-up with a click count of 2, as the second release of a double click carries.
enum Step { kIn, kOut, kDown, kUp, kUp2 };

struct MouseCase {
  const char* what;
  bool disabled;
  std::vector<Step> steps;
  std::string image;  // shown afterwards
  int presses;
};

TEST(KQHomeButton, MouseEventsChangeItsPictureAndSendItsActionOnce) {
  const MouseCase cases[] = {
      {"a click over it", false, {kIn, kDown, kUp}, "homeBtn_join_hot", 1},
      {"pressed shows the pressed picture", false, {kIn, kDown}, "homeBtn_join_press", 0},
      {"an up after leaving still acts, with the normal picture", false, {kIn, kDown, kOut, kUp}, "homeBtn_join", 1},
      {"a double click acts once", false, {kIn, kDown, kUp, kDown, kUp2}, "homeBtn_join_hot", 1},
      {"disabled ignores down and up", true, {kIn, kDown, kUp}, "homeBtn_join_disable", 0},
  };
  // Each row gets a new target and button, so counts start at 0 and no hover or pressed state
  // leaks from one row to the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto target = std::make_shared<Target>();
    auto button = MakeButton(target);
    button->setDisable(c.disabled);
    for (Step step : c.steps) {
      switch (step) {
        case kIn: button->mouseEntered(*Mouse(NSEventType::kMouseEntered)); break;
        case kOut: button->mouseExited(*Mouse(NSEventType::kMouseExited)); break;
        case kDown: button->mouseDown(*Mouse(NSEventType::kLeftMouseDown)); break;
        case kUp: button->mouseUp(*Mouse(NSEventType::kLeftMouseUp)); break;
        case kUp2: button->mouseUp(*Mouse(NSEventType::kLeftMouseUp, 2)); break;
      }
    }
    // Checked once, after the last step. In the double-click row the first up (count 1) gives the
    // single press, and the second up (count 2) must add none, so presses stays 1.
    EXPECT_EQ(button->shownImageName(), c.image);
    EXPECT_EQ(target->presses, c.presses);
    // Only the disabled row can fail here, as c.disabled is false in the others: a down on a
    // disabled button must not leave it pressed.
    EXPECT_FALSE(button->isPress() && c.disabled);
  }
}

// In a window, the pointer passing over the button and off it again brings the mouse-over
// picture and takes it back, with no entry or exit sent by hand.
TEST(KQHomeButton, ThePointerCrossingItInAWindowShowsTheMouseOverPicture) {
  auto target = std::make_shared<Target>();
  auto window = NSWindow::make(NSMakeRect(0, 0, 300, 200));
  auto button = MakeButton(target);
  // Covers x from 100 to 196 and y from 40 to 170, so (140, 100) is inside, while (20, 20) and
  // (250, 100) are outside.
  button->setFrame(NSMakeRect(100, 40, 96, 130));
  window->contentView()->addSubview(button);
  const auto moveTo = [&](double x, double y) {
    window->sendEvent(*NSEvent::mouseEvent(NSEventType::kMouseMoved, {x, y}, 0, 0, window));
  };
  moveTo(20, 20);
  EXPECT_EQ(button->shownImageName(), "homeBtn_join");
  moveTo(140, 100);
  EXPECT_TRUE(button->isEntered());
  EXPECT_EQ(button->shownImageName(), "homeBtn_join_hot");
  moveTo(250, 100);
  EXPECT_FALSE(button->isEntered());
  EXPECT_EQ(button->shownImageName(), "homeBtn_join");
}

TEST(KQHomeButton, ALanguageChangeRetextsTheTitleAndADisabledToolTip) {
  auto target = std::make_shared<Target>();
  auto button = MakeButton(target);
  button->setDisable(true);
  button->setToolTipKey("NotAuthorizedStartMeeting");
  EXPECT_EQ(button->titleLab()->stringValue(), ButtonText("joinMeeting"));
  EXPECT_EQ(button->toolTip(), ButtonText("NotAuthorizedStartMeeting"));
  // The language must switch before the notification goes out, so that texts looked up in response
  // come from the new one. Running the loop until idle lets queued work finish before the texts
  // are read.
  KQCommonString::instance().onLanguage("zh-Hans");
  NSNotificationCenter::defaultCenter().postNotification(kAppLanguageChanged);
  NSRunLoop::runUntilIdle();
  // Literal texts are used here because ButtonText would follow the same lookup as the button and
  // could hide a switch that never happened.
  EXPECT_EQ(button->titleLab()->stringValue(), "加入会议");
  EXPECT_EQ(button->toolTip(), "您没有发起会议的权限。");
  // The string table is a shared instance, so going back to English also keeps later tests from
  // running in Chinese.
  KQCommonString::instance().onLanguage("en");
  NSNotificationCenter::defaultCenter().postNotification(kAppLanguageChanged);
  NSRunLoop::runUntilIdle();
  EXPECT_EQ(button->toolTip(), ButtonText("NotAuthorizedStartMeeting"));
  button->setToolTipKey("");
  EXPECT_EQ(button->toolTip(), "");
}

// With only "meeting_now" granted, that button is enabled without a tip, and scheduling
// stays disabled with its reason.
TEST(KQHomeButton, OnlyTheGrantedFunctionsButtonIsEnabled) {
  auto functions = std::make_shared<TagUserFunctionObj>();
  functions->userFunction->addObject(NSString::from(TagUserFunctionObj::kMeetingNow));
  // The grants go into the shared manager before the page is created and refreshed, so that the
  // refresh finds them.
  KQDataManager::shared().setMyUserFunctionObj(functions);
  auto home = BLViewController::create<KQHomeViewController>();
  home->refreshUserFunction();
  EXPECT_FALSE(home->meetingNowBtn()->isDisable());
  EXPECT_EQ(home->meetingNowBtn()->toolTip(), "");
  EXPECT_EQ(home->meetingNowBtn()->shownImageName(), "homeBtn_meeting");
  EXPECT_TRUE(home->appointmentBtn()->isDisable());
  EXPECT_EQ(home->appointmentBtn()->toolTip(), ButtonText("NotAuthorizedScheduleMeeting"));
  // Drops the shared grants so that later tests don't inherit them. The EXPECT checks above don't
  // end the test on failure, so this still runs after a mismatch.
  KQDataManager::clearData();
}

}  // namespace
