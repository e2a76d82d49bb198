/*
 * Runs the wait between choosing a meeting room and being in it, with a progress window, a
 * password sheet, a language choice and error alerts. The front service reports numbered codes to
 * a callback, and each recognised code leads to a status text, a prompt, an alert or the way into
 * the meeting. Two counters, m_entry and m_handOver, are raised when an entry is left, so answers
 * that arrive late no longer match and are ignored. On success the window closes and the meeting
 * frame takes over; on cancel or error, control returns to the home or login window. Everything
 * works on the main thread except the posting of the device report.
 */
#include "ui/meeting/KQWndStartupRoomCtrl.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSFont.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "ui/app/GlobalMethods.h"
#include "ui/app/login/LanguagePanel.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/AppWindows.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/support/KQTools.h"
#include "ui/foundation/windows/NSAlertAdditions.h"
#include "ui/foundation/windows/TitleBarWindows.h"

namespace {

std::shared_ptr<KQWndStartupRoomCtrl> g_startupRoom;  // main thread
std::unique_ptr<StartupRoomPeers> g_startupPeers;     // main thread

// The peers are created on first use, so setPeers can put others in place beforehand. Setting a
// null pointer makes the next call here build the standard ones again.
StartupRoomPeers& Peers() {
  if (!g_startupPeers) g_startupPeers = StartupRoomPeers::standard();
  return *g_startupPeers;
}

// A key without a text gives an empty string, so labels and buttons can be filled without a null
// check.
std::string StartupText(const char* key) {
  auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : std::string();
}

void SetAppStep(int step) {
  if (auto* home = UiServices::homeWindow()) home->setApplicationStep(step);
}

std::shared_ptr<NSTextField> StartupLabel(NSRect frame, double size, const char* colour) {
  auto label = NSTextField::make(frame);
  label->setEditable(false);
  label->setBezeled(false);
  label->setDrawsBackground(false);
  label->setAlignment(NSTextAlignment::kCenter);
  label->setFont(NSFont::systemFontOfSize(size));
  label->setTextColor(kq_rgbByHexString(colour));
  return label;
}

// The action string must be one that performAction compares against, since that is where the click
// ends up.
NSButtonRef StartupButton(NSRect frame, const char* action, const std::shared_ptr<NSResponder>& target) {
  auto button = NSButton::make(frame);
  button->setTarget(target);
  button->setAction(action);
  return button;
}

// The window's and the password sheet's delegate: the controller answers.
class StartupRoomWindowDelegate final : public NSWindowDelegate {
 public:
  // The controller holds this delegate in m_delegate, so the reference back is weak; a shared one
  // would keep both alive forever. With the controller gone, windows may close and sheets keep the
  // position proposed to them.
  explicit StartupRoomWindowDelegate(const std::shared_ptr<KQWndStartupRoomCtrl>& owner) : m_owner(owner) {}
  bool windowShouldClose(NSWindow& window) override {
    auto owner = m_owner.lock();
    return owner ? owner->windowShouldClose(window) : true;
  }
  void windowWillClose(const NSNotification& notification) override {
    auto owner = m_owner.lock();
    // The password sheet reports here too, and its closing must not discard a waiting prompt,
    // hence the comparison with the start-up window.
    if (owner && notification.object() == owner->window()) owner->dropWaitingPasswordPrompt();
  }
  NSRect windowWillPositionSheet(NSWindow& window, NSWindow&, NSRect rect) override {
    auto owner = m_owner.lock();
    return owner ? owner->willPositionSheet(window, rect) : rect;
  }

 private:
  std::weak_ptr<KQWndStartupRoomCtrl> m_owner;
};

// The start-up room window of UiServices until the first call makes the singleton (and
// its window, in the application the program runs by then).
class StartupRoomOnFirstUse final : public IStartupRoomWindow {
 public:
  // Each call goes through instance(), so whichever comes first creates the controller and later
  // ones reuse it.
  void setIsReconnectModel(bool reconnect) override { KQWndStartupRoomCtrl::instance()->setIsReconnectModel(reconnect); }
  void showKQWindow() override { KQWndStartupRoomCtrl::instance()->showKQWindow(); }
  void startupMeetingRoom() override { KQWndStartupRoomCtrl::instance()->startupMeetingRoom(); }
};

StartupRoomOnFirstUse g_onFirstUse;

// Tells the first half of a UTF-16 pair: 0xD83D is one, while 0xDE00, a second half, is not.
bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

}  // namespace

std::shared_ptr<KQWndStartupRoomCtrl> KQWndStartupRoomCtrl::instance() {
  if (!g_startupRoom) {
    g_startupRoom = std::shared_ptr<KQWndStartupRoomCtrl>(new KQWndStartupRoomCtrl());
    // The window is requested after the shared pointer is stored because loadWindow calls
    // shared_from_this, which needs an owner and so cannot run from the constructor.
    g_startupRoom->window();
  }
  return g_startupRoom;
}

void KQWndStartupRoomCtrl::resetInstance() {
  // The entry in UiServices is withdrawn if it is still the one install() made; a window
  // registered by other code stays.
  if (UiServices::startupRoomWindow() == &g_onFirstUse) UiServices::setStartupRoomWindow(nullptr);
  if (!g_startupRoom) return;
  if (auto w = g_startupRoom->window()) w->close();
  g_startupRoom.reset();
}

void KQWndStartupRoomCtrl::setPeers(std::unique_ptr<StartupRoomPeers> peers) { g_startupPeers = std::move(peers); }

void KQWndStartupRoomCtrl::install() { UiServices::setStartupRoomWindow(&g_onFirstUse); }

std::shared_ptr<KQWndImageTitlebarBase> KQWndStartupRoomCtrl::imageWindow() {
  // The unchecked cast relies on loadWindow having set a KQWndImageTitlebarBase as the window.
  return std::static_pointer_cast<KQWndImageTitlebarBase>(window());
}

void KQWndStartupRoomCtrl::loadWindow() {
  auto self = std::static_pointer_cast<KQWndStartupRoomCtrl>(shared_from_this());
  auto w = KQWndImageTitlebarBase::make(NSMakeRect(0, 0, kWidth, kHeight), NSWindowStyleMaskTitled |
                                                                              NSWindowStyleMaskClosable |
                                                                              NSWindowStyleMaskMiniaturizable);
  // The window is closed and shown again for later entries, so closing must not release it; the
  // shared pointers decide its lifetime.
  w->setReleasedWhenClosed(false);
  auto content = w->contentView();
  load_Load = KQLoading::make(NSMakeRect((kWidth - KQLoading::kSide) / 2, 110, KQLoading::kSide, KQLoading::kSide));
  lab_State = StartupLabel(NSMakeRect(20, 72, kWidth - 40, 22), 14, "32374A");
  lab_Explain = StartupLabel(NSMakeRect(20, 24, kWidth - 40, 36), 12, "8A8F99");
  content->addSubview(load_Load);
  content->addSubview(lab_State);
  content->addSubview(lab_Explain);
  // The delegate has to exist before buildPasswordSheet runs, which gives the same object to the
  // sheet.
  m_delegate = std::make_shared<StartupRoomWindowDelegate>(self);
  w->setDelegate(m_delegate);
  setWindow(w);
  buildPasswordSheet();
  std::weak_ptr<KQWndStartupRoomCtrl> weak = self;
  // When a sheet on this window ends, a password prompt that was held back gets its turn. The
  // block holds the controller weakly, so the registration does not keep it alive.
  NSNotificationCenter::defaultCenter().addObserver(
      self,
      [weak](NSObject&, const NSNotification&) {
        if (auto ctrl = weak.lock()) ctrl->showWaitingPasswordPrompt();
      },
      "NSWindowDidEndSheetNotification", w);
}

void KQWndStartupRoomCtrl::buildPasswordSheet() {
  auto self = std::static_pointer_cast<KQWndStartupRoomCtrl>(shared_from_this());
  wnd_NeedPsd = NSPanel::make(NSMakeRect(0, 0, kSheetWidth, kSheetHeight),
                              NSWindowStyleMaskTitled | NSWindowStyleMaskClosable);
  wnd_NeedPsd->setReleasedWhenClosed(false);
  wnd_NeedPsd->setDelegate(m_delegate);
  auto content = wnd_NeedPsd->contentView();
  lab_RoomPsd = StartupLabel(NSMakeRect(16, 80, 110, 22), 13, "32374A");
  lab_RoomPsd->setAlignment(NSTextAlignment::kRight);
  edit_RoomPsd = NSSecureTextField::make(NSMakeRect(134, 78, kSheetWidth - 154, 26));
  edit_RoomPsd->setDrawsBackground(true);
  edit_RoomPsd->setBackgroundColor(kq_rgbByHexString("FFFFFF"));
  edit_RoomPsd->setBordered(true);
  // Makes controlTextDidChange see each edit, which is how the length limit is enforced while
  // typing.
  edit_RoomPsd->setDelegate(self);
  lab_Msg = StartupLabel(NSMakeRect(20, 54, kSheetWidth - 40, 18), 12, "F25555");
  lab_Msg->setAlignment(NSTextAlignment::kLeft);
  lab_Msg->setHidden(true);
  btn_Cancel = StartupButton(NSMakeRect(kSheetWidth - 200, 14, 84, 30), "onEnterPsdCancel:", self);
  btn_Ok = StartupButton(NSMakeRect(kSheetWidth - 104, 14, 84, 30), "onEnterPsdOK:", self);
  for (const std::shared_ptr<NSView>& view :
       std::initializer_list<std::shared_ptr<NSView>>{lab_RoomPsd, edit_RoomPsd, lab_Msg, btn_Cancel, btn_Ok})
    content->addSubview(view);
}

// Maps the action strings given to the two sheet buttons to their handlers and returns true for
// them; other actions go to the base class.
bool KQWndStartupRoomCtrl::performAction(const std::string& action, const Id& sender) {
  if (action == "onEnterPsdOK:") onEnterPsdOK();
  else if (action == "onEnterPsdCancel:") onEnterPsdCancel();
  else return KQWindowController::performAction(action, sender);
  return true;
}

void KQWndStartupRoomCtrl::windowDidLoad() {
  auto w = imageWindow();
  w->setTitlebarImage(NSImage::imageNamed("img-selectroom-titlebar"));
  wnd_NeedPsd->setDefaultButton(btn_Ok);
  isReconnectModel = false;
  isStartingUpRoom = false;
  // Remembers the unstretched width, which onBeforShowWindow restores after a long status text has
  // widened the window.
  defaultWindowWidth = static_cast<unsigned long>(w->frame().size.width);
  KQWindowController::windowDidLoad();
}

void KQWndStartupRoomCtrl::languageChanged() {
  imageWindow()->setTitlebarText(StartupText(isReconnectModel ? "startupMeetingRoomWnd_Title_Reconnect" : "MainTitle"));
  lab_State->setStringValue(StartupText("startupMeetingRoomWnd_lab_State"));
  lab_Explain->setStringValue(StartupText("startupMeetingRoomWnd_lab_Explain"));
  lab_RoomPsd->setStringValue(StartupText("startupMeetingRoomWnd_lab_RoomPsd"));
  lab_Msg->setStringValue(StartupText("startupMeetingRoomWnd_lab_Msg"));
  btn_Cancel->setTitle(StartupText("startupMeetingRoomWnd_btn_Cancel"));
  btn_Ok->setTitle(StartupText("startupMeetingRoomWnd_btn_Ok"));
}

// Undoes what the previous entry left: its alert and any widening by startupRoomState. With a
// default width of 400 and a label at x 20, a window grown to 540 returns to 400 and the label to
// 360.
void KQWndStartupRoomCtrl::onBeforShowWindow() {
  closeAlert();
  auto w = window();
  NSRect frame = w->frame();
  if (frame.size.width > double(defaultWindowWidth)) {
    frame.size.width = double(defaultWindowWidth);
    w->setFrame(frame);
    NSRect label = lab_State->frame();
    label.size.width = frame.size.width - 2 * label.origin.x;
    lab_State->setFrame(label);
  }
}

void KQWndStartupRoomCtrl::onAfterShowWindow() {
  // The main menu's preferences window, as the program installs it.
  if (auto* preferences = AppWindows::preferences()) preferences->closeSystemSet();
  // From here on, closing the window by its button counts as leaving the entry; windowShouldClose
  // checks this flag.
  isStartingUpRoom = true;
  SetAppStep(IHomeWindow::kStepStartupRoom);
  load_Load->startLoading();
}

void KQWndStartupRoomCtrl::startupMeetingRoom() {
  auto self = std::static_pointer_cast<KQWndStartupRoomCtrl>(shared_from_this());
  // A new entry: what the last one left waiting (its alert, its hand-over) goes.
  const uint64_t entry = leaveEntry();
  closeAlert();
  Peers().startupMeetingRoom([self, entry](NSInteger code, const std::string& text) {
    // The front service may still report an entry that was left or replaced.
    if (entry == self->m_entry) self->dispatchJoinCode(code, text);
  });
}

// Invalidates all that is pending: front service reports and the language sheet compare m_entry,
// the camera answer compares m_handOver. Returns the new entry number for a caller that starts
// another entry.
uint64_t KQWndStartupRoomCtrl::leaveEntry() {
  // A password typed for this room is not offered to the next prompt.
  edit_RoomPsd->setStringValue("");
  m_waitingPrompt = 0;
  ++m_handOver;
  return ++m_entry;
}

// Codes outside 0 to 6 are ignored. Codes 3 and 4 both ask for the password and differ in whether
// the message line is visible.
void KQWndStartupRoomCtrl::dispatchJoinCode(NSInteger code, const std::string& text) {
  switch (code) {
    case 0: startupRoomState(text); break;
    case 1:
    case 2: showErrorByErrorCode(true, text); break;
    case 3:
    case 4: needInputPassword(code); break;
    case 5: selectLanguageIfNeed(); break;
    case 6: showErrorByErrorCode(false, text); break;
    default: break;
  }
}

// Leaves the entry without opening another window, unlike backToRoomList. The entry is left before
// the cancel, so reports the cancel may cause are already stale.
void KQWndStartupRoomCtrl::quitStartup() {
  leaveEntry();
  Peers().cancelStartup();
  load_Load->stopLoading();
  window()->close();
}

// Shows a status text and widens the window when it does not fit. In a window 400 wide with a
// label at x 20 and 360 wide, a text of 500 ends at 520, so the window grows by 500 - 360 to 540
// and keeps a margin of 20 on both sides. It does not shrink again here.
void KQWndStartupRoomCtrl::startupRoomState(const std::string& text) {
  const double oldWidth = std::trunc(lab_State->frame().size.width);
  lab_State->setStringValue(text);
  lab_State->sizeToFit();
  NSRect label = lab_State->frame();
  const double right = std::trunc(label.origin.x) + std::trunc(label.size.width);
  auto w = window();
  NSRect frame = w->frame();
  if (right > frame.size.width) {
    frame.size.width += std::trunc(label.size.width) - oldWidth;
    w->setFrame(frame);
    w->center();
  }
  // A shorter text leaves the label its span of the window, so the centred text stays
  // in the middle instead of moving to the label's left edge.
  label.size.width = std::max(label.size.width, frame.size.width - 2 * label.origin.x);
  lab_State->setFrame(label);
}

// Shows the password sheet, or updates it in place when it is already up. The code is kept in
// m_promptCode so that showPromptMessage can restore the right message after a notice about
// length.
void KQWndStartupRoomCtrl::needInputPassword(NSInteger code) {
  m_promptCode = code;
  showPromptMessage();
  load_Load->stopLoading();
  auto w = window();
  auto shown = w->attachedSheet();
  if (shown && shown != wnd_NeedPsd) {
    // Another sheet is up: the prompt follows when it ends.
    m_waitingPrompt = code;
    return;
  }
  if (!shown) w->beginSheet(wnd_NeedPsd);
  wnd_NeedPsd->makeFirstResponder(edit_RoomPsd);
}

void KQWndStartupRoomCtrl::showWaitingPasswordPrompt() {
  if (!m_waitingPrompt || window()->attachedSheet()) return;
  // The waiting code is cleared before the call, so needInputPassword can store it again if
  // another sheet is in the way.
  needInputPassword(std::exchange(m_waitingPrompt, 0));
}

void KQWndStartupRoomCtrl::dropWaitingPasswordPrompt() { m_waitingPrompt = 0; }

void KQWndStartupRoomCtrl::showPromptMessage() {
  lab_Msg->setStringValue(StartupText("startupMeetingRoomWnd_lab_Msg"));
  // Code 3 asks without a message; code 4 shows it.
  lab_Msg->setHidden(m_promptCode == 3);
  m_toldTooLong = false;
}

NSRect KQWndStartupRoomCtrl::willPositionSheet(NSWindow& window, NSRect rect) {
  // Places the sheet from the window's current height: at a height of 300, y becomes 278. The
  // other values of the rectangle pass through.
  rect.origin.y = window.frame().size.height - 22;
  return rect;
}

// Cuts by UTF-16 units, not bytes, and returns text within the limit unchanged. With limit 4,
// three plain letters followed by an emoji take five units; the cut would fall inside the pair, so
// three letters remain.
std::string KQWndStartupRoomCtrl::firstCharacters(const std::string& text, unsigned long limit) {
  auto string = NSString::from(text);
  const std::u16string& units = string->utf16();
  if (units.size() <= limit) return text;
  unsigned long end = limit;
  // A pair split here would leave half a character; drop it whole.
  if (end > 0 && IsHighSurrogate(units[end - 1])) --end;
  return NSString::fromUTF16(units.substr(0, end))->utf8();
}

void KQWndStartupRoomCtrl::controlTextDidChange(const NSNotification& notification) {
  if (notification.object() != edit_RoomPsd) return;
  if (edit_RoomPsd->string().length() <= kRoomPasswordLength) {
    // The text fits again: the notice gives way to the prompt's own message.
    if (m_toldTooLong) showPromptMessage();
    return;
  }
  edit_RoomPsd->setStringValue(firstCharacters(edit_RoomPsd->stringValue(), kRoomPasswordLength));
  // The cut is told on the sheet rather than passing silently.
  lab_Msg->setStringValue(StartupText("startupMeetingRoomWnd_lab_PsdTooLong"));
  lab_Msg->setHidden(false);
  m_toldTooLong = true;
}

void KQWndStartupRoomCtrl::onEnterPsdOK() {
  window()->endSheet(wnd_NeedPsd);
  load_Load->startLoading();
  // The password is copied before the field is cleared, and the field is cleared before the
  // password is sent, so a prompt that follows starts empty.
  const std::string password = edit_RoomPsd->stringValue();
  edit_RoomPsd->setStringValue("");
  Peers().inputMeetingPassword(password);
}

void KQWndStartupRoomCtrl::onEnterPsdCancel() {
  window()->endSheet(wnd_NeedPsd);
  edit_RoomPsd->setStringValue("");
  backToRoomList();
}

// Decides whether the user must choose a language first. Rooms without multiple languages are
// entered directly, a translator receives their own source language, and others get the panel and
// enter when its sheet ends.
void KQWndStartupRoomCtrl::selectLanguageIfNeed() {
  StartupRoomPeers& peers = Peers();
  const uint64_t userId = peers.localUserId();
  RoomInfoObj room;
  peers.currentRoom(room);
  if (!room.bEnableMultiLanguage) {
    enterMeetingRoom();
    return;
  }
  if (peers.isTranslateUser(userId)) {
    peers.writeReceiveLanguage(userId, peers.sourceLanguageOf(userId));
    enterMeetingRoom();
    return;
  }
  auto panel = LanguagePanel::make();
  auto w = window();
  panel->setParent(w);
  std::weak_ptr<KQWndStartupRoomCtrl> weak = std::static_pointer_cast<KQWndStartupRoomCtrl>(shared_from_this());
  // The sheet also ends when the window closes; an entry left by then is not entered.
  w->beginSheet(panel, [weak, entry = m_entry] {
    auto self = weak.lock();
    if (self && self->m_entry == entry) self->enterMeetingRoom();
  });
}

// Asks for the camera and enters the meeting once an answer comes, whether access was granted or
// not. Each call takes a new number, so an earlier request still pending can no longer trigger the
// hand-over.
void KQWndStartupRoomCtrl::enterMeetingRoom() {
  load_Load->stopLoading();
  std::weak_ptr<KQWndStartupRoomCtrl> weak = std::static_pointer_cast<KQWndStartupRoomCtrl>(shared_from_this());
  const uint64_t handOver = ++m_handOver;
  Peers().requestCameraAccess([weak, handOver](bool) {
    auto self = weak.lock();
    if (self && self->m_handOver == handOver) self->handOver();
  });
}

void KQWndStartupRoomCtrl::handOver() {
  ++m_handOver;  // once per entry, however often the answer comes
  closeAlert();
  window()->close();
  isStartingUpRoom = false;
  SetAppStep(IHomeWindow::kStepInMeeting);
  // The meeting frame is created before it is shown and started, and the devices are opened last.
  // Without a frame class these steps are skipped, but the device report is still queued.
  if (auto* frames = UiServices::meetingFrameClass()) {
    frames->instanceAndInitAction();
    frames->showKQWindow();
    frames->startMeetingRoom();
    frames->openCameraAndMicrophoneIfNeed();
  }
  queueDeviceReport();
}

void KQWndStartupRoomCtrl::queueDeviceReport() {
  // Everything the report needs is read here, on the main thread; the background task
  // only posts it.
  StartupRoomPeers::DeviceReportPoster post = Peers().deviceReportPoster();
  // An empty poster means no report is wanted, so the room data is not read.
  if (!post) return;
  RoomInfoObj room;
  Peers().currentRoom(room);
  LocalFeatureJSONModel model;
  model.appKey = GlobalMethods::appKey(true) ? GlobalMethods::appKey(true)->utf8() : std::string();
  model.version = GlobalMethods::productVersion() ? GlobalMethods::productVersion()->utf8() : std::string();
  model.meetingObj.bpartnerId = int64_t(room.dwCompanyID);
  model.meetingObj.meetingStatus = "in";
  // The task owns its copies of the poster and the model and does not touch the controller, which
  // may be gone by the time it runs.
  dispatchGlobalAsync([post = std::move(post), model = std::move(model)] { post(model); });
}

// The flag is ignored, so codes 1, 2 and 6 look the same to the user. An earlier alert is closed
// first, since one member holds the current one.
void KQWndStartupRoomCtrl::showErrorByErrorCode(bool, const std::string& text) {
  closeAlert();
  alert = NSAlert::make();
  alert->addButtonWithTitle(StartupText("Common_String_Ok"));
  alert->setMessageText("");
  alert->setInformativeText(text);
  alert->setAlertStyle(NSAlertStyle::kWarning);
  std::weak_ptr<KQWndStartupRoomCtrl> weak = std::static_pointer_cast<KQWndStartupRoomCtrl>(shared_from_this());
  alert->beginSheetModalForWindow(window(), [weak](long response) {
    auto self = weak.lock();
    if (!self || response != NSAlert::kAlertFirstButtonReturn) return;
    auto* frames = UiServices::meetingFrameClass();
    // A meeting frame that already exists is shut down before the room list returns.
    if (frames && frames->bExistInstance()) {
      frames->quitMeetingRoom();
      frames->destroyMainFrame();
    }
    self->backToRoomList();
    self->alert = nullptr;
  });
}

void KQWndStartupRoomCtrl::closeAlert() {
  if (!alert) return;
  // The member is emptied before the sheet closes, so code reached from the closing finds no alert
  // and does not close it twice.
  NSAlertRef shown = std::exchange(alert, nullptr);
  NSAlertBLAdd::closeSheetModal(shown);
}

// The common way out for cancel, error and the window's close button. After the entry is
// cancelled, a user who came in without registering gets the login window; others get the home
// window, and an account that is not a public login signs in again when online support is absent.
void KQWndStartupRoomCtrl::backToRoomList() {
  leaveEntry();
  StartupRoomPeers& peers = Peers();
  load_Load->stopLoading();
  peers.cancelStartup();
  window()->close();
  if (peers.loginWithUnRegister()) {
    peers.showLoginWindowAfterUrlLogin();
    return;
  }
  if (auto* home = UiServices::homeWindow()) home->showHomeWindow();
  if (!peers.isPublicLoginType() && !KQTools::isSupportOnline()) peers.reloginAccount();
}

bool KQWndStartupRoomCtrl::windowShouldClose(NSWindow& closing) {
  // A hand-over still waiting for the camera answer is dropped.
  ++m_handOver;
  // One delegate serves both windows, so the sheet is told apart by address. Closing it ends the
  // sheet and clears the typed password.
  if (&closing == wnd_NeedPsd.get()) {
    window()->endSheet(wnd_NeedPsd);
    edit_RoomPsd->setStringValue("");
    return true;
  }
  if (&closing == window().get() && isStartingUpRoom) backToRoomList();
  return true;
}
