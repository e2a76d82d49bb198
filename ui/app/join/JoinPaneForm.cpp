/*
 * Builds and runs the form of fields, button and boxes that a join pane places in its root view.
 * The constructor creates the parts, adds them to the root, lays them out and links their keyboard
 * focus into a ring. Every edit of a field ends in the pane's `changed` handler, while clicks go
 * to the target by action name. The camera and microphone boxes start from KQDataManager's values
 * and are written back there only through the two store methods. The recent rooms come from
 * KQJoinDropdownService through a callback, so reloadHistory checks that pane and field still
 * exist.
 */
#include "ui/app/join/JoinPaneForm.h"

#include <algorithm>

#include "platform/appkit/NSFont.h"
#include "ui/app/cache/KQDataManager.h"
#include "ui/app/join/KQJoinDropdownService.h"
#include "ui/app/login/KQWndLoginCtrl.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/ColorConversion.h"

namespace {

constexpr double kTitleTop = 20;
constexpr double kTitleHeight = 28;
constexpr double kBoxWidth = 125;
constexpr double kBoxHeight = 18;

// The frame may be empty: the constructor passes {} and layout() sets the real one.
std::shared_ptr<NSButton> CheckBox(NSRect frame, bool on, const std::shared_ptr<NSResponder>& target,
                                   const char* action) {
  auto box = NSButton::make(frame);
  box->setButtonType(NSButtonType::kSwitch);
  box->setState(on ? NSControlStateValueOn : NSControlStateValueOff);
  box->setTarget(target);
  box->setAction(action);
  return box;
}

}  // namespace

NSRect LoginPaneFrame() {
  return NSMakeRect(0, 0, KQWndLoginCtrl::kPaneWidth, KQWndLoginCtrl::kHeight - KQWndLoginCtrl::kNavBarHeight);
}

std::string JoinText(const std::string& key) {
  auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : key;
}

// The choice depends on what is hidden at the moment of the call, so ask again after a field
// changes its kind. The secure input is the fallback and is returned without a check.
std::shared_ptr<NSView> InputOf(const KQXTextField& field) {
  // The kinds keep all three inputs and show one.
  if (field.textField && !field.textField->isHidden()) return field.textField;
  if (field.combox && !field.combox->isHidden()) return field.combox;
  return field.secureTextField;
}

std::string JoinPaneForm::withoutDashes(const std::string& text) {
  std::string out = text;
  // remove() moves the kept characters forward and returns their new end, and erase() cuts the
  // rest: "123-456" becomes "123456".
  out.erase(std::remove(out.begin(), out.end(), '-'), out.end());
  return out;
}

JoinPaneForm::JoinPaneForm(NSView& root, bool withNickName, const std::shared_ptr<NSResponder>& target,
                           std::function<void()> changed) {
  titleLab = BLLabel::make();
  titleLab->setFont(NSFont::systemFontOfSize(20));
  titleLab->setTextColor(hexStringToColor("4C5664"));
  titleLab->setAlignment(NSTextAlignment::kCenter);
  titleLab->setText(NSString::from("joinMeeting"));
  root.addSubview(titleLab);

  roomIDTextEdit = KQXTextField::initCustomComboBox("login_input_code", "RoomNO./InviteCode", nullptr);
  // Set after creation because the handler refers to the field itself. The reference is weak,
  // since the field owns the handler and a strong one would keep both alive for good. The text is
  // written back only when it holds a dash, so a callback caused by that write would find none and
  // stop. `changed` comes last and so reads the cleaned text.
  roomIDTextEdit->callBack = [weakRoom = std::weak_ptr<KQXTextField>(roomIDTextEdit), changed](const std::string& text) {
    if (auto room = weakRoom.lock(); room && text.find('-') != std::string::npos) room->setValue(withoutDashes(text));
    if (changed) changed();
  };
  roomIDTextEdit->deleteRecordHandler = [](const std::shared_ptr<TagJoinMeetingRecordObj>& record) {
    if (record) KQJoinDropdownService::deleteJoinMeetingDropdownValue(record->joinValue->utf8());
  };
  roomIDTextEdit->deleteAllRecordHandler = [] { KQJoinDropdownService::deleteAllJoinMeetingDropdown(); };
  root.addSubview(roomIDTextEdit);

  roomPwTextEdit = KQXTextField::initSecureTextFile("login_input_psw", "MeetingPassword",
                                                    [changed](const std::string&) {
                                                      if (changed) changed();
                                                    });
  root.addSubview(roomPwTextEdit);

  if (withNickName) {
    nickNameTextEdit = KQXTextField::initComboBox("login_input_nickname", "loginWnd_edit_NickName", {},
                                                  [changed](const std::string&) {
                                                    if (changed) changed();
                                                  });
    root.addSubview(nickNameTextEdit);
  }

  loginBtn = KQXImageButton::make("joinMeeting", std::string("login_button"));
  loginBtn->setImageNameWithPress(std::string("login_button_press"), std::string("login_button_hot"));
  loginBtn->setImageNameWithDisable(std::string("login_button_disable"));
  loginBtn->setTarget(target);
  loginBtn->setAction("loginBtnAction");
  root.addSubview(loginBtn);
  setJoinEnabled(false);

  auto& data = KQDataManager::shared();
  openCameraBtn = CheckBox({}, data.isOpenCamera(), target, "openCameraBtnAction");
  root.addSubview(openCameraBtn);
  openMicrophoneBtn = CheckBox({}, data.isOpenMicrophone(), target, "openMicrophoneBtnAction");
  root.addSubview(openMicrophoneBtn);
  // Needs all the parts above, as layout() dereferences each of them except the nick name.
  layout(root.bounds());

  // Tab: room, password, (nick name,) back to the room.
  std::vector<std::shared_ptr<NSView>> order{InputOf(*roomIDTextEdit), InputOf(*roomPwTextEdit)};
  if (nickNameTextEdit) order.push_back(InputOf(*nickNameTextEdit));
  // The modulo closes the ring: with two fields, index 1 links to 2 % 2 = 0, the room field again.
  for (size_t i = 0; i < order.size(); ++i) order[i]->setNextKeyView(order[(i + 1) % order.size()]);
  languageChanged();
}

// Works down from the top edge, with y growing upwards. For a height H the title's bottom is at H
// - 48, the room field's at H - 112 and the password's at H - 166. With a nick name (H - 220) the
// button ends at H - 282 and the boxes at H - 320; without it they end at H - 228 and H - 266.
void JoinPaneForm::layout(NSRect bounds) {
  const double left = (bounds.size.width - kFieldWidth) / 2;
  double top = bounds.size.height - kTitleTop;  // the top edge of the next element
  auto place = [&](NSView& view, double gap, double height) {
    top -= gap;
    view.setFrame(NSMakeRect(left, top - height, kFieldWidth, height));
    top -= height;
  };
  titleLab->setFrame(NSMakeRect(0, top - kTitleHeight, bounds.size.width, kTitleHeight));
  top -= kTitleHeight;
  place(*roomIDTextEdit, 20, kFieldHeight);
  place(*roomPwTextEdit, 10, kFieldHeight);
  if (nickNameTextEdit) place(*nickNameTextEdit, 10, kFieldHeight);
  place(*loginBtn, 20, kButtonHeight);
  top -= 20;
  openCameraBtn->setFrame(NSMakeRect(left, top - kBoxHeight, kBoxWidth, kBoxHeight));
  // Right-aligned with the fields: it starts at left + 262 - 125 = left + 137, which leaves 12
  // between the two boxes.
  openMicrophoneBtn->setFrame(NSMakeRect(left + kFieldWidth - kBoxWidth, top - kBoxHeight, kBoxWidth, kBoxHeight));
}

void JoinPaneForm::languageChanged() {
  openCameraBtn->setTitle(JoinText("VideoOn"));
  openMicrophoneBtn->setTitle(JoinText("MicMute"));
}

// The field is held weakly and `alive` is tested as well, so an answer that arrives after either
// is gone changes nothing and skips `done`. An empty list still replaces the records but leaves
// the typed room alone.
void JoinPaneForm::reloadHistory(const std::weak_ptr<void>& alive, std::function<void()> done) {
  std::weak_ptr<KQXTextField> weakRoom = roomIDTextEdit;
  KQJoinDropdownService::joinMeetingDropdownList(
      [alive, weakRoom, done](const std::vector<KQJoinDropdownService::Record>& list) {
        auto room = weakRoom.lock();
        if (alive.expired() || !room) return;
        room->setRecordList(std::make_shared<std::vector<KQJoinDropdownService::Record>>(list));
        if (!list.empty()) room->setValue(list.front()->joinValue->utf8());
        if (done) done();
      });
}

// The button has two separate flags with opposite meanings; set them together here so that they
// don't disagree.
void JoinPaneForm::setJoinEnabled(bool enabled) {
  loginBtn->setEnabled(enabled);
  loginBtn->setDisable(!enabled);
}

void JoinPaneForm::storeCameraOption() {
  KQDataManager::shared().setIsOpenCamera(openCameraBtn->state() == NSControlStateValueOn);
}

void JoinPaneForm::storeMicrophoneOption() {
  KQDataManager::shared().setIsOpenMicrophone(openMicrophoneBtn->state() == NSControlStateValueOn);
}
