// The own user information window over the web data layer and the stand-in: the checks
// and their messages, the first failing check alone, the sex coding both ways, the
// nickname's limit and the OK button, and the save (every field sent; success closes the
// modal window, a refusal keeps it open with the server's message).
#include <gtest/gtest.h>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSPopUpButton.h"
#include "platform/appkit/NSTextView.h"
#include "tests/homefiles/HomeFilesFixture.h"
#include "ui/app/cache/KQDataManager.h"
#include "ui/app/models/UserObjects.h"
#include "ui/foundation/widgets/BLTextField.h"
#include "ui/foundation/windows/ViewControllerAdditions.h"
#include "ui/home/me/BLMeViewController.h"

namespace filestest {
namespace {

constexpr const char* kEdit = "INTERFACE_EDIT_USERINFO";

// Opens own-information windows and reads back what they send. The windows are collected in
// m_opened, as one test may open many.
class OwnInformation : public HomeFilesTest {
 protected:
  void SetUp() override {
    HomeFilesTest::SetUp();
    // Saves succeed by default; a test that wants a refusal sets the route again.
    server->OnRoute(kEdit, datatest::Json(datatest::kOk));
  }
  void TearDown() override {
    // The windows are closed while their controllers are still held, and before the base fixture
    // is torn down.
    for (auto& me : m_opened)
      if (auto window = bl_window(*me)) window->close();
    m_opened.clear();
    HomeFilesTest::TearDown();
  }
  // The cached own user is written before the window is made, so the window opens with these
  // values. The display name is left alone: it is "Alice" from SetUp until a save changes it.
  std::shared_ptr<BLMeViewController> Open(const std::string& sex = "1") {
    const auto& mine = KQDataManager::shared().myUserInfo();
    mine->sex = NSMutableString::make(sex);
    mine->telephone = NSMutableString::make("");
    mine->mobile = NSMutableString::make("");
    mine->email = NSMutableString::make("");
    auto me = BLMeViewController::initMeWindow();
    me->view();
    m_opened.push_back(me);
    return me;
  }
  // Gives null for a row that is no text box, such as the sex row with its pop-up button.
  static std::shared_ptr<BLTextFieldBoxView> Box(BLMeViewController& me, int row) {
    return std::dynamic_pointer_cast<BLTextFieldBoxView>(me.keyValueView()->valueViews[size_t(row)]);
  }
  static std::shared_ptr<NSPopUpButton> Sex(BLMeViewController& me) {
    return std::dynamic_pointer_cast<NSPopUpButton>(me.keyValueView()->valueViews[BLMeViewController::kSexRow]);
  }
  static void Fill(BLMeViewController& me, const std::string& telephone, const std::string& mobile,
                   const std::string& email) {
    Box(me, BLMeViewController::kTelephoneRow)->setStringValue(telephone);
    Box(me, BLMeViewController::kMobileRow)->setStringValue(mobile);
    Box(me, BLMeViewController::kEmailRow)->setStringValue(email);
  }
  // The form body of the last edit sent.
  static std::string LastEdit() {
    auto sent = datatest::RequestsOf(kEdit);
    return sent.empty() ? "" : sent.back().body;
  }
  // A field of that body ("(absent)" when it has none).
  static std::string Field(const std::string& body, const std::string& name) {
    size_t at = 0;
    while (at <= body.size()) {
      const size_t end = std::min(body.find('&', at), body.size());
      const std::string pair = body.substr(at, end - at);
      if (pair.rfind(name + "=", 0) == 0) return pair.substr(name.size() + 1);
      at = end + 1;
    }
    return "(absent)";
  }
  std::vector<std::shared_ptr<BLMeViewController>> m_opened;
};

// The last two cases break several rules at once and expect one message: the telephone is checked
// before the mobile number, and that before the email address.
TEST_F(OwnInformation, EachCheckPassesOrFailsWithItsMessageAndEmptyFieldsAreSentEmpty) {
  struct Case {
    const char* telephone;
    const char* mobile;
    const char* email;
    const char* message;  // "" passes and is sent
  } cases[] = {
      {"0123-23456789-12", "", "", ""},
      {"12345", "", "", "me_errTelphone"},
      {"", "13800138000", "", ""},
      {"", "1380013800", "", "me_errMobile"},
      {"", "138 00138000", "", "me_errMobile"},
      {"", "+13800138000", "", "me_errMobile"},
      {"", "", "a.b_c@mail-1.example.com", ""},
      {"", "", "a@b", "me_errEmail"},
      {"", "", "", ""},
      {"12345", "1380013800", "a@b", "me_errTelphone"},
      {"", "1380013800", "a@b", "me_errMobile"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.telephone) + " / " + c.mobile + " / " + c.email);
    auto me = Open();
    Fill(*me, c.telephone, c.mobile, c.email);
    AlertTexts().clear();
    // Requests add up over the cases, so each case compares with the count taken just before its
    // click.
    const size_t before = datatest::RequestsTo(kEdit);
    me->okBtn()->performClick();
    if (*c.message) {
      // Gives a wrongly sent request time to arrive before the count is compared.
      Settle(100);
      EXPECT_EQ(AlertTexts(), std::vector<std::string>{Text(c.message)});
      EXPECT_EQ(datatest::RequestsTo(kEdit), before) << "nothing sent";
      continue;
    }
    ASSERT_TRUE(WaitFor([&] { return datatest::RequestsTo(kEdit) == before + 1; }));
    const std::string body = LastEdit();
    // Digits and hyphens need no escaping, so these two compare directly. An empty field must
    // still be in the body, as "tel=". The email address is only checked for presence, because its
    // "@" arrives escaped.
    EXPECT_EQ(Field(body, "tel"), c.telephone) << body;
    EXPECT_EQ(Field(body, "mobile"), c.mobile) << body;
    EXPECT_NE(Field(body, "email"), "(absent)") << body;
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{});
    // Lets the reply close this window before the next case opens its own; the result is not
    // asserted here.
    WaitFor([&] { return !bl_window(*me)->isVisible(); }, 5000);
  }
}

// The pop-up's index and the stored value run opposite ways: index 0 is man, stored as "1", and
// index 1 is woman, stored as "0". Unknown or empty values fall to man.
TEST_F(OwnInformation, SexZeroOpensWithWomanAndEveryOtherValueWithManAndTheyAreSentAsZeroAndOne) {
  const std::pair<const char*, long> opened[] = {{"0", 1}, {"1", 0}, {"", 0}, {"2", 0}, {"woman", 0}};
  for (const auto& [stored, index] : opened) {
    SCOPED_TRACE(std::string("sex \"") + stored + "\"");
    auto me = Open(stored);
    EXPECT_EQ(Sex(*me)->indexOfSelectedItem(), index);
    EXPECT_EQ(Sex(*me)->selectedItem()->title(), Text(index == 1 ? "woman" : "man"));
  }
  // Open() starts with sex "1", index 0, so choosing 1 is a real change and choosing 0 keeps what
  // was there.
  for (long choice : {1L, 0L}) {
    auto me = Open();
    Sex(*me)->selectItemAtIndex(choice);
    const size_t before = datatest::RequestsTo(kEdit);
    me->okBtnAction(nullptr);
    ASSERT_TRUE(WaitFor([&] { return datatest::RequestsTo(kEdit) == before + 1; }));
    EXPECT_EQ(Field(LastEdit(), "sex"), choice == 1 ? "0" : "1") << LastEdit();
  }
}

TEST_F(OwnInformation, TheNicknameHolds32ComposedCharactersAndEmptyingItDisablesOk) {
  auto me = Open();
  auto field = Box(*me, BLMeViewController::kNickNameRow)->textField();
  EXPECT_EQ(field->stringValue(), "Alice");
  EXPECT_TRUE(me->okBtn()->bl_enable());
  auto window = bl_window(*me);
  // The field has an editor only while it is being edited, so it must become first responder
  // before currentEditor() is used.
  window->makeFirstResponder(field);
  field->currentEditor()->selectAll();
  std::string accented;
  // Each letter is two code points and three bytes, so the text is 33 letters, 66 code points and
  // 99 bytes. The 96 bytes kept show that the limit counts whole letters and never parts a letter
  // from its accent.
  for (int i = 0; i < 33; ++i) accented += "e\xCC\x81";  // e and a combining acute accent
  field->currentEditor()->insertText(accented);
  EXPECT_EQ(field->stringValue(), accented.substr(0, 32 * 3)) << "32 letters with their accents";
  field->currentEditor()->selectAll();
  field->currentEditor()->deleteBackward();
  EXPECT_EQ(field->stringValue(), "");
  EXPECT_FALSE(me->okBtn()->bl_enable());
  // One character of three bytes is enough to enable the button again.
  field->currentEditor()->insertText("\xE5\xB0\x8F");
  EXPECT_TRUE(me->okBtn()->bl_enable());
}

TEST_F(OwnInformation, ASaveSendsEveryFieldSuccessClosesTheModalWindowAndARefusalKeepsItOpen) {
  auto me = Open("0");
  Box(*me, BLMeViewController::kNickNameRow)->setStringValue("Alice Liddell");
  Fill(*me, "0123-23456789-12", "13800138000", "alice@example.com");
  const size_t before = datatest::RequestsTo(kEdit);
  // The script is started before bl_runModal(), which does not return while the modal run lasts.
  // Its first step waits until there is a modal window, so the click surely happens inside the
  // run.
  ModalScript save({{"save", [] { return NSApplication::shared()->modalWindow() != nullptr; },
                     [&] { me->okBtn()->performClick(); }},
                    {"sent", [&] { return datatest::RequestsTo(kEdit) == before + 1; }, nullptr},
                    {"closed", [&] { return !bl_window(*me)->isVisible(); }, nullptr}});
  save.start();
  bl_runModal(*me);
  // The modal run can end before the script's next tick has seen the window closed, so the loop
  // gets a little longer.
  WaitFor([&] { return save.finished(); }, 5000);
  EXPECT_TRUE(save.finished()) << save.stoppedAt();
  EXPECT_FALSE(bl_window(*me)->isVisible()) << "closed on success";
  auto sent = datatest::RequestsOf(kEdit);
  ASSERT_EQ(sent.size(), before + 1);
  EXPECT_NE(sent.back().target.find("alice"), std::string::npos) << sent.back().target;
  // Values are compared as sent: "@" becomes %40 and a space becomes %20, not "+". The address was
  // never filled in and is still sent, empty.
  const std::pair<const char*, const char*> fields[] = {{"sex", "0"},
                                                        {"tel", "0123-23456789-12"},
                                                        {"mobile", "13800138000"},
                                                        {"email", "alice%40example.com"},
                                                        {"nickName", "Alice%20Liddell"},
                                                        {"address", ""}};
  for (const auto& [name, value] : fields) EXPECT_EQ(Field(sent.back().body, name), value) << name;
  // A successful save also changes the cached own user.
  EXPECT_EQ(KQDataManager::shared().myUserInfo()->displayName->utf8(), "Alice Liddell");

  // From here the same request is answered with resCode 0, which the window must treat as a
  // refusal.
  server->OnRoute(kEdit, datatest::Json(R"({"resCode":0,"resMessage":"The nickname is taken"})"));
  auto again = Open();
  AlertTexts().clear();
  ModalScript refused({{"save", [] { return NSApplication::shared()->modalWindow() != nullptr; },
                        [&] { again->okBtn()->performClick(); }},
                       {"the refusal", [] { return !AlertTexts().empty(); },
                        [&] {
                          // Checked inside the modal run, as the window must still be the modal
                          // one after the refusal. Cancelling then closes it, which ends the run.
                          EXPECT_EQ(AlertTexts(), std::vector<std::string>{"The nickname is taken"});
                          EXPECT_TRUE(bl_window(*again)->isVisible()) << "kept open";
                          EXPECT_EQ(NSApplication::shared()->modalWindow(), bl_window(*again));
                          again->cancelBtn()->performClick();
                        }}});
  refused.start();
  bl_runModal(*again);
  WaitFor([&] { return refused.finished(); }, 5000);
  EXPECT_TRUE(refused.finished()) << refused.stoppedAt();
  EXPECT_FALSE(bl_window(*again)->isVisible());
}

}  // namespace
}  // namespace filestest
