// The start-up room window: the join codes' reactions, the password sheet and its limit,
// the language choice, the hand-over to the meeting window, the error alert and the way
// back, closing during entry and after the hand-over, and the reconnect title.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSScreen.h"
#include "platform/appkit/NSTextView.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/startuproom/StartupRoomFakes.h"
#include "tests/support/FakeMeetingServices.h"
#include "tests/support/TempHome.h"
#include "tests/support/UiFakes.h"
#include "ui/app/login/LanguagePanel.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/AppWindows.h"
#include "ui/foundation/windows/TitleBarWindows.h"
#include "ui/meeting/KQWndStartupRoomCtrl.h"

namespace {

using startuproom::FakeStartupPeers;
using startuproom::Log;
using startuproom::PeerScript;
using startuproom::RecordingMeetingFrames;

// A key that has no text gives an empty string, so the result can be compared without a null
// check.
std::string Text(const char* key) {
  auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : std::string();
}

// The post comes from the background queue, outside the run loop: waited for on the
// real clock, with a bound.
bool WaitForPosts(const PeerScript& script) {
  // The counter queued rises when the poster is fetched and done rises after the model has been
  // stored, so equal counters mean that no report is pending. With nothing queued the function
  // returns true at once. The steady clock is used because the run loop's clock is virtual and
  // would not advance here.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (script.posts->done.load() < script.posts->queued.load()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

bool Contains(const Log& log, const std::string& entry) { return std::find(log.begin(), log.end(), entry) != log.end(); }

// The main menu's preferences window as the program installs it; counts its closings.
class RecordingPreferences final : public IPreferencesWindow {
 public:
  RecordingPreferences() { AppWindows::setPreferences(this); }
  ~RecordingPreferences() override { AppWindows::setPreferences(nullptr); }
  RecordingPreferences(const RecordingPreferences&) = delete;
  RecordingPreferences& operator=(const RecordingPreferences&) = delete;
  void onSystemSet() override {}
  void closeSystemSet() override { ++closed; }
  int closed = 0;
};

class StartupRoom : public ::testing::Test {
 protected:
  // The fake peers go in before the controller is fetched, so the controller finds them from its
  // first use. They keep a pointer to script, whose log must therefore be set first.
  void SetUp() override {
    script.log = &log;
    KQWndStartupRoomCtrl::setPeers(std::make_unique<FakeStartupPeers>(&script));
    ctrl = KQWndStartupRoomCtrl::instance();
    KQWndStartupRoomCtrl::install();
  }
  // Pending posts are awaited first, then the run loop is drained while the controller still
  // exists. The test's own reference is dropped before resetInstance, so that it does not keep the
  // controller alive. The peers go last but still before script, which they point to.
  void TearDown() override {
    EXPECT_TRUE(WaitForPosts(script)) << "a device report still queued";
    NSRunLoop::runUntilIdle();
    ctrl.reset();
    KQWndStartupRoomCtrl::resetInstance();
    KQWndStartupRoomCtrl::setPeers(nullptr);
  }
  // What a caller does: mode, show, start.
  void Open(bool reconnect = false) {
    auto* window = UiServices::startupRoomWindow();
    ASSERT_TRUE(window);
    window->setIsReconnectModel(reconnect);
    window->showKQWindow();
    window->startupMeetingRoom();
    ASSERT_TRUE(script.join);
    // Opening writes entries of its own, such as "startup". Clearing them lets a test compare the
    // whole log with what its codes caused.
    log.clear();
  }
  // This answers through the completion of the latest startupMeetingRoom call. A second Open
  // replaces that completion, so a test that needs the older one has to copy it beforehand.
  void Code(NSInteger code, const std::string& text = {}) { script.join(code, text); }
  std::shared_ptr<NSWindow> Window() { return ctrl->window(); }
  void PressAlertOk() {
    ASSERT_TRUE(ctrl->alert);
    ctrl->alert->buttons().at(0)->performClick();
  }

  // The log stands before the fakes that receive its address, so it is built before them and
  // destroyed after them. The controller reference comes last and is released first if TearDown
  // has not done so already.
  testsupport::TempHome home;
  Log log;
  PeerScript script;
  testsupport::FakeHomeWindow homeWindow{&log};
  testsupport::FakeFrontServices front;
  testsupport::FakeMeetingServices services;
  RecordingMeetingFrames frames{&log};
  RecordingPreferences preferences;
  std::shared_ptr<KQWndStartupRoomCtrl> ctrl;
};

TEST_F(StartupRoom, ShowingStartsTheLoadingAndSetsStepFour) {
  Open();
  EXPECT_TRUE(Window()->isVisible());
  EXPECT_TRUE(ctrl->isStartingUpRoom);
  EXPECT_TRUE(ctrl->load_Load->bAnimating());
  EXPECT_EQ(homeWindow.step, IHomeWindow::kStepStartupRoom);
  EXPECT_EQ(preferences.closed, 1) << "the preferences window closes";
}

double MidX(const NSRect& r) { return r.origin.x + r.size.width / 2; }

TEST_F(StartupRoom, AProgressTextThatFitsLeavesTheWidthAndStaysCentred) {
  Open();
  const double width = Window()->frame().size.width;
  Code(0, "Connecting");
  EXPECT_EQ(ctrl->lab_State->stringValue(), "Connecting");
  EXPECT_EQ(Window()->frame().size.width, width);
  EXPECT_EQ(MidX(ctrl->lab_State->frame()), width / 2) << "the text moved off the middle";
}

TEST_F(StartupRoom, ALongProgressTextWidensByTheLabelsGrowthCentresAndTheNextShowRestores) {
  Open();
  const double labelBefore = ctrl->lab_State->frame().size.width;
  const NSRect before = Window()->frame();
  const std::string text(80, 'w');
  Code(0, text);
  // Each width is truncated before the subtraction, because the window grows by the difference of
  // whole numbers. Widths of 200.6 and 720.4 would give 720 - 200 = 520, not 519.8.
  const double grown = std::trunc(ctrl->lab_State->frame().size.width) - std::trunc(labelBefore);
  // This checks the test's own premise: if 80 letters fitted inside the old width, the widening
  // below would prove nothing.
  ASSERT_GT(ctrl->lab_State->frame().origin.x + ctrl->lab_State->frame().size.width, before.size.width)
      << "the text must run past the window's edge";
  const NSRect after = Window()->frame();
  EXPECT_EQ(after.size.width, before.size.width + grown);
  EXPECT_EQ(after.size.height, before.size.height);
  EXPECT_EQ(after.origin, NSScreen::centredOrigin(after.size, after.origin)) << "centred";
  Code(0, "short");
  EXPECT_EQ(Window()->frame().size.width, after.size.width) << "never shrinks while up";
  EXPECT_EQ(MidX(ctrl->lab_State->frame()), after.size.width / 2);
  // After "short" the label is narrow again, so growth counted from the label alone would widen
  // the window a second time. The width must stay, because the window already has the room.
  Code(0, text);
  EXPECT_EQ(Window()->frame().size.width, after.size.width) << "the same text again needs no more room";
  // The window is ordered out first, so that the next show starts from a hidden window and goes
  // back to the default width.
  Window()->orderOut();
  ctrl->showKQWindow();
  EXPECT_EQ(Window()->frame().size.width, double(ctrl->defaultWindowWidth));
  EXPECT_EQ(MidX(ctrl->lab_State->frame()), double(ctrl->defaultWindowWidth) / 2);
}

TEST_F(StartupRoom, PasswordCodesShowTheSheetWithTheMessageHiddenOrShownAndOkPassesTheText) {
  struct Case {
    NSInteger code;
    bool messageHidden;
  };
  // Code 3 is the first request for a password and code 4 the answer to a wrong one, so the
  // message shows just for 4. The second pass opens again on a window that is still up, since OK
  // ends the sheet and leaves the window.
  for (const Case c : {Case{3, true}, Case{4, false}}) {
    SCOPED_TRACE(c.code);
    Open();
    Code(c.code);
    EXPECT_EQ(Window()->attachedSheet(), ctrl->wnd_NeedPsd);
    EXPECT_EQ(ctrl->lab_Msg->isHidden(), c.messageHidden);
    EXPECT_FALSE(ctrl->load_Load->bAnimating());
    ctrl->edit_RoomPsd->setStringValue("secret");
    ctrl->btn_Ok->performClick();
    EXPECT_EQ(Window()->attachedSheet(), nullptr);
    EXPECT_TRUE(ctrl->load_Load->bAnimating()) << "OK restarts the loading";
    // Calling back() on an empty vector is undefined, so the test stops here if OK passed nothing
    // on.
    ASSERT_FALSE(script.passwords.empty());
    EXPECT_EQ(script.passwords.back(), "secret");
    EXPECT_EQ(ctrl->edit_RoomPsd->stringValue(), "");
  }
}

TEST_F(StartupRoom, CancelOnThePasswordSheetClearsTheFieldAndGoesBack) {
  Open();
  Code(3);
  ctrl->edit_RoomPsd->setStringValue("half");
  ctrl->btn_Cancel->performClick();
  EXPECT_EQ(ctrl->edit_RoomPsd->stringValue(), "");
  EXPECT_FALSE(Window()->isVisible());
  EXPECT_EQ(log, (Log{"cancel", "home shown"}));
}

// Types into the password field as a user does: through its field editor.
void Type(KQWndStartupRoomCtrl& ctrl, const std::string& text) {
  // A text field has a field editor only while it is being edited, so it has to become first
  // responder before the editor is asked for.
  ASSERT_TRUE(ctrl.wnd_NeedPsd->makeFirstResponder(ctrl.edit_RoomPsd));
  auto editor = ctrl.edit_RoomPsd->currentEditor();
  ASSERT_TRUE(editor);
  editor->insertText(text);
}

TEST_F(StartupRoom, ThePasswordKeepsSixteenCharactersCutOnACharacterBoundaryAndSaysSo) {
  const std::string emoji = "\xF0\x9F\x98\x80";  // one character, two UTF-16 units
  struct Case {
    const char* name;
    std::string typed, kept;
    bool told;
  };
  // The limit counts UTF-16 units. Fifteen letters and an emoji make 17, and a cut at 16 would
  // split the emoji, so 15 letters remain; fourteen and an emoji make exactly 16 and stay whole.
  // The two Chinese characters count one unit each, though three bytes each in UTF-8, which leaves
  // room for 14 letters. The row that fits follows one that does not, so it also shows that the
  // notice is hidden again.
  const Case cases[] = {
      {"twenty letters", std::string(20, 'a'), std::string(16, 'a'), true},
      {"sixteen letters", std::string(16, 'b'), std::string(16, 'b'), false},
      {"an emoji across the limit", std::string(15, 'c') + emoji + "d", std::string(15, 'c'), true},
      {"an emoji just inside", std::string(14, 'e') + emoji + "ff", std::string(14, 'e') + emoji, true},
      {"Chinese", "\xE4\xBC\x9A\xE8\xAE\xAE" + std::string(15, 'g'), "\xE4\xBC\x9A\xE8\xAE\xAE" + std::string(14, 'g'),
       true},
  };
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Code(3);
    Type(*ctrl, c.typed);
    EXPECT_EQ(ctrl->edit_RoomPsd->stringValue(), c.kept);
    EXPECT_EQ(ctrl->lab_Msg->isHidden(), !c.told);
    if (c.told) {
      EXPECT_EQ(ctrl->lab_Msg->stringValue(), Text("startupMeetingRoomWnd_lab_PsdTooLong"));
    }
    ctrl->btn_Ok->performClick();
    EXPECT_EQ(script.passwords.back(), c.kept);
  }
  // The last row left the too-long notice in the label, so this prompt has to put its own text
  // back and not merely unhide the label.
  Code(4);
  EXPECT_EQ(ctrl->lab_Msg->stringValue(), Text("startupMeetingRoomWnd_lab_Msg")) << "the next prompt's own message";
}

// Deleting back to 16 characters puts the prompt's own message back at once.
TEST_F(StartupRoom, TheTooLongNoticeGoesWhenTheTextFitsAgain) {
  for (const NSInteger code : {NSInteger(3), NSInteger(4)}) {
    SCOPED_TRACE(code);
    Open();
    Code(code);
    // Seventeen letters are cut to 16 at once and raise the notice; the single deletion below then
    // leaves 15.
    Type(*ctrl, std::string(17, 'a'));
    ASSERT_EQ(ctrl->lab_Msg->stringValue(), Text("startupMeetingRoomWnd_lab_PsdTooLong"));
    ctrl->edit_RoomPsd->currentEditor()->deleteBackward();
    EXPECT_EQ(ctrl->edit_RoomPsd->stringValue(), std::string(15, 'a'));
    EXPECT_EQ(ctrl->lab_Msg->stringValue(), Text("startupMeetingRoomWnd_lab_Msg"));
    // The notice had made the label visible for both codes. Once it goes, the label returns to its
    // state for the prompt: hidden for 3, shown for 4.
    EXPECT_EQ(ctrl->lab_Msg->isHidden(), code == 3);
    ctrl->btn_Ok->performClick();
  }
}

// A view is drawn when neither it nor a view above it is hidden.
bool Drawn(std::shared_ptr<NSView> view) {
  // The walk goes up to the root because a button can be out of sight through a hidden parent
  // while its own flag is clear. A null view gives true, so a missing button on the sheet would
  // fail the check that it is not drawn.
  for (; view; view = view->superview())
    if (view->isHidden()) return false;
  return true;
}

TEST_F(StartupRoom, ThePasswordSheetShowsNoWindowButtons) {
  Open();
  Code(3);
  ASSERT_EQ(Window()->attachedSheet(), ctrl->wnd_NeedPsd);
  for (const NSWindowButton kind : {NSWindowButton::kClose, NSWindowButton::kMiniaturize, NSWindowButton::kZoom})
    EXPECT_FALSE(Drawn(ctrl->wnd_NeedPsd->standardWindowButton(kind))) << int(kind);
  EXPECT_TRUE(Drawn(Window()->standardWindowButton(NSWindowButton::kClose))) << "the window keeps its own";
}

TEST_F(StartupRoom, APasswordPromptDuringAnotherSheetFollowsItsEnd) {
  Open();
  auto other = NSPanel::make(NSMakeRect(0, 0, 200, 80), NSWindowStyleMaskTitled);
  ASSERT_TRUE(Window()->beginSheet(other));
  // A window holds one attached sheet at a time, so the prompt has to wait. The loading stops at
  // once all the same, and the prompt keeps its code, as the visible message shows later.
  Code(4);
  EXPECT_EQ(Window()->attachedSheet(), other);
  EXPECT_FALSE(ctrl->load_Load->bAnimating());
  Window()->endSheet(other);
  EXPECT_EQ(Window()->attachedSheet(), ctrl->wnd_NeedPsd) << "the waiting prompt was lost";
  EXPECT_FALSE(ctrl->lab_Msg->isHidden()) << "shown as the wrong-password prompt it was";
  ctrl->edit_RoomPsd->setStringValue("secret");
  ctrl->btn_Ok->performClick();
  EXPECT_EQ(script.passwords.back(), "secret");

  // A prompt of an entry that was left while it waited stays away.
  ASSERT_TRUE(Window()->beginSheet(other));
  Code(3);
  ctrl->quitStartup();
  EXPECT_EQ(Window()->attachedSheet(), nullptr);
  ctrl->showKQWindow();
  ctrl->startupMeetingRoom();
  // A second entry with a sheet that begins and ends shows that the waiting prompt was dropped
  // with the entry it belonged to, and not just put off until the next sheet's end.
  ASSERT_TRUE(Window()->beginSheet(other));
  Window()->endSheet(other);
  EXPECT_EQ(Window()->attachedSheet(), nullptr);
}

// A prompt still waiting when the window goes (closed, or released with its controller)
// does not come up on its own once the other sheet ends with it.
TEST_F(StartupRoom, APromptWaitingWhenTheWindowGoesStaysAway) {
  // The first row drops both references to the controller and then fetches and installs a new one,
  // because the next row and TearDown need a controller. The fake peers stay set throughout.
  const std::vector<std::pair<const char*, std::function<void()>>> goes = {
      {"released",
       [this] {
         ctrl.reset();
         KQWndStartupRoomCtrl::resetInstance();
         ctrl = KQWndStartupRoomCtrl::instance();
         KQWndStartupRoomCtrl::install();
       }},
      {"closed", [this] { Window()->close(); }},
  };
  for (const auto& [name, go] : goes) {
    SCOPED_TRACE(name);
    Open();
    auto other = NSPanel::make(NSMakeRect(0, 0, 200, 80), NSWindowStyleMaskTitled);
    ASSERT_TRUE(Window()->beginSheet(other));
    Code(3);
    // The sheet is copied before the window goes. After the first row ctrl is a new controller,
    // and its wnd_NeedPsd would be a different panel.
    const auto sheet = ctrl->wnd_NeedPsd;
    go();
    EXPECT_FALSE(sheet->isVisible()) << "the password sheet came up over a window that went";
    EXPECT_FALSE(other->isVisible());
  }
}

TEST_F(StartupRoom, TheHandOverRunsInOrderAndTheRoomIsReadOnlyAfterTheMeetingStarted) {
  script.companyId = 4321;
  Open();
  Code(5);
  // The room is read twice: once when code 5 arrives, for the language choice, and once for the
  // device report after the meeting has started. The fake answers the camera question with false
  // here, so a refused camera does not stop the hand-over. "report queued" is noted when the
  // poster is fetched, which comes before the second read.
  const Log expected{"room read",           "camera asked",     "step 3",
                     "instanceAndInitAction", "showKQWindow",     "startMeetingRoom",
                     "openCameraAndMicrophoneIfNeed", "report queued", "room read"};
  EXPECT_EQ(log, expected);
  EXPECT_FALSE(Window()->isVisible());
  EXPECT_FALSE(ctrl->isStartingUpRoom);
  EXPECT_FALSE(ctrl->load_Load->bAnimating());
  ASSERT_EQ(script.posts->queued.load(), 1);
  ASSERT_TRUE(WaitForPosts(script));
  // The post writes the model on another thread, so it is read under the same mutex. The company
  // id 4321 of the fake room arrives as the report's bpartnerId.
  std::lock_guard<std::mutex> guard(script.posts->mutex);
  EXPECT_EQ(script.posts->model.meetingObj.bpartnerId, 4321);
  EXPECT_EQ(script.posts->model.meetingObj.meetingStatus, "in");
}

TEST_F(StartupRoom, TheDeviceReportReadsTheRoomOnTheMainThreadAndOnlyPostsInTheBackground) {
  Open();
  Code(5);
  ASSERT_EQ(script.posts->queued.load(), 1);
  ASSERT_TRUE(WaitForPosts(script));
  const auto main = std::this_thread::get_id();
  // The fake notes the thread of each currentRoom call, so this covers the read for the language
  // choice as well as the one for the report.
  for (const auto& reader : script.roomReadThreads) EXPECT_EQ(reader, main);
  std::lock_guard<std::mutex> guard(script.posts->mutex);
  EXPECT_NE(script.posts->thread, main) << "the post runs off the main thread";
}

TEST_F(StartupRoom, LanguageChoiceOnCodeFive) {
  struct Case {
    const char* name;
    bool multiLanguage, interpreter;
    bool panel;
    const char* listen;  // the written listening language, or null
  };
  // The panel comes up just for a user who is no interpreter in a multi-language room. An
  // interpreter's listening language is written without asking: user 77 and "fr" are the fake's
  // answers, which give the entry "listen 77 fr".
  const Case cases[] = {
      {"no multi-language", false, false, false, nullptr},
      {"interpreter", true, true, false, "listen 77 fr"},
      {"other user", true, false, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    script.multiLanguage = c.multiLanguage;
    script.interpreter = c.interpreter;
    // The previous row's hand-over set this flag through instanceAndInitAction, so it is cleared
    // to start each row without a meeting window.
    frames.exists = false;
    Open();
    Code(5);
    auto sheet = std::dynamic_pointer_cast<LanguagePanel>(Window()->attachedSheet());
    EXPECT_EQ(bool(sheet), c.panel);
    EXPECT_EQ(Contains(log, "startMeetingRoom"), !c.panel) << "a panel holds the meeting back";
    if (c.listen) {
      EXPECT_TRUE(Contains(log, c.listen));
    }
    if (!sheet) continue;
    EXPECT_EQ(sheet->parent(), Window());
    // The sheet is ended without a choice in the panel, and the meeting is entered all the same:
    // the end of the sheet is the trigger.
    Window()->endSheet(sheet);
    EXPECT_TRUE(Contains(log, "startMeetingRoom")) << "the sheet's end enters the meeting";
  }
}

TEST_F(StartupRoom, RefusedEntriesShowTheAlertAndOkGoesBack) {
  struct Case {
    NSInteger code;
    bool unregistered, publicLogin, presence;  // presence: online support with network feature 2
    Log back;
  };
  // An unregistered login goes back to the login window instead of home. The last two rows share
  // code 6 and a login that is not public and differ just in presence: without it the account logs
  // in again after home is shown, with it no new login follows.
  const Case cases[] = {
      {1, false, true, false, {"cancel", "home shown"}},
      {2, true, true, false, {"cancel", "login window"}},
      {6, false, false, false, {"cancel", "home shown", "relogin"}},
      {6, false, false, true, {"cancel", "home shown"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    script.unregistered = c.unregistered;
    script.publicLogin = c.publicLogin;
    front.supportOnline = c.presence;
    front.featureType = c.presence ? 2 : 0;
    Open();
    Code(c.code, "refused");
    ASSERT_TRUE(ctrl->alert);
    EXPECT_EQ(ctrl->alert->informativeText(), "refused");
    EXPECT_EQ(ctrl->alert->messageText(), "");
    EXPECT_EQ(ctrl->alert->alertStyle(), NSAlertStyle::kWarning);
    EXPECT_EQ(ctrl->alert->buttons().at(0)->title(), Text("Common_String_Ok"));
    EXPECT_TRUE(log.empty()) << "nothing before OK";
    PressAlertOk();
    EXPECT_EQ(log, c.back);
    EXPECT_EQ(ctrl->alert, nullptr);
    EXPECT_FALSE(Window()->isVisible());
  }
}

TEST_F(StartupRoom, OkOnTheAlertTakesDownAMeetingWindowThatExists) {
  Open();
  // The flag is set by hand to stand for a meeting window left from earlier. It must be quit and
  // destroyed before the entry is cancelled and home is shown.
  frames.exists = true;
  Code(6, "failed");
  PressAlertOk();
  EXPECT_EQ(log, (Log{"quitMeetingRoom", "destroyMainFrame", "cancel", "home shown"}));
}

TEST_F(StartupRoom, ANewErrorOrAShowClosesTheOldAlert) {
  Open();
  Code(1, "first");
  auto first = ctrl->alert;
  // The second error replaces the alert while the first is still up. Closing the first must not
  // run what its OK would do, or the entry would be cancelled, which the empty search for "cancel"
  // below rules out.
  Code(2, "second");
  EXPECT_NE(ctrl->alert, first);
  EXPECT_FALSE(first->isSheetRunning());
  Window()->orderOut();
  ctrl->showKQWindow();
  EXPECT_EQ(ctrl->alert, nullptr);
  EXPECT_FALSE(Contains(log, "cancel")) << "a closed alert goes nowhere";
  EXPECT_FALSE(Contains(log, "home shown"));
}

// A code outside the known range must leave the entry as it is: the loading still runs, and
// neither the text's width nor a sheet or alert changes the window.
TEST_F(StartupRoom, CodesAboveSixDoNothing) {
  Open();
  const NSRect frame = Window()->frame();
  Code(7, "seven");
  Code(99, "more");
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(ctrl->alert, nullptr);
  EXPECT_EQ(Window()->attachedSheet(), nullptr);
  EXPECT_EQ(Window()->frame(), frame);
  EXPECT_TRUE(ctrl->load_Load->bAnimating());
}

TEST_F(StartupRoom, ClosingDuringEntryCancelsAndGoesBack) {
  Open();
  Window()->standardWindowButton(NSWindowButton::kClose)->performClick();
  EXPECT_FALSE(Window()->isVisible());
  EXPECT_EQ(log, (Log{"cancel", "home shown"}));
}

TEST_F(StartupRoom, AfterTheHandOverNothingIsCancelled) {
  Open();
  Code(5);
  ASSERT_TRUE(Contains(log, "startMeetingRoom"));
  EXPECT_FALSE(Contains(log, "cancel"));
  log.clear();
  // The window is brought up directly and not through showKQWindow, so no entry is under way and
  // its closing has nothing to cancel.
  Window()->makeKeyAndOrderFront();
  Window()->standardWindowButton(NSWindowButton::kClose)->performClick();
  EXPECT_TRUE(log.empty()) << "a close after the hand-over goes nowhere";
}

TEST_F(StartupRoom, ClosingWhileTheCameraAnswerIsAwaitedDropsTheHandOver) {
  script.holdCamera = true;
  Open();
  Code(5);
  ASSERT_EQ(script.cameraAnswers.size(), 1u);
  Window()->standardWindowButton(NSWindowButton::kClose)->performClick();
  // The answer is a granted camera, so the hand-over can be held back by nothing but the closed
  // entry. The exact log also shows that nothing followed "home shown".
  script.cameraAnswers[0](true);
  EXPECT_FALSE(Contains(log, "instanceAndInitAction"));
  EXPECT_EQ(log, (Log{"room read", "camera asked", "cancel", "home shown"}));
}

TEST_F(StartupRoom, ClosingThePasswordSheetOnlyEndsIt) {
  Open();
  Code(3);
  // The close goes through the action and not through a button. It ends the sheet alone; unlike
  // Cancel it neither cancels the entry nor shows home.
  ctrl->wnd_NeedPsd->performAction("performClose:", nullptr);
  EXPECT_EQ(Window()->attachedSheet(), nullptr);
  EXPECT_TRUE(Window()->isVisible());
  EXPECT_TRUE(log.empty());
}

// In contrast to the close button, this path leaves home hidden, so a caller that quits decides
// for itself what is shown next.
TEST_F(StartupRoom, QuitStartupCancelsWithoutGoingBack) {
  Open();
  ctrl->quitStartup();
  EXPECT_EQ(log, (Log{"cancel"}));
  EXPECT_FALSE(Window()->isVisible());
  EXPECT_FALSE(ctrl->load_Load->bAnimating());
}

TEST_F(StartupRoom, ReconnectModeHasItsOwnTitle) {
  auto titled = [&] { return std::static_pointer_cast<KQWndImageTitlebarBase>(Window())->titlebarView()->titleText(); };
  Open(true);
  EXPECT_EQ(titled(), Text("startupMeetingRoomWnd_Title_Reconnect"));
  ctrl->quitStartup();
  Open(false);
  EXPECT_EQ(titled(), Text("MainTitle"));
  // If both keys gave the same text, the two checks above could not tell the modes apart.
  EXPECT_NE(Text("MainTitle"), Text("startupMeetingRoomWnd_Title_Reconnect"));
}

TEST_F(StartupRoom, ThePasswordSheetDropsJustBelowTheTitleBar) {
  Open();
  Code(3);
  const NSRect w = Window()->frame(), s = ctrl->wnd_NeedPsd->frame();
  // The y axis points up, so maxY is the top edge: with the window's top at 500 the sheet's top
  // would be at 478.
  EXPECT_EQ(s.maxY(), w.maxY() - 22);
}

}  // namespace

namespace {

TEST_F(StartupRoom, ClosingWhileTheLanguageIsChosenGoesBackWithoutEnteringTheMeeting) {
  script.multiLanguage = true;
  Open();
  Code(5);
  ASSERT_TRUE(std::dynamic_pointer_cast<LanguagePanel>(Window()->attachedSheet()));
  log.clear();
  // Closing the window also ends the language sheet, and the end of that sheet normally enters the
  // meeting. The entry must therefore count as left before the sheet's end is handled.
  Window()->standardWindowButton(NSWindowButton::kClose)->performClick();
  EXPECT_EQ(Window()->attachedSheet(), nullptr);
  EXPECT_EQ(log, (Log{"cancel", "home shown"})) << "the ended language sheet must not enter the meeting";
  EXPECT_EQ(script.posts->queued.load(), 0);
}

// The front service may still report what was under way when the entry was left.
TEST_F(StartupRoom, CodesOfAnEntryThatWasLeftDoNothing) {
  struct Case {
    const char* name;
    std::function<void()> leave;
  };
  const Case cases[] = {
      {"closed by the user", [this] { Window()->standardWindowButton(NSWindowButton::kClose)->performClick(); }},
      {"quit", [this] { ctrl->quitStartup(); }},
      {"password cancelled",
       [this] {
         Code(3);
         ctrl->btn_Cancel->performClick();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open();
    // The copy keeps the completion of the entry that is about to be left, as the front service
    // would.
    auto late = script.join;
    c.leave();
    log.clear();
    const double width = Window()->frame().size.width;
    const std::string state = ctrl->lab_State->stringValue();
    // The late codes would show in different places: 0 in the text and the width, 4 as a sheet, 6
    // as an alert and 5 in the log. The state is recorded after leaving, so the checks below see
    // just what these calls do.
    late(0, std::string(80, 'w'));
    late(4, "");
    late(6, "late failure");
    late(5, "");
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(ctrl->lab_State->stringValue(), state);
    EXPECT_EQ(Window()->frame().size.width, width);
    EXPECT_EQ(Window()->attachedSheet(), nullptr);
    EXPECT_FALSE(ctrl->alert && ctrl->alert->isSheetRunning());
    EXPECT_FALSE(Window()->isVisible());
  }
}

TEST_F(StartupRoom, ALateCameraAnswerOfAnEarlierEntryDoesNotHandOverTheNextOne) {
  script.holdCamera = true;
  Open();
  Code(5);
  ASSERT_EQ(script.cameraAnswers.size(), 1u);
  // The answer is copied out because the second one is appended to the same vector, which may move
  // its elements.
  auto earlier = script.cameraAnswers[0];
  Open();  // entered again before the first answer came
  earlier(true);
  EXPECT_FALSE(Contains(log, "instanceAndInitAction")) << "the new entry is still under way";
  EXPECT_TRUE(ctrl->isStartingUpRoom);
  Code(5);
  ASSERT_EQ(script.cameraAnswers.size(), 2u);
  // The second entry's answer is given twice. The first call hands over, and the repeat must find
  // the entry finished, so the count stays at one.
  script.cameraAnswers[1](true);
  script.cameraAnswers[1](true);
  EXPECT_EQ(std::count(log.begin(), log.end(), "instanceAndInitAction"), 1) << "one hand-over per entry";
}

TEST_F(StartupRoom, ANewEntryTakesDownTheAlertOfTheLastOne) {
  Open();
  Code(6, "refused");
  auto old = ctrl->alert;
  ASSERT_TRUE(old && old->isSheetRunning());
  Open();  // the window is still up: only ordered to the front
  EXPECT_FALSE(old->isSheetRunning()) << "its OK would leave the new entry";
  // The old alert's button can still be clicked through the kept pointer, and even then it must
  // not leave the new entry.
  old->buttons().at(0)->performClick();
  EXPECT_FALSE(Contains(log, "cancel"));
  EXPECT_TRUE(Window()->isVisible());
  EXPECT_TRUE(ctrl->isStartingUpRoom);
}

}  // namespace

namespace {

// A password typed for one room must not wait in the field for the next prompt.
TEST_F(StartupRoom, APasswordLeftOnTheSheetIsNotKeptForTheNextPrompt) {
  struct Case {
    const char* name;
    std::function<void()> leave;
  };
  // The ways out differ in what remains: closing the sheet leaves the window and its entry up,
  // while the others take the window down. The sheet's close button is clicked in code although it
  // is not drawn, and the refusal arrives while the password sheet is still attached.
  const Case cases[] = {
      {"window closed", [this] { Window()->standardWindowButton(NSWindowButton::kClose)->performClick(); }},
      {"sheet closed", [this] { ctrl->wnd_NeedPsd->standardWindowButton(NSWindowButton::kClose)->performClick(); }},
      {"quit", [this] { ctrl->quitStartup(); }},
      {"refused while asked",
       [this] {
         Code(6, "refused");
         PressAlertOk();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open();
    Code(3);
    ctrl->edit_RoomPsd->setStringValue("first-room");
    c.leave();
    EXPECT_EQ(ctrl->edit_RoomPsd->stringValue(), "");
    // The field is checked again after a new prompt, since it must be empty both on leaving and
    // when the sheet next comes up.
    Open();
    Code(3);
    EXPECT_EQ(ctrl->edit_RoomPsd->stringValue(), "");
    ctrl->edit_RoomPsd->setStringValue("second");
    ctrl->btn_Ok->performClick();
    EXPECT_EQ(script.passwords.back(), "second");
  }
}

}  // namespace
