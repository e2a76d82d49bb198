// The two join panes, headless: the room field without dashes, the room check of the
// home pane, what enables Join in each, the keyboard order, the join options and the
// login pane's history following the selected server.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSAlert.h"
#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSPasteboard.h"
#include "platform/appkit/NSWindow.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "tests/support/FakeAppWindows.h"
#include "tests/support/TempHome.h"
#include "tests/support/UiFakes.h"
#include "ui/app/cache/KQDataManager.h"
#include "ui/app/front/LoginRecords.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/app/join/JoinPaneForm.h"
#include "ui/app/join/KQJoinDropdownService.h"
#include "ui/app/join/KQJoinMeetingViewController.h"
#include "ui/app/join/KQLoginJoinMeetingViewController.h"
#include "ui/app/login/KQWndLoginCtrl.h"
#include "ui/app/login/LoginInputRules.h"
#include "ui/bridges/objects/ConfigObjects.h"
#include "ui/foundation/support/KQNotificationNames.h"

namespace {

std::shared_ptr<TagJoinMeetingRecordObj> RoomEntry(const std::string& value) {
  auto record = TagJoinMeetingRecordObj::make();
  record->joinValue = NSMutableString::make(value);
  return record;
}

// Types into a text field of the pane as the keyboard does: the field is focused in its
// window, and each character goes through the field editor.
void Type(NSWindow& window, KQXTextField& field, const std::string& text) {
  window.makeFirstResponder(InputOf(field));
  for (char c : text) {
    const std::string key(1, c);
    window.sendEvent(*NSEvent::keyEvent(NSEventType::kKeyDown, 0, key, key, std::static_pointer_cast<NSWindow>(window.shared_from_this())));
  }
}

void Paste(NSWindow& window, KQXTextField& field, const std::string& text) {
  window.makeFirstResponder(InputOf(field));
  NSPasteboard::generalPasteboard().setString(text);
  window.firstResponder()->performAction("paste:", nullptr);
}

std::string PictureOf(const KQXImageButton& button) {
  auto image = button.backgroundImageView()->image();
  return image ? image->name() : "(none)";
}

void PressTab(NSWindow& window) {
  window.sendEvent(*NSEvent::keyEvent(NSEventType::kKeyDown, 0, "\t", "\t", std::static_pointer_cast<NSWindow>(window.shared_from_this())));
}

// The view that has the keyboard: a field editor stands for the field it edits.
std::shared_ptr<NSView> Focused(NSWindow& window, const std::vector<std::shared_ptr<KQXTextField>>& fields) {
  auto responder = window.firstResponder();
  for (const auto& field : fields) {
    auto input = InputOf(*field);
    if (responder == input) return input;
    for (std::shared_ptr<NSView> v = std::dynamic_pointer_cast<NSView>(responder); v; v = v->superview())
      if (v == input) return input;
  }
  return nullptr;
}

class JoinPanes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { NSRunLoop::useVirtualClock(); }
  void SetUp() override {
    NSUserDefaults::resetStandardUserDefaults();
    KQDataManager::shared().setIsLogin(false);
    MeetingFrontService::instance()->loginInfo->setAddress(NSString::from("meet.example.org"));
    home.window = NSWindow::make(NSMakeRect(0, 0, 420, 420), NSWindowStyleMaskTitled);
    home.window->makeKeyAndOrderFront();
  }
  void TearDown() override {
    if (auto sheet = home.window->attachedSheet()) home.window->endSheet(sheet);
    home.window->close();
    KQWndLoginCtrl::resetInstance();
    MeetingFrontService::setJoinHistoryRemover(nullptr);
    NSUserDefaults::resetStandardUserDefaults();
  }

  std::shared_ptr<KQJoinMeetingViewController> HomePane() {
    auto pane = KQJoinMeetingViewController::make();
    pane->view()->setFrame(NSMakeRect(0, 0, 420, 420));
    home.window->setContentView(pane->view());
    pane->viewWillAppear();
    return pane;
  }
  std::shared_ptr<KQLoginJoinMeetingViewController> LoginPane() {
    auto pane = KQLoginJoinMeetingViewController::make();
    loginWindow = KQWndLoginCtrl::instance()->window();
    KQWndLoginCtrl::instance()->rightPane()->addSubview(pane->view());
    loginWindow->makeKeyAndOrderFront();
    pane->viewWillAppear();
    return pane;
  }

  testsupport::TempHome tempHome;
  std::vector<std::string> calls;
  testsupport::FakeAppWindows windows{&calls};
  testsupport::FakeHomeWindow home{&calls};
  std::shared_ptr<NSWindow> loginWindow;
};

TEST_F(JoinPanes, DashesLeaveTheRoomNumberWhetherTypedOrPasted) {
  auto pane = HomePane();
  auto& room = *pane->form().roomIDTextEdit;
  Type(*home.window, room, "12-345-678");
  EXPECT_EQ(room.value(), "12345678");
  room.setValue("");
  Paste(*home.window, room, "12-345-678");
  EXPECT_EQ(room.value(), "12345678");
  EXPECT_TRUE(pane->form().loginBtn->isEnabled());
}

TEST_F(JoinPanes, TheRoomCheckOfAJoin) {
  struct Case {
    const char* room;
    const char* refusal;  // "" passes
  } cases[] = {
      {"", "loginWnd_errorMsg_InputRoomID"},
      {"   ", "loginWnd_errorMsg_InputRoomID"},  // no digit: not room 0
      {"\n", "loginWnd_errorMsg_InputRoomID"},
      {"1234567890", ""},
      {"12345678901", "loginWnd_errorMsg_RoomIDLimit"},
      {"  801  ", ""},                      // blanks at the ends are trimmed
      {"80 1", "loginWnd_errorMsg_RoomIDHasSpace"},
      {"80a1", "loginWnd_errorMsg_RoomIDLimit"},
      {"801\n", ""},                        // a line feed is let through
      {"4294967296", "loginWnd_errorMsg_RoomIDLimit"},  // past the core's 32 bits
  };
  for (const auto& c : cases) EXPECT_EQ(loginrules::CheckRoomNumber(c.room), c.refusal) << '"' << c.room << '"';

  // The home pane shows a refusal as a sheet on the home window and sends nothing.
  auto pane = HomePane();
  pane->setNetworkCheck([&] {
    calls.push_back("network checked");
    return false;
  });
  pane->form().roomIDTextEdit->setValue("80 1");
  pane->loginBtnAction();
  ASSERT_TRUE(pane->alert());
  EXPECT_EQ(pane->alert()->informativeText(), JoinText("loginWnd_errorMsg_RoomIDHasSpace"));
  EXPECT_TRUE(home.window->attachedSheet());
  EXPECT_EQ(calls, std::vector<std::string>{}) << "a refused room goes no further";
  pane->alert()->buttons()[0]->performClick();
  EXPECT_FALSE(pane->alert());
  EXPECT_FALSE(home.window->attachedSheet());
  // A good room with no network says so.
  pane->form().roomIDTextEdit->setValue("801");
  pane->loginBtnAction();
  EXPECT_EQ(calls, std::vector<std::string>{"network checked"});
  ASSERT_TRUE(pane->alert());
  EXPECT_EQ(pane->alert()->informativeText(), JoinText("NetworkDisconnect"));
}

TEST_F(JoinPanes, HomeJoinNeedsARoomNumberTheLoginPaneANickNameToo) {
  auto homePane = HomePane();
  auto& homeRoom = *homePane->form().roomIDTextEdit;
  Type(*home.window, homeRoom, "8");
  EXPECT_TRUE(homePane->form().loginBtn->isEnabled());
  EXPECT_EQ(home.window->defaultButton(), homePane->form().loginBtn);
  EXPECT_EQ(PictureOf(*homePane->form().loginBtn), "login_button");
  homeRoom.setValue("");
  homePane->updateLoginBtnState();
  EXPECT_FALSE(homePane->form().loginBtn->isEnabled());
  EXPECT_FALSE(home.window->defaultButton());
  EXPECT_EQ(PictureOf(*homePane->form().loginBtn), "login_button_disable");

  auto loginPane = LoginPane();
  const auto& form = loginPane->form();
  form.nickNameTextEdit->setValue("");
  loginPane->updateLoginBtnState();
  Type(*loginWindow, *form.roomIDTextEdit, "801");
  EXPECT_FALSE(form.loginBtn->isEnabled()) << "no nick name yet";
  EXPECT_FALSE(loginWindow->defaultButton());
  Type(*loginWindow, *form.nickNameTextEdit, "bob");
  EXPECT_TRUE(form.loginBtn->isEnabled());
  EXPECT_EQ(loginWindow->defaultButton(), form.loginBtn);
}

TEST_F(JoinPanes, TabWalksTheFieldsAndComesBackToTheRoom) {
  auto homePane = HomePane();
  const auto& h = homePane->form();
  home.window->makeFirstResponder(InputOf(*h.roomIDTextEdit));
  const std::vector<std::shared_ptr<KQXTextField>> homeFields{h.roomIDTextEdit, h.roomPwTextEdit};
  for (const auto& expected : {h.roomPwTextEdit, h.roomIDTextEdit}) {
    PressTab(*home.window);
    EXPECT_EQ(Focused(*home.window, homeFields), InputOf(*expected));
  }

  auto loginPane = LoginPane();
  const auto& l = loginPane->form();
  loginWindow->makeFirstResponder(InputOf(*l.roomIDTextEdit));
  const std::vector<std::shared_ptr<KQXTextField>> loginFields{l.roomIDTextEdit, l.roomPwTextEdit, l.nickNameTextEdit};
  for (const auto& expected : {l.roomPwTextEdit, l.nickNameTextEdit, l.roomIDTextEdit}) {
    PressTab(*loginWindow);
    EXPECT_EQ(Focused(*loginWindow, loginFields), InputOf(*expected));
  }
}

TEST_F(JoinPanes, TheLoginPaneShowsTheSelectedServersOwnHistory) {
  auto info = MeetingFrontService::instance()->loginInfo;
  KQJoinDropdownService::addJoinMeeting(RoomEntry("801"));
  info->setAddress(NSString::from("other.example.org"));
  KQJoinDropdownService::addJoinMeeting(RoomEntry("902"));
  KQJoinDropdownService::addJoinMeeting(RoomEntry("903"));
  info->setAddress(NSString::from("meet.example.org"));

  auto pane = LoginPane();
  const auto& room = *pane->form().roomIDTextEdit;
  ASSERT_TRUE(room.recordList());
  EXPECT_EQ(room.recordList()->size(), 1u);
  EXPECT_EQ(room.value(), "801");
  // The login window switches server: the change is heard and the list follows.
  KQWndLoginCtrl::instance()->updateServerWithCustom(true, "other.example.org", "1089");
  NSRunLoop::runUntilIdle();
  EXPECT_EQ(room.recordList()->size(), 2u);
  EXPECT_EQ(room.value(), "903");
}

TEST_F(JoinPanes, ARoomNotFoundEmptiesBothPanesLists) {
  KQJoinDropdownService::addJoinMeeting(RoomEntry("801"));
  auto homePane = HomePane();
  auto loginPane = LoginPane();
  ASSERT_EQ(homePane->form().roomIDTextEdit->recordList()->size(), 1u);
  ASSERT_EQ(loginPane->form().roomIDTextEdit->recordList()->size(), 1u);
  KQJoinDropdownService::deleteJoinMeetingDropdownId(801);
  NSNotificationCenter::defaultCenter().postNotification(kNotificationMeetingNotFind);
  EXPECT_TRUE(homePane->form().roomIDTextEdit->recordList()->empty());
  EXPECT_TRUE(loginPane->form().roomIDTextEdit->recordList()->empty());
}

TEST_F(JoinPanes, TheJoinOptionsAreStoredAndSurviveARestartOfTheDefaults) {
  KQDataManager::shared().setIsOpenCamera(false);
  KQDataManager::shared().setIsOpenMicrophone(true);
  {
    auto pane = HomePane();
    EXPECT_EQ(pane->form().openCameraBtn->state(), NSControlStateValueOff);
    EXPECT_EQ(pane->form().openMicrophoneBtn->state(), NSControlStateValueOn);
    pane->form().openCameraBtn->performClick();
    pane->form().openMicrophoneBtn->performClick();
  }
  NSUserDefaults::standardUserDefaults().synchronize();
  NSUserDefaults::resetStandardUserDefaults();
  EXPECT_TRUE(KQDataManager::shared().isOpenCamera());
  EXPECT_FALSE(KQDataManager::shared().isOpenMicrophone());
  auto pane = LoginPane();
  EXPECT_EQ(pane->form().openCameraBtn->state(), NSControlStateValueOn);
  EXPECT_EQ(pane->form().openMicrophoneBtn->state(), NSControlStateValueOff);
}

}  // namespace
