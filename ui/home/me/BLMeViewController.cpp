/*
 * Fills a six-row form from the cached user record, reads it back into an edit record, checks that
 * and sends it. Rows are addressed by position, so the row constants, the form's parallel lists
 * and the views it creates must keep one order. Sex travels as a number but is shown as text, with
 * sexs() as the link in both directions. While the user types, the nickname is cut to its limit
 * and the OK button follows whether any text is left.
 */
#include "ui/home/me/BLMeViewController.h"

#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSLayoutConstraint.h"
#include "platform/appkit/NSPopUpButton.h"
#include "ui/app/cache/KQDataManager.h"
#include "ui/app/data/BLNetDataRequest.h"
#include "ui/app/models/UserObjects.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/BLTools.h"
#include "ui/foundation/support/KQTools.h"
#include "ui/foundation/widgets/BLTextField.h"
#include "ui/foundation/windows/NSAlertAdditions.h"
#include "ui/foundation/windows/ViewControllerAdditions.h"

namespace {

// Falls back to the key itself when no text is found, so a caller gets something to show.
std::string Text(const std::string& key) {
  auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : key;
}

// The start of the text that holds at most that many composed characters.
std::u16string FirstComposedCharacters(const NSString& text, unsigned long count) {
  // The end is a UTF-16 position just past the last character kept, so a cut cannot split a
  // surrogate pair or part a letter from its accent. For "e", a combining accent and "x" with a
  // count of 1, the first range is 0 to 2 and both units of the accented letter are returned.
  // Empty text or a count of 0 gives an empty result.
  unsigned long seen = 0, end = 0;
  text.enumerateComposedCharacterSequences([&](NSRange range) {
    if (seen++ < count) end = range.location + range.length;
  });
  return text.utf16().substr(0, end);
}

// Counts what a reader sees as characters: an emoji stored as two UTF-16 units adds one.
unsigned long ComposedCharacterCount(const NSString& text) {
  unsigned long count = 0;
  text.enumerateComposedCharacterSequences([&](NSRange) { ++count; });
  return count;
}

}  // namespace

std::shared_ptr<BLMeViewController> BLMeViewController::initMeWindow() {
  return bl_initWithWindowFrame<BLMeViewController>(NSMakeRect(0, 0, 360, 450));
}

const std::vector<std::string>& BLMeViewController::sexs() {
  // Looked up on the first call and then kept; the order matters, since index 1 is taken as
  // "woman" throughout.
  if (m_sexs.empty()) m_sexs = {Text("man"), Text("woman")};
  return m_sexs;
}

std::string BLMeViewController::sextWithNum(const std::string& number) { return number == "0" ? sexs()[1] : sexs()[0]; }

// Compares display text, so the caller must pass the same text sexs() holds; anything that differs
// from its second entry becomes 1.
int32_t BLMeViewController::numWithSex(const std::string& sex) { return sex == sexs()[1] ? 0 : 1; }

// setupUI takes an existing form as the sign that the window is built, so the first call has to
// come from there; an earlier one would make it return before adding any rows.
std::shared_ptr<BLKeyValueView> BLMeViewController::keyValueView() {
  if (!m_keyValueView) m_keyValueView = BLKeyValueView::make();
  return m_keyValueView;
}

void BLMeViewController::setupUI() {
  BLViewController::setupUI();
  // setupUI runs again on a language change through the base: build once.
  if (m_keyValueView) return;
  auto window = bl_window(*this);
  if (window) {
    window->setTitle("meetingUserView_UserInfoWnd_Title");
    window->setOnlyCloseBtn(true);
  }
  bkgdView()->setImage(NSImage::imageNamed("Me_userinfo_bg"));
  bkgdView()->setImageScaling(NSImageScaling::kAxesIndependently);

  const auto& mine = KQDataManager::shared().myUserInfo();
  const std::string sex = sextWithNum(mine->sex->utf8());
  auto form = keyValueView();
  form->isColon = true;
  auto root = view();
  root->addSubview(form);
  auto cancel = cancelBtn();
  ConstraintMaker::make(form, [&](ConstraintMaker& make) {
    make.top().equalTo(root).offset(135);
    make.left().equalTo(root).offset(50);
    make.right().equalTo(root).offset(-50);
    make.bottom().equalTo(cancel, NSLayoutAttribute::kTop).offset(-30);
  });
  // Each list here is indexed by row: 0 account name, 1 nickname, 2 sex, 3 telephone, 4 mobile, 5
  // e-mail. They are filled before createKeyValueWithTitles, and the row views are read only after
  // it.
  form->placeholders = {"", "inputNick", "", "inputTelphone", "inputMobile", "inputEmail"};
  form->valueTexts = {mine->userName->utf8(), mine->displayName->utf8(), sex, mine->telephone->utf8(),
                      mine->mobile->utf8(), mine->email->utf8()};
  form->valueViewTypeDic = {{0, BLKeyValueView::kText}, {kSexRow, BLKeyValueView::kPopUp}};
  form->requiredIndex = {kNickNameRow};
  form->createKeyValueWithTitles(
      {"loginWnd_cmb_User", "loginWnd_edit_NickName", "sex", "telphone", "mobileNum", "email"});

  if (auto popUp = std::dynamic_pointer_cast<NSPopUpButton>(form->valueViews[kSexRow])) {
    form->setPopUpButton(popUp, {"man", "woman"}, nullptr);
    // The items stand in the order of sexs(), so a stored "0" gives the text of "woman" and
    // selects index 1.
    popUp->selectItemAtIndex(sex == sexs()[1] ? 1 : 0);
  }
  if (auto nick = std::dynamic_pointer_cast<BLTextFieldBoxView>(form->valueViews[kNickNameRow])) {
    // Counted in composed characters here, not in units.
    nick->textField()->setMaxTextNum(-1);
    nick->textField()->setDelegate(std::dynamic_pointer_cast<NSTextFieldDelegate>(shared_from_this()));
  }
  // Sets the button's first state, as controlTextDidChange runs only once the text is edited.
  okBtn()->setBl_enable(!RowText(kNickNameRow).empty());
}

// Reads a row according to the kind of view it has: edit box, pop-up, then plain label. A row
// outside the form gives empty text; a negative one does too, because the cast turns it into a
// huge index.
std::string BLMeViewController::RowText(int row) {
  auto form = keyValueView();
  if (size_t(row) >= form->valueViews.size()) return {};
  const auto& value = form->valueViews[size_t(row)];
  if (auto box = std::dynamic_pointer_cast<BLTextFieldBoxView>(value)) return box->stringValue();
  if (auto popUp = std::dynamic_pointer_cast<NSPopUpButton>(value)) {
    auto item = popUp->selectedItem();
    return item ? item->title() : popUp->stringValue();
  }
  if (auto label = std::dynamic_pointer_cast<NSTextField>(value)) return label->stringValue();
  return {};
}

void BLMeViewController::controlTextDidChange(const NSNotification&) {
  auto nick = std::dynamic_pointer_cast<BLTextFieldBoxView>(keyValueView()->valueViews[kNickNameRow]);
  if (!nick) return;
  auto field = nick->textField();
  const auto& text = field->string();
  // The cut drops the end of the text, not what was just typed: a letter put in front of a
  // 32-character name pushes its last character out. The button is updated afterwards, from the
  // text that remains.
  if (ComposedCharacterCount(text) > kMaxNickNameCharacters)
    field->setStringValue(NSString::fromUTF16(FirstComposedCharacters(text, kMaxNickNameCharacters))->utf8());
  okBtn()->setBl_enable(!field->stringValue().empty());
}

void BLMeViewController::okBtnAction(const Id&) { editUserInfoData(); }

std::shared_ptr<EditUserInfoObj> BLMeViewController::editedRecord() {
  auto record = std::make_shared<EditUserInfoObj>();
  // The texts pass through secureString here, so the checks in editUserInfoData see exactly what
  // will be sent.
  auto safe = [this](int row) { return BLTools::secureString(NSString::from(RowText(row))); };
  record->nickName = safe(kNickNameRow);
  record->sex = numWithSex(RowText(kSexRow));
  record->telephone = safe(kTelephoneRow);
  record->mobile = safe(kMobileRow);
  record->email = safe(kEmailRow);
  // The account name is not editable, so it comes from the cached user record instead of the form.
  record->userName->setString(KQDataManager::shared().myUserInfo()->userName->utf8());
  return record;
}

bool BLMeViewController::editUserInfoData() {
  auto record = editedRecord();
  if (KQTools::invalidStringTips(record->nickName, nullptr)) return false;
  struct Check {
    // Refers to a text inside the record, which therefore has to live as long as the table of
    // checks.
    const MutableText& text;
    bool (*valid)(const std::string&);
    const char* message;
  };
  const Check checks[] = {{record->telephone, &BLTools::validateTelePhoneNum, "me_errTelphone"},
                          {record->mobile, &BLTools::validateMobilePhoneNum, "me_errMobile"},
                          {record->email, &BLTools::validateEmail, "me_errEmail"}};
  for (const auto& check : checks) {
    // The format test applies only to a text isValidString accepts; other entries pass without an
    // alert, which leaves these three fields optional beside the required nickname.
    if (!BLTools::isValidString(check.text) || check.valid(check.text->utf8())) continue;
    NSAlertBLAdd::showAlertWithMessage(Text(check.message));
    return false;
  }
  std::weak_ptr<BLViewController> weak = std::static_pointer_cast<BLViewController>(shared_from_this());
  BLNetDataRequest::editMyUserInfo(
      *record,
      [weak](BLNetAttribute& attribute) {
        attribute.showLoadingString = NSString::from("");
        attribute.delayShowLoadingSec = 1;
        attribute.isCloseWindow = true;
        attribute.viewController = weak;
        attribute.isShowErrTips = true;
      },
      nullptr, nullptr);
  // True says that the request was issued, not that the server accepted the change.
  return true;
}
