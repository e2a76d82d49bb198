/*
 * Builds the meeting window's bottom bar and keeps its controls in step with the audio engine, the
 * system's default devices, the stored audio parameters and the network state. Control clicks
 * arrive as action names in performAction, which passes them to the handlers. A volume change can
 * start at a slider, at a mute button, in the system or in received parameters, and each source
 * has its own method that updates the rest. languageChanged fills the texts and starts the network
 * poll, initStatusBar prepares the bar for a meeting, and destroy stops the poll and the volume
 * watcher. The controls exist only once the view is loaded, so entry points load it on demand.
 */
#include "ui/meeting/panels/KQViewStatusBarCtrl.h"

#include <algorithm>

#include "platform/appkit/NSColor.h"
#include "platform/appkit/NSCursor.h"
#include "platform/appkit/NSImage.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/open_url.h"
#include "ui/bridges/window/MediaAuthorization.h"
#include "ui/bridges/adaptors/ConfConfigAdaptor.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/MeetingRoomStateAdaptor.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/bridges/adaptors/VideoChannelMgrAdaptor.h"
#include "ui/foundation/models/MediaParamObjects.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/models/WndStateObjects.h"
#include "ui/foundation/models/tagOEMInfoObj.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"
#include "ui/meeting/services/AudioDeviceSource.h"
#include "ui/meeting/services/NSSoundVolume.h"

namespace {

// A button in state 0 ignores clicks: the handlers toggle only between 1 and 2.
constexpr long kStateDisabled = 0, kStateOn = 1, kStateOff = 2;

// The stored audio parameters, changed and written back.
void ChangeStoredAudioParam(const std::function<void(AudioParamObj&)>& change) {
  // The whole parameter object is read, changed and written back, so that a change to one volume
  // keeps the other fields. Without a config the change is never run.
  auto config = ConfDataContainerAdaptor::getInstance()->config;
  if (!config) return;
  AudioParamObj param;
  config->ReadAudioParam(&param);
  change(param);
  config->WriteAudioParam(&param);
}

// The stem "micro" gives img-statusbar-micro-disable for the disabled look, then
// img-statusbar-micro and img-statusbar-micro-none as the added states, in that order.
void Images(KQImageStateButton& button, const char* stem) {
  const std::string base = std::string("img-statusbar-") + stem;
  button.setStateButtonType(2);
  button.setDisableImage(NSImage::imageNamed(base + "-disable"));
  button.addStateImage(NSImage::imageNamed(base));
  button.addStateImage(NSImage::imageNamed(base + "-none"));
}

std::shared_ptr<NSTextField> Label(NSRect frame) {
  auto label = NSTextField::make(frame);
  label->setBordered(false);
  label->setEditable(false);
  label->setDrawsBackground(false);
  return label;
}

// Reads the OEM information anew on every call and picks one text by member pointer. A missing
// text comes back as an empty string, so callers need only one test.
std::string Oem(const MutableText tagOEMInfoObj::*field) {
  tagOEMInfoObj oem;
  KQCommonString::readOemInfo(oem);
  const auto& text = oem.*field;
  return text ? text->utf8() : "";
}

}  // namespace

const char* const KQViewStatusBarCtrl::kRemoteAudioParamMovesSystemVolume = "kRemoteAudioParamMovesSystemVolume";

// The hooks look the main window up when called instead of capturing it, so a Host can be built
// before that window exists and does not keep it alive. With no window, checkNetState answers 0,
// which updateNetState treats as a lost network.
KQViewStatusBarCtrl::Host KQViewStatusBarCtrl::meetingWindowHost() {
  Host host;
  host.checkNetState = []() -> int64_t {
    auto window = KQWndMainFrameCtrl::instance();
    auto action = window ? window->meetingRoomActionAdaptor() : nullptr;
    return action ? int64_t(action->checkNetState()) : 0;
  };
  host.window = [] {
    auto window = KQWndMainFrameCtrl::instance();
    return window ? window->window() : nullptr;
  };
  host.wndState = []() -> std::shared_ptr<RoomWndStateObj> {
    auto window = KQWndMainFrameCtrl::instance();
    return window ? window->MainframeWndState : nullptr;
  };
  host.applyWndState = [](const std::shared_ptr<RoomWndStateObj>& state) {
    if (auto window = KQWndMainFrameCtrl::instance()) window->meetingRoomWndStateChanged(state);
  };
  host.setIsForbidCamera = [](bool forbid) {
    if (auto window = KQWndMainFrameCtrl::instance()) window->setIsForbidCamera(forbid);
  };
  host.participantsCount = [] {
    auto window = KQWndMainFrameCtrl::instance();
    return window && window->viewCtrl_MeetingUser ? window->viewCtrl_MeetingUser->participantsCount() : 0;
  };
  return host;
}

std::shared_ptr<KQViewStatusBarCtrl> KQViewStatusBarCtrl::make() { return std::make_shared<KQViewStatusBarCtrl>(); }

// Repeats the stops made by destroy, for a bar released without that call. The observers are
// removed only here, because viewDidLoad registers them once for the life of the bar.
KQViewStatusBarCtrl::~KQViewStatusBarCtrl() {
  if (timer_NetState) timer_NetState->invalidate();
  if (m_watchingVolumes) NSSoundVolume::stopVolumeListeners();
  for (const auto& token : m_volumeObservers) NSNotificationCenter::defaultCenter().removeObserver(token.get());
}

// Needs a shared_ptr that already owns the bar, so it cannot be used in a constructor or in the
// destructor.
std::shared_ptr<KQViewStatusBarCtrl> KQViewStatusBarCtrl::self() {
  return std::static_pointer_cast<KQViewStatusBarCtrl>(shared_from_this());
}

// A key without a string is returned as it is, so the control shows the key instead of staying
// blank.
std::string KQViewStatusBarCtrl::text(const std::string& key) const {
  auto found = KQCommonString::getCommonStringByKey(key);
  return found ? found->utf8() : key;
}

// The fraction is cut off, not rounded: 0.505 gives 50.5 and so 50, while 0.005 gives 0.
int KQViewStatusBarCtrl::sliderValueOf(float deviceVolume) { return int(deviceVolume * 100.0f); }

void KQViewStatusBarCtrl::loadView() {
  auto view = NSView::make(NSMakeRect(0, 0, kWidth, kHeight));
  view->setAutoresizingMask(NSViewWidthSizable);
  setView(view);
  view_Botton = NSView::make(view->bounds());
  view_Botton->setAutoresizingMask(NSViewWidthSizable);
  view->addSubview(view_Botton);

  imgBtn_Camera = KQImageStateButton::make(NSMakeRect(10, 5, 20, 20));
  imgBtn_Micro = KQImageStateButton::make(NSMakeRect(40, 5, 20, 20));
  slider_Micro = NSSlider::make(NSMakeRect(64, 5, 80, 20));
  imgBtn_Volume = KQImageStateButton::make(NSMakeRect(154, 5, 20, 20));
  slider_Volume = NSSlider::make(NSMakeRect(178, 5, 80, 20));
  btn_RoomInfo = KQ4StateButton::make(NSMakeRect(280, 5, 240, 20));
  // The hot line group and the network icon are placed from the right edge: with a width of 960
  // they start at x 700 and x 930.
  imgView_TellPhone = NSImageView::make(NSMakeRect(kWidth - 260, 5, 20, 20));
  lab_TellPhone = Label(NSMakeRect(kWidth - 236, 5, 120, 20));
  btn_TellPhone = KQ4StateButton::make(NSMakeRect(kWidth - 112, 5, 70, 20));
  imgView_NetState = NSImageView::make(NSMakeRect(kWidth - 30, 5, 20, 20));
  for (const std::shared_ptr<NSView>& control :
       std::initializer_list<std::shared_ptr<NSView>>{imgBtn_Camera, imgBtn_Micro, slider_Micro, imgBtn_Volume,
                                                       slider_Volume, btn_RoomInfo, imgView_TellPhone, lab_TellPhone,
                                                       btn_TellPhone, imgView_NetState})
    view_Botton->addSubview(control);
  // Only the action name is set here, as for btn_ensure below; viewDidLoad supplies the targets.
  btn_TellPhone->setAction("onOnlineHelp:");

  // The room-information window: four caption and value pairs.
  wndCtrl_RoomInfo = NSWindow::make(NSMakeRect(0, 0, 320, 170), NSWindowStyleMaskTitled | NSWindowStyleMaskClosable);
  // The same window is shown again after the user closes it, so closing must not release it.
  wndCtrl_RoomInfo->setReleasedWhenClosed(false);
  auto info = wndCtrl_RoomInfo->contentView();
  auto pair = [&](double y, std::shared_ptr<NSTextField>& caption, std::shared_ptr<NSTextField>& value) {
    caption = Label(NSMakeRect(20, y, 100, 20));
    value = Label(NSMakeRect(124, y, 180, 20));
    info->addSubview(caption);
    info->addSubview(value);
  };
  pair(110, lab_RoomName, lab_RoomNameData);
  pair(80, lab_RoomID, lab_RoomIDData);
  pair(50, lab_OnlineCount, lab_OnlineCountData);
  pair(20, lab_Role, lab_RoleData);

  // The no-network tip: its message and OK.
  wnd_noNetTip = NSWindow::make(NSMakeRect(0, 0, 300, 120), NSWindowStyleMaskTitled);
  // Kept after closing because the next loss of the network shows this window again. Its style has
  // no close button, so the user dismisses it with OK.
  wnd_noNetTip->setReleasedWhenClosed(false);
  lab_reconnection = Label(NSMakeRect(20, 60, 260, 40));
  btn_ensure = NSButton::make(NSMakeRect(200, 15, 80, 28));
  btn_ensure->setAction("ensure:");
  wnd_noNetTip->contentView()->addSubview(lab_reconnection);
  wnd_noNetTip->contentView()->addSubview(btn_ensure);
}

void KQViewStatusBarCtrl::viewDidLoad() {
  // The observers hold the bar weakly. A strong pointer would let the notification centre keep the
  // bar alive, and the destructor that removes the observers would never run.
  std::weak_ptr<KQViewStatusBarCtrl> weak = self();
  for (const std::string& name : {NSSoundVolume::kAudioInputVolumeChange, NSSoundVolume::kAudioOutputVolumeChange})
    m_volumeObservers.push_back(
        NSNotificationCenter::defaultCenter().addObserverForName(name, nullptr, nullptr, [weak](const NSNotification&) {
          if (auto bar = weak.lock()) bar->resetVolumeSlider();
        }));
  // -1 lies outside the real states 0 to 5, so the first poll counts as a change and draws the
  // icon.
  m_netState = -1;
  m_firstNoNetTip = true;
  Images(*imgBtn_Camera, "camera");
  imgBtn_Camera->setDisableTip("disable");
  imgBtn_Camera->setStateToolTip("NotDisableCamera");
  imgBtn_Camera->setStateToolTip("DisableCamera");
  Images(*imgBtn_Micro, "micro");
  Images(*imgBtn_Volume, "volume");
  btn_RoomInfo->setTitleColor(NSColor::colorWithRGBA(58 / 255.0, 69 / 255.0, 85 / 255.0, 1.0), nullptr);
  // The range 0 to 100 is the scale of sliderValueOf and of the stored volumes, so values pass
  // between them without conversion.
  for (auto* slider : {slider_Micro.get(), slider_Volume.get()}) {
    slider->setMinValue(0);
    slider->setMaxValue(100);
    slider->setTarget(self());
    slider->setAction("onSliderChange:");
  }
  for (auto* button : {imgBtn_Camera.get(), imgBtn_Micro.get(), imgBtn_Volume.get()}) button->setTarget(self());
  imgBtn_Camera->setAction("onCameraBtn:");
  imgBtn_Micro->setAction("onMicroBtn:");
  imgBtn_Volume->setAction("onVolumeBtn:");
  btn_RoomInfo->setTarget(self());
  btn_RoomInfo->setAction("onShowRoomInfo:");
  btn_TellPhone->setTarget(self());
  btn_ensure->setTarget(self());
  KQViewController::viewDidLoad();
}

bool KQViewStatusBarCtrl::performAction(const std::string& action, const Id& sender) {
  using Action = void (KQViewStatusBarCtrl::*)(const Id&);
  // An action name given to a control must match an entry here or the test below, colon included;
  // other names go to the base class.
  static const std::pair<const char*, Action> kActions[] = {
      {"onCameraBtn:", &KQViewStatusBarCtrl::onCameraBtn},   {"onMicroBtn:", &KQViewStatusBarCtrl::onMicroBtn},
      {"onVolumeBtn:", &KQViewStatusBarCtrl::onVolumeBtn},   {"onSliderChange:", &KQViewStatusBarCtrl::onSliderChange},
      {"ensure:", &KQViewStatusBarCtrl::ensure},             {"onOnlineHelp:", &KQViewStatusBarCtrl::onOnlineHelp},
  };
  for (const auto& [name, method] : kActions) {
    if (action != name) continue;
    (this->*method)(sender);
    return true;
  }
  // Handled apart from the table because onShowRoomInfo takes no sender and does not fit the
  // Action type.
  if (action == "onShowRoomInfo:") {
    onShowRoomInfo();
    return true;
  }
  return KQViewController::performAction(action, sender);
}

// Texts and the network poll.

void KQViewStatusBarCtrl::languageChanged() {
  if (!isViewLoaded()) view();
  // Without a hot line the label gets no text; initStatusBar hides the icon and button beside it.
  if (!Oem(&tagOEMInfoObj::sHotLine).empty()) lab_TellPhone->setStringValue(text("HotLine"));
  wndCtrl_RoomInfo->setTitle(text("statusbarView_RoomInfo_Title"));
  lab_RoomName->setStringValue(text("statusbarView_lab_RoomName"));
  lab_RoomID->setStringValue(text("statusbarView_lab_RoomID"));
  lab_OnlineCount->setStringValue(text("statusbarView_lab_OnlineCount"));
  lab_Role->setStringValue(text("statusbarView_lab_Role"));
  lab_reconnection->setStringValue(text("systembarView_netState_Error"));
  btn_ensure->setTitle(text("Common_String_Ok"));
  // Also the place where polling begins. Later language changes find the timer running and leave
  // it alone.
  startUpdateNetState();
  // The tooltip is translated text, so it must be rebuilt even when the network state is the same
  // as before.
  if (m_netState != -1) updateNetUIState();
}

void KQViewStatusBarCtrl::startUpdateNetState() {
  // The timer pointer doubles as the running flag, so repeated calls do not add a second timer.
  if (timer_NetState) return;
  std::weak_ptr<KQViewStatusBarCtrl> weak = self();
  timer_NetState = NSTimer::scheduledTimer(kNetPollMs, true, [weak](NSTimer&) {
    if (auto bar = weak.lock()) bar->updateNetState();
  });
  // Polls at once, since the timer fires for the first time only after a full interval.
  updateNetState();
}

void KQViewStatusBarCtrl::destroy() {
  if (timer_NetState) timer_NetState->invalidate();
  // Resetting the pointer, not just invalidating the timer, makes isPolling answer false and lets
  // startUpdateNetState start again.
  timer_NetState.reset();
  if (m_watchingVolumes) NSSoundVolume::stopVolumeListeners();
  // Cleared so that the destructor does not stop the watcher a second time and a later
  // initStatusBar can start it again.
  m_watchingVolumes = false;
  if (wndCtrl_RoomInfo && wndCtrl_RoomInfo->isVisible()) wndCtrl_RoomInfo->close();
}

// Takes one reading, redraws the icon only on a change, then decides about the tip. Example:
// readings 3, 0, 0 show the tip at the first 0 and leave it up at the second. After OK a further 0
// shows nothing; a 2 allows the tip again, and the next 0 shows it.
void KQViewStatusBarCtrl::updateNetState() {
  const int64_t state = host.checkNetState ? host.checkNetState() : 0;
  if (state != m_netState) {
    m_netState = state;
    updateNetUIState();
  }
  if (state != 0) {
    // Closed first: closing forbids the tip, and the network's return must allow it again.
    if (isNoNetTipVisible()) closeNoNetTip();
    m_firstNoNetTip = true;
    return;
  }
  if (m_firstNoNetTip && !isNoNetTipVisible()) showNoNetTip();
}

void KQViewStatusBarCtrl::updateNetUIState() {
  ++m_netRedraws;
  // State 3 uses the picture img-statusbar-netstate-3 and a tooltip joined from the head text and
  // statusbarView_netState_Tip3.
  m_netIconName = "img-statusbar-netstate-" + std::to_string(m_netState);
  imgView_NetState->setImage(NSImage::imageNamed(m_netIconName));
  imgView_NetState->setToolTip(text("statusbarView_netState_Head") +
                               text("statusbarView_netState_Tip" + std::to_string(m_netState)));
}

void KQViewStatusBarCtrl::showNoNetTip() {
  auto current = host.wndState ? host.wndState() : nullptr;
  if (current) {
    // The change goes into a separate state object, which reaches the window through
    // applyWndState, and only if something was shown full.
    auto state = std::make_shared<RoomWndStateObj>();
    state->copy(*current);
    if (state->IsHaveFullArea()) {
      // Nothing is shown full while the tip is up.
      state->fullArea->style = 0;
      state->fullArea->idSet = NSMutableArray::make();
      if (host.applyWndState) host.applyWndState(state);
    }
  }
  auto meeting = host.window ? host.window() : nullptr;
  if (meeting) {
    // As a child window the tip stays above the meeting window and moves with it. Without a
    // meeting window it is still shown, on its own.
    meeting->addChildWindow(wnd_noNetTip, NSWindowOrderingMode::kAbove);
    meeting->makeKeyAndOrderFront();
  }
  wnd_noNetTip->makeKeyAndOrderFront();
  wnd_noNetTip->center();
  wnd_noNetTip->setDefaultButton(btn_ensure);
}

void KQViewStatusBarCtrl::closeNoNetTip() {
  // Detached before closing so that the meeting window does not keep a closed child; showNoNetTip
  // attaches it again.
  if (auto parent = wnd_noNetTip->parentWindow()) parent->removeChildWindow(wnd_noNetTip);
  wnd_noNetTip->close();
  // Keeps the tip away for the rest of this outage, since the poll goes on reading 0 every five
  // seconds after the user has pressed OK.
  m_firstNoNetTip = false;
}

void KQViewStatusBarCtrl::ensure(const Id&) { closeNoNetTip(); }

// The start of each meeting.

void KQViewStatusBarCtrl::initStatusBar() {
  if (!isViewLoaded()) view();
  // The sliders follow changes made outside (another program, the keyboard's keys).
  if (!m_watchingVolumes) {
    NSSoundVolume::startVolumeListeners();
    m_watchingVolumes = true;
  }
  if (Oem(&tagOEMInfoObj::sHotLine).empty()) {
    btn_TellPhone->setHidden(true);
    imgView_TellPhone->setHidden(true);
  }
  auto* shared = ConfDataContainerAdaptor::getInstance();
  RoomInfoObj room;
  shared->getCurrentRoomInfo(&room);
  setRoomInfo(room);
  RoomUserInfoObj local;
  if (shared->userMgr) shared->userMgr->getLocalUser(&local);
  // Must come before the device block: it sets the audio buttons to on or disabled without regard
  // to mutes, and the block then turns a muted side off.
  setLocalUserInfo(local);
  imgBtn_Camera->setHidden(true);

  if (meeting_audio::MakeAudioDevice()) {
    // A muted side shows 0 and off whatever its level. Otherwise only the slider moves, so 0.505
    // sets it to 50 and the button keeps its state; a level outside 0 to 100 leaves the slider
    // alone.
    auto apply = [](KQImageStateButton& button, NSSlider& slider, int muted, float volume) {
      if (muted == 1) {
        button.setButtonState(kStateOff);
        slider.setIntegerValue(0);
        return;
      }
      const int value = sliderValueOf(volume);
      if (value >= 0 && value <= 100) slider.setIntegerValue(value);
    };
    apply(*imgBtn_Micro, *slider_Micro, NSSoundVolume::isDefautMicphoneMute(), NSSoundVolume::systemMicphone());
    apply(*imgBtn_Volume, *slider_Volume, NSSoundVolume::isDefautVolumeMute(), NSSoundVolume::systemVolume());
  }
  // Read back from the sliders so that the stored volumes equal what is shown, also when there is
  // no audio device or a level was rejected.
  const int play = slider_Volume->intValue(), capture = slider_Micro->intValue();
  ChangeStoredAudioParam([&](AudioParamObj& param) {
    param.nPlayVolume = play;
    param.nCapVolume = capture;
  });
}

void KQViewStatusBarCtrl::setRoomInfo(const RoomInfoObj& room) {
  if (!isViewLoaded()) view();
  btn_RoomInfo->setTitle(room.strRoomName ? room.strRoomName->utf8() : "");
  setRoomInfoWndData(room);
}

void KQViewStatusBarCtrl::setLocalUserInfo(const RoomUserInfoObj& user) {
  const bool camera = user.vclMgr && user.vclMgr->getChannelCount() > 0;
  // Microphone and speaker share one flag, so both buttons are enabled or disabled together.
  const bool audio = user.audioChannel && user.audioChannel->bHasAudio;
  imgBtn_Camera->setButtonState(camera ? kStateOn : kStateDisabled);
  imgBtn_Micro->setButtonState(audio ? kStateOn : kStateDisabled);
  imgBtn_Volume->setButtonState(audio ? kStateOn : kStateDisabled);
}

void KQViewStatusBarCtrl::setRoomInfoWndData(const RoomInfoObj& room) {
  if (!isViewLoaded()) view();
  lab_RoomNameData->setStringValue(room.strRoomName ? room.strRoomName->utf8() : "");
  lab_RoomIDData->setStringValue(std::to_string(room.dwRoomID));
  // One is added here but not in participantsCountChanged, which shows its count as given: a
  // dwCurUserCount of 4 shows 5, and so does a participants count of 5.
  lab_OnlineCountData->setStringValue(std::to_string(room.dwCurUserCount + 1));
}

void KQViewStatusBarCtrl::updateInlineCount() {
  participantsCountChanged(host.participantsCount ? host.participantsCount() : 0);
}

void KQViewStatusBarCtrl::participantsCountChanged(int32_t count) {
  if (!isViewLoaded()) view();
  lab_OnlineCountData->setStringValue(std::to_string(count));
}

// The argument is not used: an update about any user rereads the local user, so the role shown is
// always the local one. Right 3 is the chair, 2 an attender, and every other value a listener.
void KQViewStatusBarCtrl::OnUserUpdateInfo(const std::shared_ptr<RoomUserInfoObj>&) {
  if (!isViewLoaded()) view();
  RoomUserInfoObj local;
  auto* users = ConfDataContainerAdaptor::getInstance()->userMgr.get();
  if (!users || !users->getLocalUser(&local)) return;
  const char* key = local.bUserRight == 3   ? "statusbarView_role_Chair"
                    : local.bUserRight == 2 ? "statusbarView_role_Attender"
                                            : "statusbarView_role_Listener";
  // Unlike text(), a missing string leaves the previous role on display.
  if (auto found = KQCommonString::getCommonStringByKey(key)) lab_RoleData->setStringValue(found->utf8());
}

void KQViewStatusBarCtrl::onShowRoomInfo() {
  if (!isViewLoaded()) view();
  // A window that is already open stays where the user put it instead of being centred again.
  if (wndCtrl_RoomInfo->isVisible()) return;
  wndCtrl_RoomInfo->setLevel(kStatusWindowLevel);
  wndCtrl_RoomInfo->makeKeyAndOrderFront();
  wndCtrl_RoomInfo->center();
}

void KQViewStatusBarCtrl::setWndState(const std::shared_ptr<RoomWndStateObj>& state) {
  if (!state) return;
  // The bar hides for a full area or for a full data block with a nonzero dataID; a block with
  // dataID 0 does not count.
  const bool full = state->IsHaveFullArea() || (state->fullDataBlock && state->fullDataBlock->dataID != 0);
  view()->setHidden(full);
}

// Volumes and mutes.

void KQViewStatusBarCtrl::sliderMoved(bool microphone, int value) {
  // Without an audio device nothing follows the slider: the button, the system and the stored
  // parameters stay as they are.
  auto device = meeting_audio::MakeAudioDevice();
  if (!device) return;
  auto& button = microphone ? *imgBtn_Micro : *imgBtn_Volume;
  if (microphone) device->setCapVolume(value);
  else device->setPlayVolume(value);
  // Any value above 0 also lifts the mute, in the engine and in the system. A value of 37 sets the
  // system level to 0.37.
  if (value > 0) {
    button.setButtonState(kStateOn);
    if (microphone) {
      device->setCapMute(false);
      NSSoundVolume::applyMuteForMicphone(false);
      NSSoundVolume::setSystemMicphone(float(value) / 100.0f);
    } else {
      device->setPlayMute(false);
      NSSoundVolume::applyMuteForVolume(false);
      NSSoundVolume::setSystemVolume(float(value) / 100.0f);
    }
  } else {
    // At 0 the system is muted but its level is not written, because muteButtonClicked reads that
    // level to place the slider when the mute is lifted.
    button.setButtonState(kStateOff);
    if (microphone) {
      NSSoundVolume::applyMuteForMicphone(true);
      device->setCapMute(true);
    } else {
      device->setPlayMute(true);
      NSSoundVolume::applyMuteForVolume(true);
    }
  }
  ChangeStoredAudioParam([&](AudioParamObj& param) { (microphone ? param.nCapVolume : param.nPlayVolume) = value; });
}

// The sender is matched by identity, so an action from any other control does nothing.
void KQViewStatusBarCtrl::onSliderChange(const Id& sender) {
  if (sender == slider_Micro) sliderMoved(true, slider_Micro->intValue());
  else if (sender == slider_Volume) sliderMoved(false, slider_Volume->intValue());
}

void KQViewStatusBarCtrl::muteButtonClicked(bool microphone) {
  auto& button = microphone ? *imgBtn_Micro : *imgBtn_Volume;
  const long old = button.buttonState();
  // A disabled button must not be switched on by a click, so only on and off go further.
  if (old != kStateOn && old != kStateOff) return;
  const bool mute = old == kStateOn;
  button.setButtonState(mute ? kStateOff : kStateOn);
  auto device = meeting_audio::MakeAudioDevice();
  // Muting puts the engine volume and the slider at 0. Unmuting takes both from the system's
  // level, so 0.505 brings the slider back to 50. The engine may be absent here; the button,
  // slider and system mute change all the same.
  int value = 0;
  if (microphone) {
    if (device) device->setCapMute(mute);
    NSSoundVolume::applyMuteForMicphone(mute);
    value = mute ? 0 : sliderValueOf(NSSoundVolume::systemMicphone());
    if (device) device->setCapVolume(value);
    slider_Micro->setIntegerValue(value);
  } else {
    if (device) device->setPlayMute(mute);
    NSSoundVolume::applyMuteForVolume(mute);
    value = mute ? 0 : sliderValueOf(NSSoundVolume::systemVolume());
    if (device) device->setPlayVolume(value);
    slider_Volume->setIntegerValue(value);
  }
}

void KQViewStatusBarCtrl::onMicroBtn(const Id&) {
  // Asked before anything changes, so a refusal leaves the button, slider and mutes untouched. The
  // speaker button needs no such check.
  if (!MediaAuthorization::audioAuthorizationCheck()) return;
  muteButtonClicked(true);
}

void KQViewStatusBarCtrl::onVolumeBtn(const Id&) { muteButtonClicked(false); }

void KQViewStatusBarCtrl::resetVolumeSlider() {
  std::weak_ptr<KQViewStatusBarCtrl> weak = self();
  // The levels are read when the delayed block runs, not when the notification arrives, so after a
  // burst of changes the last block sees the newest levels. The bar may be gone by then, hence the
  // weak pointer.
  NSRunLoop::postAfter(kVolumeResetMs, [weak] {
    auto bar = weak.lock();
    if (!bar) return;
    // A read that failed answers 0, which no device's level reads as (they come back
    // raised by 0.005): that side keeps what it has rather than muting the meeting.
    const float micLevel = NSSoundVolume::systemMicphone();
    const float playLevel = NSSoundVolume::systemVolume();
    const int m = sliderValueOf(micLevel);
    const int p = sliderValueOf(playLevel);
    auto device = meeting_audio::MakeAudioDevice();
    // The test uses the raw level, not the slider value. A level of 0.005 gives m = 0 yet is a
    // real reading, so the slider goes to 0 and the engine is muted. The system devices are not
    // written, since the change came from them.
    if (micLevel != 0) {
      bar->slider_Micro->setIntegerValue(m);
      bar->imgBtn_Micro->setButtonState(m == 0 ? kStateOff : kStateOn);
      if (device) {
        device->setCapVolume(m);
        device->setCapMute(m == 0);
      }
    }
    if (playLevel != 0) {
      bar->slider_Volume->setIntegerValue(p);
      bar->imgBtn_Volume->setButtonState(p == 0 ? kStateOff : kStateOn);
      if (device) {
        device->setPlayVolume(p);
        device->setPlayMute(p == 0);
      }
    }
    // With both reads failed there is nothing to store, so the parameters are not rewritten.
    if (micLevel == 0 && playLevel == 0) return;
    ChangeStoredAudioParam([&](AudioParamObj& param) {
      if (micLevel != 0) param.nCapVolume = m;
      if (playLevel != 0) param.nPlayVolume = p;
    });
  });
}

void KQViewStatusBarCtrl::OnSetAudioParam(const AudioParamObj& param) {
  if (!isViewLoaded()) view();
  // The values may come from another participant: kept on the sliders' scale, so the
  // buttons, the engine and the devices agree with what the sliders show.
  const int32_t capture = std::clamp<int32_t>(param.nCapVolume, 0, 100);
  // A received 130 becomes 100, and -5 becomes 0, which also shows the button as off.
  const int32_t playout = std::clamp<int32_t>(param.nPlayVolume, 0, 100);
  slider_Micro->setIntegerValue(capture);
  imgBtn_Micro->setButtonState(capture == 0 ? kStateOff : kStateOn);
  slider_Volume->setIntegerValue(playout);
  imgBtn_Volume->setButtonState(playout == 0 ? kStateOff : kStateOn);
  // The meeting's own volumes follow at once; this computer's default devices only
  // when the user allowed parameters from elsewhere to move them.
  if (auto device = meeting_audio::MakeAudioDevice()) {
    device->setCapVolume(capture);
    device->setPlayVolume(playout);
  }
  // A key that was never set reads as false, so the system devices stay untouched by default.
  if (!NSUserDefaults::standardUserDefaults().boolForKey(kRemoteAudioParamMovesSystemVolume)) return;
  // The clamp above keeps these levels between 0 and 1.
  NSSoundVolume::setSystemMicphone(float(capture) / 100.0f);
  NSSoundVolume::setSystemVolume(float(playout) / 100.0f);
}

// The camera and the online help.

void KQViewStatusBarCtrl::onCameraBtn(const Id& sender) {
  auto button = std::dynamic_pointer_cast<KQImageStateButton>(sender);
  if (!button) return;
  // Blocks further clicks for a second, so a quick double click does not switch the camera off and
  // straight on again.
  setBl_userInteractionDisenabled(*button, true);
  const long state = button->buttonState();
  if (state == kStateOn || state == kStateOff) {
    // The state before the click decides: on means the camera is now to be forbidden, off means it
    // is allowed again.
    if (host.setIsForbidCamera) host.setIsForbidCamera(state == kStateOn);
    button->setButtonState(state == kStateOn ? kStateOff : kStateOn);
  }
  // The delayed block needs only the button, and holds it weakly because the bar may be released
  // within that second.
  std::weak_ptr<KQImageStateButton> weak = button;
  NSRunLoop::postAfter(kCameraReenableMs, [weak] {
    if (auto again = weak.lock()) setBl_userInteractionDisenabled(*again, false);
  });
}

void KQViewStatusBarCtrl::onOnlineHelp(const Id&) {
  const std::string link = Oem(&tagOEMInfoObj::sServiceLink);
  if (link.empty()) return;
  // The link is opened only in the form helpLinkToOpen returns; an empty result means it was
  // refused, and the log then gets its length instead of its text.
  const std::string url = KQWndMainFrameCtrl::helpLinkToOpen(link);
  if (url.empty()) {
    UiLogLine("onOnlineHelp: the service link is not an http or https address (%zu characters)", link.size());
    return;
  }
  std::string reason;
  // A failure to open goes to the log only; the bar shows the user nothing.
  if (!platform::OpenUrl(url, &reason)) UiLogLine("onOnlineHelp: %s", reason.c_str());
}
