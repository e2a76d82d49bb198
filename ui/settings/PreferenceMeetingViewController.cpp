/*
 * Lays out the meeting pane in hand-computed frames, fills it from the recent servers and the
 * stored switches, and lets OK check, store and try a login server. The controls name their
 * actions as strings, which performAction turns into method calls. Whether the server fields work
 * follows from two facts, the step kept in m_step and the state of setLoginServerBtn, and a change
 * of either goes through setServerFieldsEnabled. The server request, the version prompt and the
 * fetch of the download address finish later, so their callbacks hold the pane weakly. Messages
 * and prompts share beginAlert, which keeps one alert at a time in m_alert.
 */
#include "ui/settings/PreferenceMeetingViewController.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/appkit/NSFont.h"
#include "platform/appkit/NSLayoutConstraint.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSValue.h"
#include "platform/open_url.h"
#include "ui/app/cache/KQDataManager.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/app/front/PrivateServerLoginInfos.h"
#include "ui/app/login/KQWndLoginCtrl.h"
#include "ui/app/login/LoginInputRules.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/KQTools.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/foundation/support/UiServices.h"
#include "ui/foundation/windows/NSAlertAdditions.h"
#include "ui/settings/PreferencePaneLayout.h"

namespace {

using preferencepane::Place;

// A null string reads as empty, so callers can pass an absent address, port or version straight
// in.
std::string Utf8(const std::shared_ptr<NSString>& text) { return text ? text->utf8() : std::string(); }

// Cuts the field's text to max UTF-16 units, as the field counts them.
void ClipField(NSTextField& field, size_t max) {
  // The limit counts UTF-16 units, not UTF-8 bytes. Text within the limit returns before the field
  // is written, so ordinary typing does not reset it. With max 5, "808012" becomes "80801".
  const auto value = NSString::from(field.stringValue());
  if (value->length() <= max) return;
  field.setStringValue(NSString::fromUTF16(value->utf16().substr(0, max))->utf8());
}

// The action must also stand in performAction's table, or the click goes on to the base class. The
// title is left to languageChanged.
std::shared_ptr<NSButton> MeetingCheckBox(const std::shared_ptr<NSResponder>& target, const char* action) {
  auto box = NSButton::make();
  box->setButtonType(NSButtonType::kSwitch);
  box->setTarget(target);
  box->setAction(action);
  return box;
}

}  // namespace

std::shared_ptr<PreferenceMeetingViewController> PreferenceMeetingViewController::init() {
  return create<PreferenceMeetingViewController>();
}

PreferenceMeetingViewController::~PreferenceMeetingViewController() {
  // The observer's block holds the pane only weakly, so this is about not leaving a dead
  // registration in the notification center. m_stepObserver is empty when setupNotifi never ran.
  if (m_stepObserver) NSNotificationCenter::defaultCenter().removeObserver(m_stepObserver.get());
}

std::shared_ptr<PreferenceMeetingViewController> PreferenceMeetingViewController::Self() {
  // Works only once a shared_ptr owns the pane, so it cannot be used in the constructor or the
  // destructor.
  return std::static_pointer_cast<PreferenceMeetingViewController>(shared_from_this());
}

MeetingFrontService& PreferenceMeetingViewController::front() {
  // The service is resolved at the first use and then kept, so setFrontService has to come before
  // that. In this pane viewDidLoad already asks for it.
  if (!m_front) m_front = MeetingFrontService::instance();
  return *m_front;
}

std::string PreferenceMeetingViewController::text(const char* key) const { return preferencepane::Text(key); }

void PreferenceMeetingViewController::loadView() {
  BLViewController::loadView();
  // setupUI measures from the root's top edge through its height, so this size has to be in place
  // before the controls are laid out.
  view()->setFrameSize({kWidth, kHeight});
}

void PreferenceMeetingViewController::setupUI() {
  BLViewController::setupUI();
  auto self = Self();
  auto root = view();
  preferencepane::WhiteBackground(*root);

  serverLabel = preferencepane::Label("LoginServer");
  Place(*root, serverLabel, 30, 30, preferencepane::LabelWidth(*serverLabel), preferencepane::kLabelHeight);
  serverBox = preferencepane::GroupBox();
  Place(*root, serverBox, 30, preferencepane::Bottom(*root, *serverLabel) + 9, 450, 160);

  setLoginServerBtn = MeetingCheckBox(self, "onSetLoginServerBtn:");
  Place(*serverBox, setLoginServerBtn, 20, 15, 170, 18);
  addressLabel = preferencepane::Label("loginWnd_lab_SrvAddress");
  portLabel = preferencepane::Label("loginWnd_lab_Port");
  // Both labels get the wider of the two widths, so the address and port fields start at the same
  // x. Widths of 60 and 34 give 60 for both, and fieldX becomes 20 + 60 + 8 = 88.
  const double labelWidth = std::max(preferencepane::LabelWidth(*addressLabel), preferencepane::LabelWidth(*portLabel));
  Place(*serverBox, addressLabel, 20, 15 + 23, labelWidth, preferencepane::kLabelHeight);
  // The label spans 38 to 55 from the box's top, so its middle is 46.5. The combo box, 22 high,
  // goes 11 above that and runs from 35.5 to 57.5, centred on its label.
  const double addressMid = 15 + 23 + preferencepane::kLabelHeight / 2;
  addressPopBtn = KQComboBox::make();
  // The list holds no rows of its own: it asks this pane through the data source methods below,
  // which read PrivateServerLoginInfos at each call.
  addressPopBtn->setUsesDataSource(true);
  addressPopBtn->setDataSource(self);
  addressPopBtn->setDelegate(self);
  preferencepane::NoFocusRing(*addressPopBtn);
  preferencepane::FieldBorder(*addressPopBtn);
  const double fieldX = 20 + labelWidth + 8;
  Place(*serverBox, addressPopBtn, fieldX, addressMid - 11, 160, 22);

  // The port row starts at 15 + 23 + 17 + 20 = 75. OK then lands at 75 + 17 + 22 = 114 and ends at
  // 136, inside the box's 160.
  const double portTop = 15 + 23 + preferencepane::kLabelHeight + 20;
  Place(*serverBox, portLabel, 20, portTop, labelWidth, preferencepane::kLabelHeight);
  portField = BRNumberField::make();
  portField->setDelegate(self);
  portField->setBackgroundColor(NSColor::whiteColor());
  portField->setFont(NSFont::systemFontOfSize(11));
  preferencepane::NoFocusRing(*portField);
  preferencepane::FieldBorder(*portField);
  Place(*serverBox, portField, fieldX, portTop + preferencepane::kLabelHeight / 2 - 11, 60, 22);

  auto ok = okBtn();
  // The base places its OK at the bottom right of the view; here it sits in the box.
  ok->removeFromSuperview();
  // A constraint on the button with no second item fixes its own width or height and would compete
  // with the frame given by Place. They are gathered first and removed in a second loop, so the
  // list is not changed while it is walked.
  std::vector<const NSLayoutConstraint*> ownSize;
  for (const auto& constraint : ok->constraints())
    if (constraint->firstItem() == ok && !constraint->secondItem()) ownSize.push_back(constraint.get());
  for (const NSLayoutConstraint* constraint : ownSize) ok->removeConstraint(constraint);
  // Lets the frame set by Place decide the button's position and size again, in place of Auto
  // Layout constraints.
  ok->setTranslatesAutoresizingMaskIntoConstraints(true);
  ok->titleLab()->setText(NSString::from("systemSetWnd_btn_Sure"));
  ok->setTextColor(NSColor::whiteColor());
  ok->setBkgdColor(kq_rgbByHexString("5AA4F7"));
  setBorderWithCornerRadius(*ok, 4, kq_rgbByHexString("C6CCD8"), 1);
  Place(*serverBox, ok, 20, portTop + preferencepane::kLabelHeight + 22, 80, 22);

  meetingLabel = preferencepane::Label("MeetingSettrings");
  Place(*root, meetingLabel, 30, preferencepane::Bottom(*root, *serverBox) + 20,
        preferencepane::LabelWidth(*meetingLabel), preferencepane::kLabelHeight);
  meetingBox = preferencepane::GroupBox();
  Place(*root, meetingBox, 30, preferencepane::Bottom(*root, *meetingLabel) + 9, 450, 90);
  openMicrophoneBtn = MeetingCheckBox(self, "openMicrophoneBtnAction:");
  Place(*meetingBox, openMicrophoneBtn, 20, 17, 200, 18);
  openCameraBtn = MeetingCheckBox(self, "openCameraBtnAction:");
  Place(*meetingBox, openCameraBtn, 20, 17 + 18 + 23, 200, 18);
  // Comes last because it sets titles on three checkboxes, and the final one is created just
  // above.
  languageChanged();
}

void PreferenceMeetingViewController::viewDidLoad() {
  BLViewController::viewDidLoad();
  // The checkbox state has to be set before applyStep, which reads it to decide whether the
  // address and port fields can be edited.
  setLoginServerBtn->setState(front().isCustomServer() ? NSControlStateValueOn : NSControlStateValueOff);
  auto& servers = PrivateServerLoginInfos::sharedInstance();
  if (servers.serverInfos()->count() > 0) {
    addressPopBtn->reloadData();
    // The last entry of the list is offered, for example index 2 of three servers. When
    // serverLoginInfo returns null, both fields keep what they hold.
    if (auto last = serverLoginInfo(long(servers.serverInfos()->count()) - 1)) {
      addressPopBtn->setStringValue(Utf8(last->address));
      portField->setStringValue(Utf8(last->port));
    }
  }
  auto* home = UiServices::homeWindow();
  // Without a home window the pane acts as at the login step, so the server controls are usable.
  applyStep(home ? home->applicationStep() : IHomeWindow::kStepLogin);
  openMicrophoneBtn->setState(KQDataManager::shared().isOpenMicrophone() ? NSControlStateValueOn : NSControlStateValueOff);
  openCameraBtn->setState(KQDataManager::shared().isOpenCamera() ? NSControlStateValueOn : NSControlStateValueOff);
}

void PreferenceMeetingViewController::setupNotifi() {
  // The notification center keeps the block for as long as it is registered. A strong pointer in
  // it would keep the pane alive, and the destructor that removes the observer would never run.
  std::weak_ptr<PreferenceMeetingViewController> weak = Self();
  m_stepObserver = NSNotificationCenter::defaultCenter().addObserverForName(
      kNotificationAppStepTypeChange, nullptr, nullptr, [weak](const NSNotification& note) {
        auto self = weak.lock();
        // A notification whose object is not a number is ignored and the last step stays in force.
        auto step = std::dynamic_pointer_cast<NSNumber>(note.object());
        if (self && step) self->applyStep(int(step->integerValue()));
      });
}

void PreferenceMeetingViewController::languageChanged() {
  // The call may come before setupUI has built the controls. One check is enough for the three
  // checkboxes, since setupUI creates them in one run. The labels need nothing here because they
  // are bound to their text keys.
  if (!setLoginServerBtn) return;
  openCameraBtn->setTitle(text("VideoOn"));
  openMicrophoneBtn->setTitle(text("MicMute"));
  setLoginServerBtn->setTitle(text("SetTheLoginServerAddress"));
}

void PreferenceMeetingViewController::applyStep(int step) {
  // Stored first, because setServerFieldsEnabled works from m_step. OK depends on the step alone
  // and not on the checkbox, so a user can clear the box and press OK to go back to login type 0.
  m_step = step;
  const bool login = step == IHomeWindow::kStepLogin;
  setLoginServerBtn->setEnabled(login);
  setServerFieldsEnabled();
  okBtn()->setBl_enable(login);
}

void PreferenceMeetingViewController::setServerFieldsEnabled() {
  // Both conditions are needed: a ticked box outside the login step leaves the fields locked, and
  // so does an empty box at the login step.
  const bool on = m_step == IHomeWindow::kStepLogin && setLoginServerBtn->state() == NSControlStateValueOn;
  for (NSTextField* field : {static_cast<NSTextField*>(addressPopBtn.get()), static_cast<NSTextField*>(portField.get())}) {
    field->setEditable(on);
    field->setSelectable(on);
    field->setEnabled(on);
  }
}

// Ticking the box only unlocks the fields. The choice is stored when OK is pressed.
void PreferenceMeetingViewController::onSetLoginServerBtn(const Id&) { setServerFieldsEnabled(); }

long PreferenceMeetingViewController::numberOfItemsInComboBox(NSComboBox&) {
  return long(PrivateServerLoginInfos::sharedInstance().serverInfos()->count());
}

std::string PreferenceMeetingViewController::comboBoxObjectValueForItemAtIndex(NSComboBox&, long index) {
  // A row that is out of range or yields no server shows as empty text.
  auto server = serverLoginInfo(index);
  return server ? Utf8(server->address) : std::string();
}

unsigned long PreferenceMeetingViewController::comboBoxIndexOfItemWithStringValue(NSComboBox&, const std::string& text) {
  const int64_t index = PrivateServerLoginInfos::sharedInstance().indexAtAddress(text);
  // The two "not found" values belong to different types, so the server list's own marker is
  // translated to the one a combo box expects rather than cast.
  return index == PrivateServerLoginInfos::kNotFound ? NSNotFound : static_cast<unsigned long>(index);
}

std::shared_ptr<PrivateServerObj> PreferenceMeetingViewController::serverLoginInfo(long index) {
  const auto& servers = PrivateServerLoginInfos::sharedInstance().serverInfos();
  // A combo box reports -1 when nothing is selected, and that ends here as null. With three
  // servers the indices 0 to 2 pass. Callers must be ready for null.
  if (index < 0 || static_cast<uint64_t>(index) >= servers->count()) return nullptr;
  return PrivateServerLoginInfos::unarchiveServer(servers->objectAtIndex(static_cast<uint64_t>(index)));
}

void PreferenceMeetingViewController::fillPortFromSelection() {
  // With no matching server the port already typed is left alone.
  if (auto server = serverLoginInfo(addressPopBtn->indexOfSelectedItem())) portField->setStringValue(Utf8(server->port));
}

void PreferenceMeetingViewController::comboBoxSelectionIsChanging(const NSNotification&) { fillPortFromSelection(); }
// A row picked without moving through the list first (a click on it) fills in its port too.
void PreferenceMeetingViewController::comboBoxSelectionDidChange(const NSNotification&) { fillPortFromSelection(); }

void PreferenceMeetingViewController::controlTextDidChange(const NSNotification& note) {
  // The sender is recognised by pointer identity, since both fields report to this one delegate
  // method.
  const auto* field = note.object().get();
  if (field == addressPopBtn.get()) ClipField(*addressPopBtn, kAddressMax);
  else if (field == portField.get()) ClipField(*portField, kPortMax);
}

void PreferenceMeetingViewController::okBtnAction(const Id&) {
  // The three inputs are read once, so the values that were checked are the same ones that are
  // stored below.
  const bool on = setLoginServerBtn->state() == NSControlStateValueOn;
  const std::string address = addressPopBtn->stringValue();
  const std::string port = portField->stringValue();
  // Checked before anything is stored: a refused server leaves the login type as it was.
  if (on) {
    // CheckServer answers with the text key of the refusal, or an empty string when the address
    // and port pass. The check runs only with the box ticked.
    const std::string refused = loginrules::CheckServer(address, port);
    if (!refused.empty()) {
      showMsg(text(refused.c_str()), view()->window());
      return;
    }
  }
  // The login type, the service flag and the server are all updated before
  // kq_requestEntranceConfig goes out, so the request starts from the new choice and not the
  // previous one.
  front().setLoginType(on ? 1 : 0);
  front().loginInfo->customService = on ? 1 : 0;
  KQWndLoginCtrl::instance()->updateServerWithCustom(on, address, port);
  front().loginInfo->requestConfig = 0;
  std::weak_ptr<PreferenceMeetingViewController> weak = Self();
  // Code 1 brings the server's version, which still has to pass checkServerVersion. Code -1 is
  // shown as a version that is too low, and other codes give the general error. If the pane has
  // gone by then, nothing is shown.
  front().kq_requestEntranceConfig([weak](NSInteger code, NSInteger, const std::shared_ptr<NSString>& version) {
    auto self = weak.lock();
    if (!self) return;
    if (code == 1) {
      self->checkServerVersion(Utf8(version));
      return;
    }
    self->showMsg(self->text(code == -1 ? "ServiceVersionTooLow" : "File_Error_2"), self->view()->window());
  });
}

bool PreferenceMeetingViewController::checkServerVersion(const std::string& version) {
  // true comes back without showing anything. false comes back at once, while the prompt is still
  // open, so it says nothing about what the user will choose.
  if (loginrules::ServerVersionSupported(version, front().isPublicLoginType())) return true;
  auto alert = NSAlert::make();
  // Download is added first, which makes it the button reported as kAlertFirstButtonReturn below.
  // Changing the order would make Cancel start the download.
  alert->addButtonWithTitle(text("Download"));
  alert->addButtonWithTitle(text("Common_String_Cancel"));
  alert->setMessageText("");
  alert->setInformativeText(text("DownloadInstallSpecificVersion"));
  alert->setAlertStyle(NSAlertStyle::kWarning);
  std::weak_ptr<PreferenceMeetingViewController> weak = Self();
  beginAlert(alert, [weak](long response) {
    auto self = weak.lock();
    if (!self || response != NSAlert::kAlertFirstButtonReturn) return;
    // The fetch's result arguments are ignored: openDownloadAddress judges by configUrl itself, so
    // a failed fetch that leaves it empty ends in the failure message. The weak pointer is locked
    // again because the pane may close during the fetch.
    self->front().kq_fetchServerAddresses([weak](NSInteger, bool) {
      if (auto again = weak.lock()) again->openDownloadAddress();
    });
  });
  return false;
}

void PreferenceMeetingViewController::openDownloadAddress() {
  // An empty address only shows the message. One that is present but refused is also logged, by
  // its length and not its text, so the address itself stays out of the log.
  const std::string url = front().configUrl;
  if (url.empty() || !KQTools::isOpenableUpdateUrl(url)) {
    if (!url.empty()) UiLogLine("PreferenceMeeting: download address refused, not an absolute https address (%zu characters)", url.size());
    showMsg(text("FailedObtainDownload"), view()->window());
    return;
  }
  std::string reason;
  if (platform::OpenUrl(url, &reason)) return;
  UiLogLine("PreferenceMeeting: the download page could not be opened: %s", reason.c_str());
  // Pressing Download with no browser to start must not look like it worked.
  showMsg(text("FailedObtainDownload"), view()->window());
}

void PreferenceMeetingViewController::showMsg(const std::string& message, const std::shared_ptr<NSWindow>&) {
  auto alert = NSAlert::make();
  alert->addButtonWithTitle(text("Common_String_Ok"));
  alert->setMessageText("");
  alert->setInformativeText(message);
  alert->setAlertStyle(NSAlertStyle::kWarning);
  // There is nothing to do after a plain message, and beginAlert skips an empty completion.
  beginAlert(alert, nullptr);
}

void PreferenceMeetingViewController::beginAlert(const std::shared_ptr<NSAlert>& alert, std::function<void(long)> done) {
  // m_alert takes the new alert before the old one is closed. If B replaces A, A's completion then
  // finds B in m_alert, sees that it is not A, and leaves it. Closing first would let a late
  // completion of A clear B.
  if (auto shown = std::exchange(m_alert, alert)) NSAlertBLAdd::closeSheetModal(shown);
  NSAlertBLAdd::installSheetRule();
  std::weak_ptr<PreferenceMeetingViewController> weak = Self();
  // The raw pointer is only compared, never followed, so it does no harm if the alert is gone.
  // Capturing the shared pointer could let the alert keep itself alive through its own completion.
  alert->beginSheetModalForWindow(view()->window(), [weak, shown = alert.get(), done = std::move(done)](long response) {
    auto self = weak.lock();
    // Cleared before done runs, because done may lead to another alert, which should not find this
    // finished one still recorded. done is called even when the pane is gone, so it has to check
    // its own weak pointer.
    if (self && self->m_alert.get() == shown) self->m_alert.reset();
    if (done) done(response);
  });
}

void PreferenceMeetingViewController::openMicrophoneBtnAction(const Id&) {
  // Takes effect with the click. Unlike the server settings, the microphone and camera switches do
  // not wait for OK.
  KQDataManager::shared().setIsOpenMicrophone(openMicrophoneBtn->state() == NSControlStateValueOn);
}

void PreferenceMeetingViewController::openCameraBtnAction(const Id&) {
  KQDataManager::shared().setIsOpenCamera(openCameraBtn->state() == NSControlStateValueOn);
}

bool PreferenceMeetingViewController::performAction(const std::string& action, const Id& sender) {
  using Action = void (PreferenceMeetingViewController::*)(const Id&);
  // The names must match the strings given to the checkboxes in setupUI, colon included. A name
  // not listed here is offered to the base class.
  static const std::pair<const char*, Action> kActions[] = {
      {"onSetLoginServerBtn:", &PreferenceMeetingViewController::onSetLoginServerBtn},
      {"openMicrophoneBtnAction:", &PreferenceMeetingViewController::openMicrophoneBtnAction},
      {"openCameraBtnAction:", &PreferenceMeetingViewController::openCameraBtnAction},
  };
  for (const auto& [name, method] : kActions) {
    if (action != name) continue;
    (this->*method)(sender);
    return true;
  }
  return BLViewController::performAction(action, sender);
}
