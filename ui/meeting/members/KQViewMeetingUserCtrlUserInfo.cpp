// The member panel's user-information window: a participant's account name, display
// name, mobile number and e-mail address, editable for the local user and, with the
// right, for others; Save checks the input and sends the changed record.
#include "platform/appkit/NSAlert.h"
#include "platform/appkit/NSColor.h"
#include "platform/appkit/NSWindow.h"
#include "ui/bridges/adaptors/MeetingRoomStateAdaptor.h"
#include "ui/bridges/permissions/RolePermissionManager.h"
#include "ui/bridges/window/MeetingWindow.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/windows/TitleBarWindows.h"
#include "ui/meeting/members/KQViewMeetingUserCtrl.h"
#include "ui/meeting/members/MemberRecords.h"

namespace {

// Rows are laid out from these numbers. A label is 120 - 20 - 8 = 92 wide, and a field ends at 120
// + 220 = 340, the right edge of the Save button as well.
constexpr double kWindowWidth = 360, kWindowHeight = 250;
constexpr double kLabelX = 20, kFieldX = 120, kFieldWidth = 220, kRowHeight = 24;

// A key with no text comes back as the key itself, so a missing translation shows up in the window
// instead of leaving a blank.
std::string infoText(const char* key) {
  auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : key;
}

// Length limits are counted in UTF-16 units, not bytes or visible characters: a two-byte UTF-8
// letter counts one, an emoji outside the basic plane counts two.
std::u16string utf16(const std::string& text) { return NSMutableString::make(text)->utf16(); }

// Every unit of the text is one the test allows.
template <typename Allowed>
bool only(const std::u16string& text, Allowed allowed) {
  // Empty text passes, since no unit fails the test. Callers that care about emptiness check it
  // themselves.
  for (char16_t unit : text)
    if (!allowed(unit)) return false;
  return true;
}

// Spaces, plus signs and hyphens are refused, so "0170 123" is a format error while "0170123"
// passes.
bool digitOrLineFeed(char16_t c) { return (c >= u'0' && c <= u'9') || c == u'\n'; }
bool emailUnit(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'@' ||
         c == u'.' || c == u'_' || c == u'\n';
}

// All three flags change together, so a locked field can be neither typed in nor selected, and
// unlocking it restores both.
void setFieldEnabled(const std::shared_ptr<KQTextField>& field, bool enabled) {
  field->setEditable(enabled);
  field->setSelectable(enabled);
  field->setEnabled(enabled);
}

// The local user needs no right for their own record. For anyone else, a missing helper counts as
// no right.
bool mayChangeUserInfo(const RoomUserInfoObj& user) {
  if (members::isLocalUser(user)) return true;
  auto participant = RolePermissionManager::shared().participantHelper();
  return participant && participant->modifyOtherUserInfo();
}

}  // namespace

// Returns the string key of the first fault found, or an empty string when the input is
// acceptable. The checks run in the order name, mobile, e-mail, so the user is told about one
// fault at a time.
std::string KQViewMeetingUserCtrl::userInfoInputFault(const std::string& nick, const std::string& mobile,
                                                      const std::string& email) {
  const std::u16string name = utf16(nick), phone = utf16(mobile), mail = utf16(email);
  // The name is the one required entry, 1 to 64 units long. A name of 33 emoji outside the basic
  // plane is 66 units and is refused.
  if (name.empty() || name.size() > 64) return "meetingUserView_Msg_NickNameLength";
  if (!phone.empty()) {
    // Format is tested before length, so 40 letters report a format error and 40 digits report a
    // length error.
    if (!only(phone, digitOrLineFeed)) return "meetingUserView_Msg_MobileFormatError";
    if (phone.size() > 32) return "meetingUserView_Msg_MobileLength";
  }
  if (!mail.empty()) {
    if (!only(mail, emailUnit)) return "meetingUserView_Msg_EmailFormatError";
    if (mail.size() > 64) return "meetingUserView_Msg_EmailLength";
  }
  return {};
}

// Builds the window once and keeps it for every later participant. The controller member marks
// that it has been built.
void KQViewMeetingUserCtrl::initUserInfoWindow() {
  if (wndCtrl_UserInfo) return;
  auto window = KQWndDefualWindow::make(NSMakeRect(0, 0, kWindowWidth, kWindowHeight),
                                        NSWindowStyleMaskTitled | NSWindowStyleMaskClosable);
  // The window must outlive its closing, because the next showing reuses it and its fields.
  window->setReleasedWhenClosed(false);
  wndCtrl_UserInfo = std::make_shared<KQWindowController>();
  wndCtrl_UserInfo->setWindow(window);
  auto content = window->contentView();
  // The table holds the addresses of the members, so the loop below can create each control and
  // store it in its member.
  const std::pair<std::shared_ptr<NSTextField>*, std::shared_ptr<KQTextField>*> rows[] = {
      {&lab_UserName, &edit_UserName}, {&lab_NickName, &edit_NickName}, {&lab_Mobile, &edit_Mobile},
      {&lab_Email, &edit_Email}};
  // Rows go downwards from y = 250 - 70 = 180 in steps of 36: 180, 144, 108 and 72. The last one
  // stays above the buttons, which reach up to 16 + 28 = 44.
  double y = kWindowHeight - 70;
  for (const auto& [label, field] : rows) {
    *label = NSTextField::make(NSMakeRect(kLabelX, y, kFieldX - kLabelX - 8, kRowHeight));
    (*label)->setBordered(false);
    (*label)->setEditable(false);
    (*label)->setDrawsBackground(false);
    content->addSubview(*label);
    *field = KQTextField::make(NSMakeRect(kFieldX, y, kFieldWidth, kRowHeight));
    content->addSubview(*field);
    y -= kRowHeight + 12;
  }
  // The account name is shown, never edited.
  setFieldEnabled(edit_UserName, false);
  auto target = std::static_pointer_cast<NSResponder>(self());
  btn_Cancel = NSButton::make(NSMakeRect(kWindowWidth - 200, 16, 84, 28));
  btn_Cancel->setTarget(target);
  btn_Cancel->setAction("onUserInfoCancel:");
  btn_Save = NSButton::make(NSMakeRect(kWindowWidth - 104, 16, 84, 28));
  btn_Save->setTarget(target);
  btn_Save->setAction("onUserInfoSave:");
  // Return triggers Save.
  btn_Save->setKeyEquivalent("\r");
  content->addSubview(btn_Cancel);
  content->addSubview(btn_Save);
  window->setDefaultButton(btn_Save);
  // Has to come last: it writes to every label and button created above.
  userInfoLanguageChanged();
}

void KQViewMeetingUserCtrl::userInfoLanguageChanged() {
  // A language change can arrive before the window has ever been opened. There is nothing to
  // relabel then, and the first build fetches the texts itself.
  if (!wndCtrl_UserInfo) return;
  if (auto window = std::dynamic_pointer_cast<KQWndColorTitlebarBase>(wndCtrl_UserInfo->window()))
    window->setTitlebarText(infoText("meetingUserView_UserInfoWnd_Title"));
  lab_UserName->setStringValue(infoText("meetingUserView_lab_UserName"));
  lab_NickName->setStringValue(infoText("meetingUserView_lab_NickName"));
  lab_Mobile->setStringValue(infoText("meetingUserView_lab_Mobile"));
  lab_Email->setStringValue(infoText("meetingUserView_lab_Email"));
  btn_Cancel->setTitle(infoText("meetingUserView_btn_Cancel"));
  btn_Save->setTitle(infoText("meetingUserView_btn_Save"));
}

void KQViewMeetingUserCtrl::showWndForUserInfo(const RoomUserInfoObj& user) {
  view();
  initUserInfoWindow();
  // Rights are read again at each showing, since the same fields serve the local user and others
  // in turn and a right may have changed in between.
  const bool editable = mayChangeUserInfo(user);
  for (const auto& field : {edit_NickName, edit_Mobile, edit_Email}) setFieldEnabled(field, editable);
  // A record may lack any of these strings. Its field is then emptied, so that no text of the
  // previously shown participant remains.
  auto text = [](const MutableText& value) { return value ? value->utf8() : std::string(); };
  edit_UserName->setStringValue(text(user.strUserName));
  edit_NickName->setStringValue(text(user.strNickName));
  edit_Mobile->setStringValue(text(user.strMobile));
  edit_Email->setStringValue(text(user.strEMail));
  // Save finds its participant through this id alone. It has to change together with the field
  // contents, or the input would be sent for someone else.
  m_userInfoUserID = int64_t(user.dwUserID);
  auto window = wndCtrl_UserInfo->window();
  if (!window->isVisible()) wndCtrl_UserInfo->showKQWindow();
  window->makeKeyAndOrderFront();
}

void KQViewMeetingUserCtrl::onUserInfoSave(const Id&) {
  auto window = wndCtrl_UserInfo ? wndCtrl_UserInfo->window() : nullptr;
  if (!window) return;
  // The record of the participant the window shows, also when another menu opened since.
  RoomUserInfoObj user;
  // The record is read afresh, so values other than the three edited ones go back as they are now,
  // not as they were when the window opened.
  const bool found = members::readUser(uint64_t(m_userInfoUserID), &user);
  // Without the right the fields could not change: there is nothing to send, and the
  // request would be one the local user may not make.
  if (found && !mayChangeUserInfo(user)) {
    wndCtrl_UserInfo->close();
    return;
  }
  const std::string nick = edit_NickName->stringValue(), mobile = edit_Mobile->stringValue(),
                    email = edit_Email->stringValue();
  const std::string fault = userInfoInputFault(nick, mobile, email);
  // The window stays open with the input untouched, so the user can correct it and save again.
  if (!fault.empty()) {
    showMsg(infoText(fault.c_str()), window);
    return;
  }
  // A participant who can no longer be read has no record to update, so the window just closes.
  if (found) {
    // New strings replace the record's pointers. The texts that came with the record are not
    // edited in place.
    user.strNickName = NSMutableString::make(nick);
    user.strMobile = NSMutableString::make(mobile);
    user.strEMail = NSMutableString::make(email);
    IMeetingWindow* meeting = IMeetingWindow::instance();
    if (auto room = meeting ? meeting->meetingRoomActionAdaptor() : nullptr) room->UserUpdateInfo(&user);
  }
  wndCtrl_UserInfo->close();
}

void KQViewMeetingUserCtrl::onUserInfoCancel(const Id&) {
  if (wndCtrl_UserInfo) wndCtrl_UserInfo->close();
}

// The alert is a sheet on the given window. It has one button and so no choice to report, which is
// why no completion handler is passed.
void KQViewMeetingUserCtrl::showMsg(const std::string& message, const std::shared_ptr<NSWindow>& parent) {
  auto alert = NSAlert::make();
  alert->setAlertStyle(NSAlertStyle::kWarning);
  alert->setMessageText("");
  alert->setInformativeText(message);
  alert->addButtonWithTitle(infoText("Common_String_Ok"));
  alert->beginSheetModalForWindow(parent, nullptr);
}
