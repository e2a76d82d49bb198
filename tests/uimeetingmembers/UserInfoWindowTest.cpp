// The member panel's user-information window: the checks of Save as a table of inputs,
// the fields' enabling by participant and right, what Save sends and the message sheet.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSWindow.h"
#include "tests/support/FakeMeetingWindow.h"
#include "tests/uimeetingmembers/MemberPanelFixture.h"

namespace member_tests {
namespace userinfo {
namespace {

constexpr uint32_t kLocal = 4001, kOther = 4002, kThird = 4003;

std::set<std::string> InfoRights(bool modifyOthers) {
  std::set<std::string> rights = AllRights();
  if (modifyOthers) rights.insert("ModifyUserInfo");
  return rights;
}

// Every text shown in a view and its subviews, depth first.
void Texts(const NSView& view, std::vector<std::string>* out) {
  if (auto field = dynamic_cast<const NSTextField*>(&view)) out->push_back(field->stringValue());
  for (const auto& sub : view.subviews()) Texts(*sub, out);
}

class UserInfoWindow : public MemberPanelTest {
 protected:
  void TearDown() override {
    MemberPanelTest::TearDown();
    window.reset();
    adaptor.reset();
  }
  void Use(bool modifyOthers) {
    UseRoom({Person(kLocal, "me"), Person(kOther, "other"), Person(kThird, "third")}, InfoRights(modifyOthers));
    window = std::make_shared<testsupport::FakeMeetingWindow>([](const std::string&) {});
    adaptor = room->Enter(window);
    window->adaptor = adaptor;
    room->ClearCalls();
  }
  std::vector<std::string> Sent() {
    std::vector<std::string> sent;
    for (const std::string& call : room->Calls())
      if (call.rfind("Room.", 0) == 0) sent.push_back(call.substr(5));
    room->ClearCalls();
    return sent;
  }
  // Opens the window for the user as its menu entry would.
  void Open(uint32_t id) {
    panel->resetMenuWithItemUserInfo(*User(id));
    panel->onMenuChange(panel->menu_More->itemWithTag(KQViewMeetingUserCtrl::kTagUserInfo));
  }
  std::shared_ptr<NSWindow> Shown() { return panel->wndCtrl_UserInfo->window(); }
  // The message of the sheet on the window, empty without one.
  std::string SheetText() {
    auto sheet = Shown()->attachedSheet();
    if (!sheet) return "";
    std::vector<std::string> texts;
    Texts(*sheet->contentView(), &texts);
    for (const char* key : {"meetingUserView_Msg_NickNameLength", "meetingUserView_Msg_MobileFormatError",
                            "meetingUserView_Msg_MobileLength", "meetingUserView_Msg_EmailFormatError",
                            "meetingUserView_Msg_EmailLength"})
      for (const std::string& text : texts)
        if (text == Text(key)) return key;
    return "(another sheet)";
  }
  // OK on the sheet, as the user would end it.
  void CloseSheet() {
    auto sheet = Shown()->attachedSheet();
    if (!sheet) return;
    for (const auto& view : sheet->contentView()->subviews())
      if (auto button = std::dynamic_pointer_cast<NSButton>(view)) return button->performClick();
  }

  std::shared_ptr<testsupport::FakeMeetingWindow> window;
  std::shared_ptr<MeetingRoomStateAdaptor> adaptor;
};

TEST_F(UserInfoWindow, SaveChecksTheInputInOrderAndSendsTheRecordWhenAllPass) {
  struct Case {
    const char* name;
    std::u16string nick;
    std::string mobile, email;
    const char* fault;  // null: saved
  };
  const std::u16string n64(64, u'\u540d');  // 64 UTF-16 units of a Chinese character
  const std::u16string emoji32 = [] {
    std::u16string text;
    for (int i = 0; i < 32; ++i) text += u"\U0001F600";  // two units each
    return text;
  }();
  const Case cases[] = {
      {"all valid", u"Ann", "13800000000", "a_b@x.org", nullptr},
      {"empty name", u"", "", "", "meetingUserView_Msg_NickNameLength"},
      {"64 units", n64, "", "", nullptr},
      {"65 units", n64 + u"x", "", "", "meetingUserView_Msg_NickNameLength"},
      {"32 emoji: 64 units", emoji32, "", "", nullptr},
      {"33 emoji: 66 units", emoji32 + u"\U0001F600", "", "", "meetingUserView_Msg_NickNameLength"},
      {"empty mobile and e-mail", u"Ann", "", "", nullptr},
      {"hyphen in the mobile", u"Ann", "123-456", "", "meetingUserView_Msg_MobileFormatError"},
      {"32 digits", u"Ann", std::string(32, '7'), "", nullptr},
      {"33 digits", u"Ann", std::string(33, '7'), "", "meetingUserView_Msg_MobileLength"},
      {"plus in the e-mail", u"Ann", "123", "a+b@x.org", "meetingUserView_Msg_EmailFormatError"},
      {"64 e-mail characters", u"Ann", "", std::string(60, 'a') + "@x.o", nullptr},
      {"65 e-mail characters", u"Ann", "", std::string(61, 'a') + "@x.o", "meetingUserView_Msg_EmailLength"},
      {"a bad mobile hides a bad e-mail", u"Ann", "12a", "a+b@x.org", "meetingUserView_Msg_MobileFormatError"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Use(true);
    Open(kOther);
    ASSERT_TRUE(Shown()->isVisible());
    panel->edit_NickName->setStringValue(NSString::fromUTF16(c.nick)->utf8());
    panel->edit_Mobile->setStringValue(c.mobile);
    panel->edit_Email->setStringValue(c.email);
    panel->btn_Save->performClick();
    if (c.fault) {
      EXPECT_EQ(SheetText(), c.fault);
      EXPECT_TRUE(Sent().empty());
      EXPECT_TRUE(Shown()->isVisible()) << "the window stays with the input";
      EXPECT_EQ(panel->edit_Mobile->stringValue(), c.mobile);
      EXPECT_EQ(panel->edit_Email->stringValue(), c.email);
      CloseSheet();
    } else {
      EXPECT_EQ(SheetText(), "");
      EXPECT_EQ(Sent(), (std::vector<std::string>{"UserUpdateInfo(4002)"}));
      EXPECT_FALSE(Shown()->isVisible());
    }
  }
}

TEST_F(UserInfoWindow, TheSheetShowsTheMessageOnTheWindowAndReturnSaves) {
  Use(true);
  Open(kLocal);
  panel->edit_NickName->setStringValue("");
  panel->btn_Save->performClick();
  auto sheet = Shown()->attachedSheet();
  ASSERT_TRUE(sheet);
  std::vector<std::string> texts;
  Texts(*sheet->contentView(), &texts);
  EXPECT_NE(std::find(texts.begin(), texts.end(), Text("meetingUserView_Msg_NickNameLength")), texts.end());
  EXPECT_EQ(Shown()->defaultButton(), panel->btn_Save) << "Return saves";
  CloseSheet();
  EXPECT_FALSE(Shown()->attachedSheet());
}

TEST_F(UserInfoWindow, FieldsFollowTheRightAndSaveWithoutItSendsNothing) {
  struct Case {
    const char* name;
    bool modifyOthers;
    uint32_t user;
    bool editable;
    std::vector<std::string> sent;
  };
  const Case cases[] = {
      {"own, without the right for others", false, kLocal, true, {"UserUpdateInfo(4001)"}},
      {"another with the right", true, kOther, true, {"UserUpdateInfo(4002)"}},
      {"another without the right", false, kOther, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Use(c.modifyOthers);
    Change(c.user, [](RoomUserInfoObj& u) {
      u.strUserName = NSMutableString::make("account");
      u.strMobile = NSMutableString::make("123");
      u.strEMail = NSMutableString::make("a@b.c");
    });
    Open(c.user);
    EXPECT_EQ(panel->edit_UserName->stringValue(), "account");
    EXPECT_EQ(panel->edit_Mobile->stringValue(), "123");
    EXPECT_EQ(panel->edit_Email->stringValue(), "a@b.c");
    EXPECT_FALSE(panel->edit_UserName->isEditable());
    for (const auto& field : {panel->edit_NickName, panel->edit_Mobile, panel->edit_Email}) {
      EXPECT_EQ(field->isEditable(), c.editable);
      EXPECT_EQ(field->isSelectable(), c.editable);
    }
    panel->btn_Save->performClick();
    EXPECT_EQ(Sent(), c.sent);
    EXPECT_FALSE(Shown()->isVisible());
  }
}

TEST_F(UserInfoWindow, AParticipantWhoLeftBeforeSaveIsNotWrittenAndTheWindowCloses) {
  Use(true);
  Open(kOther);
  room->DataContainer()->userMgr->removeUser(kOther);
  panel->btn_Save->performClick();
  EXPECT_TRUE(Sent().empty());
  EXPECT_FALSE(Shown()->isVisible());
}

TEST_F(UserInfoWindow, SaveWritesTheShownParticipantEvenAfterAnotherMenuOpened) {
  Use(true);
  Open(kOther);
  panel->edit_NickName->setStringValue("renamed");
  // Another participant's menu opens while the window stays.
  panel->resetMenuWithItemUserInfo(*User(kThird));
  ASSERT_EQ(panel->menuUserID, int64_t(kThird));
  panel->btn_Save->performClick();
  EXPECT_EQ(Sent(), (std::vector<std::string>{"UserUpdateInfo(4002)"}));
}

TEST_F(UserInfoWindow, CancelClosesWithoutSending) {
  Use(true);
  Open(kOther);
  panel->btn_Cancel->performClick();
  EXPECT_FALSE(Shown()->isVisible());
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(panel->btn_Save->title(), Text("meetingUserView_btn_Save"));
  EXPECT_EQ(panel->lab_Mobile->stringValue(), Text("meetingUserView_lab_Mobile"));
}

}  // namespace
}  // namespace userinfo
}  // namespace member_tests
