/*
 * Shows and edits the audio and video settings of another room member. Choosing a target through
 * setDwDstUserID clears the old state and asks that member for its settings; the two reply methods
 * store each answer beside a copy for Reset and fill the controls from it. Handlers write a change
 * into the stored record and call onApplyBtn, which sends the record of the page in front. Until a
 * reply arrives the records are null and the edit handlers do nothing.
 */
#include "ui/settings/remote/KQRemoteSystemSetCtrl.h"

#include <cinttypes>
#include <cstdio>
#include <initializer_list>

#include "platform/appkit/NSColor.h"
#include "platform/appkit/NSFont.h"
#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSMenu.h"
#include "platform/appkit/NSWindow.h"
#include "ui/bridges/adaptors/ConfConfigAdaptor.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/KQLogAdaptor.h"
#include "ui/bridges/adaptors/MeetingRoomStateAdaptor.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/bridges/objects/ConfigObjects.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"
#include "ui/settings/rules/KQVideoParamRules.h"

namespace {

using Rules = KQVideoParamRules;

constexpr double kRowHeight = 22, kLabelWidth = 122, kControlX = 150, kControlWidth = 230;
constexpr long kRoundedBezel = 1;

// A key without a translation is shown as it is, so a missing text is visible and not blank.
std::string Text(const char* key) {
  auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : std::string(key);
}

// Turns an editable text field into plain text by switching off editing, border, bezel and
// background. It starts empty; languageChanged writes the titles, and the number labels are
// written as their sliders change.
std::shared_ptr<NSTextField> Label(NSRect frame) {
  auto label = NSTextField::make(frame);
  label->setEditable(false);
  label->setBordered(false);
  label->setBezeled(false);
  label->setDrawsBackground(false);
  label->setFont(NSFont::systemFontOfSize(12));
  label->setTextColor(NSColor::colorWithRGBA(0x42 / 255.0, 0x42 / 255.0, 0x4A / 255.0, 1));
  return label;
}

std::shared_ptr<NSPopUpButton> PopUp(NSRect frame) {
  auto popUp = NSPopUpButton::make(frame);
  popUp->setMenu(NSMenu::make());
  // Off, so that items stay enabled as they are and are not switched by a check of target and
  // action each time the menu opens.
  popUp->menu()->setAutoenablesItems(false);
  return popUp;
}

// Makes push buttons, check boxes and radio buttons alike, without a title, which languageChanged
// supplies. The action text has to match an entry in performAction's table, colon included.
std::shared_ptr<NSButton> Styled(NSRect frame, NSButtonType type, const std::shared_ptr<NSResponder>& target,
                                 const char* action) {
  auto button = NSButton::make(frame);
  button->setButtonType(type);
  if (type == NSButtonType::kMomentaryPushIn) button->cell()->setBezelStyle(kRoundedBezel);
  button->setFont(NSFont::systemFontOfSize(12));
  button->setTarget(target);
  button->setAction(action);
  return button;
}

std::shared_ptr<NSSlider> Slider(NSRect frame, const std::shared_ptr<NSResponder>& target, const char* action) {
  auto slider = NSSlider::make(frame);
  slider->setTarget(target);
  slider->setAction(action);
  return slider;
}

// The action sits on the item, so a handler receives the NSMenuItem as its sender and reads the
// choice from the tag. The tag is a list place, a table row or an encoder id, depending on the
// menu.
void AddItem(NSPopUpButton& popUp, const std::string& title, long tag, const std::shared_ptr<NSResponder>& target,
             const char* action) {
  auto item = NSMenuItem::make(title, action);
  item->setTag(tag);
  item->setTarget(target);
  popUp.menu()->addItem(item);
}

void Empty(NSPopUpButton& popUp) {
  popUp.menu()->removeAllItems();
  // Clears the choice too, so that selectedItem does not go on naming an item that was removed.
  popUp.selectItem(nullptr);
}

// An entry that is not a string gives an empty title and still takes a row, so the later rows keep
// tags equal to their list places.
std::string Utf8(const Id& object) {
  auto text = std::dynamic_pointer_cast<NSString>(object);
  return text ? text->utf8() : std::string();
}

// A null sender, one that is not a button and a state other than on all count as unticked.
bool Checked(const Id& sender) {
  auto box = std::dynamic_pointer_cast<NSButton>(sender);
  return box && box->state() == NSControlStateValueOn;
}

// Copies field by field: a field added to VideoParamObj has to be added here as well, or the copy
// goes out with that field's default. onApplyVideo uses it to send a changed mode without touching
// the edited record.
std::shared_ptr<VideoParamObj> CopyOf(const VideoParamObj& from) {
  auto to = std::make_shared<VideoParamObj>();
  to->nEncoderID = from.nEncoderID;
  to->nEncoderMode = from.nEncoderMode;
  to->nFrameRate = from.nFrameRate;
  to->nVBRQuality = from.nVBRQuality;
  to->nBitrate = from.nBitrate;
  to->nKeyFrameInterval = from.nKeyFrameInterval;
  to->nCapDevIndex = from.nCapDevIndex;
  to->nWidth = from.nWidth;
  to->nHeigth = from.nHeigth;
  to->nVideoInput = from.nVideoInput;
  to->nVideoStandand = from.nVideoStandand;
  to->bAutoAdjust = from.bAutoAdjust;
  to->bDenoise = from.bDenoise;
  to->bShowSysTime = from.bShowSysTime;
  to->bShowUserName = from.bShowUserName;
  to->bVSlip = from.bVSlip;
  to->bDefCamera = from.bDefCamera;
  to->bHFlip = from.bHFlip;
  to->videoModal = from.videoModal;
  return to;
}

// Signed, so that loop counters, menu tags and selectCameraId compare with it without turning a
// negative value into a huge one.
long Count(const NSArray& list) { return long(list.count()); }

// Takes the records' number fields as they are: 0 clears the box and a nonzero value ticks it.
void Check(NSButton& box, bool on) { box.setState(on ? NSControlStateValueOn : NSControlStateValueOff); }

}  // namespace

std::shared_ptr<KQRemoteSystemSetCtrl> KQRemoteSystemSetCtrl::make(MeetingWindowAccess access) {
  return std::make_shared<KQRemoteSystemSetCtrl>(std::move(access));
}

KQRemoteSystemSetCtrl::~KQRemoteSystemSetCtrl() { UiLogLine("RemoteSystemSetCtrl release"); }

// Valid only once a shared_ptr owns the controller, so not from its constructor; make() provides
// that owner.
std::shared_ptr<KQRemoteSystemSetCtrl> KQRemoteSystemSetCtrl::Self() {
  return std::static_pointer_cast<KQRemoteSystemSetCtrl>(shared_from_this());
}

// Tests for a loaded window first, since window() would build one just to answer the question.
bool KQRemoteSystemSetCtrl::isWindowVisible() { return isWindowLoaded() && window()->isVisible(); }

// The window.

void KQRemoteSystemSetCtrl::loadWindow() {
  // Builds the views from the outside in: side bar, detail area and bottom bar, then both pages,
  // then the bottom buttons. Filling and titles come later, in windowDidLoad, which needs the
  // controls made here.
  auto made = NSWindow::make(NSMakeRect(0, 0, kWidth, kHeight), NSWindowStyleMaskTitled | NSWindowStyleMaskClosable);
  made->setBackgroundColor(NSColor::whiteColor());
  auto content = made->contentView();
  auto self = Self();
  const double bodyHeight = kHeight - kBottomHeight;
  masterView = NSView::make(NSMakeRect(0, kBottomHeight, kSideBarWidth, bodyHeight));
  masterView->setWantsLayer(true);
  setBl_backgroundColor(*masterView, NSColor::colorWithRGBA(0xF3 / 255.0, 0xF5 / 255.0, 0xF8 / 255.0, 1));
  detailView = NSView::make(NSMakeRect(kSideBarWidth, kBottomHeight, kWidth - kSideBarWidth, bodyHeight));
  bottomView = NSView::make(NSMakeRect(0, 0, kWidth, kBottomHeight));
  for (const auto& view : {masterView, detailView, bottomView}) content->addSubview(view);

  // The two page buttons: a column of 44 points each from the side bar's top.
  audioSetBtn = KQSystemSetButton::initWithTitle("远程调节音频", NSImage::imageNamed("settings_tab_audio"),
                                                 NSImage::imageNamed("settings_tab_audio_sel"));
  // y grows upwards, so the first button's origin is one button height below the side bar's top
  // edge and the second's one height below that.
  audioSetBtn->setFrame(NSMakeRect(0, bodyHeight - KQSystemSetButton::kHeight, kSideBarWidth, KQSystemSetButton::kHeight));
  audioSetBtn->setAction("onAudioSetBtn");
  videoSetBtn = KQSystemSetButton::initWithTitle("远程调节视频", NSImage::imageNamed("settings_tab_video"),
                                                 NSImage::imageNamed("settings_tab_video_sel"));
  const NSRect first = audioSetBtn->frame();
  videoSetBtn->setFrame(NSMakeRect(first.minX(), first.minY() - first.size.height, first.size.width, first.size.height));
  videoSetBtn->setAction("onVideoSetBtn");
  masterView->addSubview(audioSetBtn);
  masterView->addSubview(videoSetBtn);

  // Both pages cover the whole detail area, one over the other; onAudioSetBtn and onVideoSetBtn
  // hide one whenever they show the other.
  const NSRect detail = detailView->bounds();
  audioSetView = NSView::make(detail);
  videoSetView = NSView::make(detail);
  detailView->addSubview(audioSetView);
  detailView->addSubview(videoSetView);
  BuildAudioPanel();
  BuildVideoPanel();

  applyBtn = Styled(NSMakeRect(kWidth - 300, 12, 86, 26), NSButtonType::kMomentaryPushIn, self, "onApplyBtn:");
  cancelBtn = Styled(NSMakeRect(kWidth - 204, 12, 86, 26), NSButtonType::kMomentaryPushIn, self, "onCancelBtn:");
  confirmBtn = Styled(NSMakeRect(kWidth - 108, 12, 86, 26), NSButtonType::kMomentaryPushIn, self, "onConfirmBtn:");
  for (const auto& button : {applyBtn, cancelBtn, confirmBtn}) bottomView->addSubview(button);
  made->setDefaultButton(applyBtn);
  // Target-less actions (the page buttons) end here after the window.
  made->setNextResponder(self);
  setWindow(made);
}

void KQRemoteSystemSetCtrl::BuildAudioPanel() {
  auto self = Self();
  const double top = audioSetView->frame().size.height;
  // Rows lie 36 points apart, counted down from 40 below the top. The pop-ups go 3 lower than the
  // labels and the sliders 1 lower, so that controls 22 and 19 high roughly centre on a 17 high
  // label.
  auto row = [top](int index) { return top - 40 - index * 36; };
  microLab = Label(NSMakeRect(20, row(0), kLabelWidth, 17));
  microPopBtn = PopUp(NSMakeRect(kControlX, row(0) - 3, kControlWidth, kRowHeight));
  audioPlayDeviceLab = Label(NSMakeRect(20, row(1), kLabelWidth, 17));
  volumePopBtn = PopUp(NSMakeRect(kControlX, row(1) - 3, kControlWidth, kRowHeight));
  audioCodeLab = Label(NSMakeRect(20, row(2), kLabelWidth, 17));
  AudioCodePopBtn = PopUp(NSMakeRect(kControlX, row(2) - 3, kControlWidth, kRowHeight));
  volumeLab = Label(NSMakeRect(20, row(3), kLabelWidth, 17));
  volumeSlider = Slider(NSMakeRect(kControlX, row(3) - 1, kControlWidth, 19), self, "onVolumeChange:");
  microVolumeLab = Label(NSMakeRect(20, row(4), kLabelWidth, 17));
  microSlider = Slider(NSMakeRect(kControlX, row(4) - 1, kControlWidth, 19), self, "onMicroVolumeChange:");
  for (const auto& slider : {volumeSlider, microSlider}) {
    slider->setMinValue(0);
    slider->setMaxValue(100);
  }
  autoVolumeAdjustBtn = Styled(NSMakeRect(20, row(5), 300, 18), NSButtonType::kSwitch, self, "onAutoVolumeAdjustBtn:");
  AECBtn = Styled(NSMakeRect(20, row(6), 100, 18), NSButtonType::kSwitch, self, "onAECBtn:");
  AGCBtn = Styled(NSMakeRect(125, row(6), 100, 18), NSButtonType::kSwitch, self, "onAGCBtn:");
  ANSBtn = Styled(NSMakeRect(230, row(6), 100, 18), NSButtonType::kSwitch, self, "onANSBtn:");
  VADBtn = Styled(NSMakeRect(335, row(6), 100, 18), NSButtonType::kSwitch, self, "onVADBtn:");
  audioResetBtn = Styled(NSMakeRect(20, 16, 110, 26), NSButtonType::kMomentaryPushIn, self, "onAudioResetBtn:");
  // The element type is spelled out because the controls have different classes, from which a bare
  // list could not deduce one. A control left out of the list is made but not shown.
  for (const std::shared_ptr<NSView>& view : std::initializer_list<std::shared_ptr<NSView>>{
           microLab, microPopBtn, audioPlayDeviceLab, volumePopBtn, audioCodeLab, AudioCodePopBtn, volumeLab,
           volumeSlider, microVolumeLab, microSlider, autoVolumeAdjustBtn, AECBtn, AGCBtn, ANSBtn, VADBtn,
           audioResetBtn})
    audioSetView->addSubview(view);
}

void KQRemoteSystemSetCtrl::BuildVideoPanel() {
  auto self = Self();
  const double top = videoSetView->frame().size.height;
  // Rows are 34 apart here, from 36 below the top: row 4, with the modes, lies at top - 172.
  auto row = [top](int index) { return top - 36 - index * 34; };
  cameraLab = Label(NSMakeRect(20, row(0), kLabelWidth, 17));
  cameraPopBtn = PopUp(NSMakeRect(kControlX, row(0) - 3, 200, kRowHeight));
  defaultCarameBtn = Styled(NSMakeRect(340, row(0), 140, 18), NSButtonType::kSwitch, self, "onSetDefaultCameraBtn:");
  resolutionLab = Label(NSMakeRect(20, row(1), kLabelWidth, 17));
  resolutionPopBtn = PopUp(NSMakeRect(kControlX, row(1) - 3, 200, kRowHeight));
  videoInputLab = Label(NSMakeRect(20, row(2), kLabelWidth, 17));
  inputPopBtn = PopUp(NSMakeRect(kControlX, row(2) - 3, 200, kRowHeight));
  videoCodeLab = Label(NSMakeRect(20, row(3), kLabelWidth, 17));
  encoderPopBtn = PopUp(NSMakeRect(kControlX, row(3) - 3, 200, kRowHeight));
  videoModeLab = Label(NSMakeRect(20, row(4), kLabelWidth, 17));
  // 82 points a button; the custom one, last on the line (or first on the next), is narrower.
  fluencyModeBtn = Styled(NSMakeRect(kControlX, row(4), 78, 18), NSButtonType::kRadio, self, "onVideoModeBtn:");
  // The tag is the mode number itself: onVideoModeBtn stores it in videoModal, and ModeButton maps
  // it back to the button.
  fluencyModeBtn->setTag(Rules::kModeFluency);
  clearModeBtn = Styled(NSMakeRect(kControlX + 82, row(4), 78, 18), NSButtonType::kRadio, self, "onVideoModeBtn:");
  clearModeBtn->setTag(Rules::kModeClear);
  equilibriumModeBtn =
      Styled(NSMakeRect(kControlX + 164, row(4), 78, 18), NSButtonType::kRadio, self, "onVideoModeBtn:");
  equilibriumModeBtn->setTag(Rules::kModeEquilibrium);
  customModeBtn = Styled(NSMakeRect(kControlX + 267, row(4), 70, 18), NSButtonType::kRadio, self, "onVideoModeBtn:");
  customModeBtn->setTag(Rules::kModeCustom);

  // Covers rows 6 and 7, from top - 280 up to top - 214. Row 5 stays free for the custom mode
  // button, which languageChanged moves below the others for English. The children use the view's
  // own coordinates, and hiding the view hides both sliders and their labels.
  customModeView = NSView::make(NSMakeRect(0, row(7) - 6, videoSetView->frame().size.width, 66));
  frameTitleLab = Label(NSMakeRect(20, 40, kLabelWidth, 17));
  frameSlider = Slider(NSMakeRect(kControlX, 39, 230, 19), self, "onFrameRateChange:");
  // A first range only: initVideo replaces the upper ends of both sliders with the target's
  // limits, and the lower ends 1 and 10 stay.
  frameSlider->setMinValue(1);
  frameSlider->setMaxValue(30);
  frameLab = Label(NSMakeRect(kControlX + 240, 40, 90, 17));
  bitRateTitleLab = Label(NSMakeRect(20, 8, kLabelWidth, 17));
  bitRateSlider = Slider(NSMakeRect(kControlX, 7, 230, 19), self, "onVideoBitRateChange:");
  bitRateSlider->setMinValue(10);
  bitRateSlider->setMaxValue(512);
  bitRateLab = Label(NSMakeRect(kControlX + 240, 8, 90, 17));
  for (const std::shared_ptr<NSView>& view : std::initializer_list<std::shared_ptr<NSView>>{
           frameTitleLab, frameSlider, frameLab, bitRateTitleLab, bitRateSlider, bitRateLab})
    customModeView->addSubview(view);

  // Sits outside customModeView, so ShowModeViews has to hide and show it on its own.
  encoderModeBtn = Styled(NSMakeRect(kControlX, row(8), 200, 18), NSButtonType::kSwitch, self, "onLockVideoBitrateBtn:");
  showSystemTime = Styled(NSMakeRect(20, row(9), 140, 18), NSButtonType::kSwitch, self, "onShowSystemTimeBtn:");
  vslipBtn = Styled(NSMakeRect(165, row(9), 140, 18), NSButtonType::kSwitch, self, "onVSlipBtn:");
  denoiseBtn = Styled(NSMakeRect(310, row(9), 140, 18), NSButtonType::kSwitch, self, "onDenoiseBtn:");
  videoResetBtn = Styled(NSMakeRect(20, 12, 110, 26), NSButtonType::kMomentaryPushIn, self, "onVideoResetBtn:");
  for (const std::shared_ptr<NSView>& view : std::initializer_list<std::shared_ptr<NSView>>{
           cameraLab, cameraPopBtn, defaultCarameBtn, resolutionLab, resolutionPopBtn, videoInputLab, inputPopBtn,
           videoCodeLab, encoderPopBtn, videoModeLab, fluencyModeBtn, clearModeBtn, equilibriumModeBtn,
           customModeBtn, customModeView, encoderModeBtn, showSystemTime, vslipBtn, denoiseBtn, videoResetBtn})
    videoSetView->addSubview(view);
}

// Takes the local user id, which is 0 without a user manager, opens the audio page, then clears
// the state. resetParam touches controls of both pages, so the window must be built by now.
void KQRemoteSystemSetCtrl::windowDidLoad() {
  KQWindowController::windowDidLoad();
  auto* data = ConfDataContainerAdaptor::getInstance();
  localUserId = data->userMgr ? data->userMgr->getLocalUserID() : 0;
  onAudioSetBtn();
  // Product type 2 is the room without video: the video page loses its button and so cannot be
  // opened from the window.
  if (m_access.productType && m_access.productType() == 2) videoSetBtn->setHidden(true);
  resetParam();
  languageChanged();
}

void KQRemoteSystemSetCtrl::languageChanged() {
  if (!isWindowLoaded()) {
    // The first forwarded change loads the window, which then takes its texts.
    window();
    return;
  }
  window()->setTitle(Text("remoteSystemSetWnd_Title"));
  audioSetBtn->setText(Text("remoteSystemSetWnd_btn_AudioSet"));
  videoSetBtn->setText(Text("remoteSystemSetWnd_btn_VideoSet"));
  const std::pair<NSTextField*, const char*> labels[] = {
      {microLab.get(), "Microphone"},
      {audioPlayDeviceLab.get(), "Speaker"},
      {volumeLab.get(), "remoteSystemSetWnd_Lab_Volume"},
      {microVolumeLab.get(), "remoteSystemSetWnd_btn_MicroVolume"},
      {audioCodeLab.get(), "remoteSystemSetWnd_Lab_AudioCode"},
      {cameraLab.get(), "Camera"},
      {resolutionLab.get(), "Resolution"},
      {frameTitleLab.get(), "remoteSystemSetWnd_Lab_FrameTitle"},
      {bitRateTitleLab.get(), "remoteSystemSetWnd_Lab_BitRateTitle"},
      {videoInputLab.get(), "remoteSystemSetWnd_Lab_VideoInput"},
      {videoCodeLab.get(), "remoteSystemSetWnd_Lab_VideoCode"},
      {videoModeLab.get(), "remoteSystemSetWnd_Lab_VideoMode"},
  };
  for (const auto& [label, key] : labels) label->setStringValue(Text(key));
  const std::pair<NSButton*, const char*> buttons[] = {
      {audioResetBtn.get(), "remoteSystemSetWnd_btn_AudioReset"},
      {autoVolumeAdjustBtn.get(), "remoteSystemSetWnd_btn_AutoVolumeAdjust"},
      {AECBtn.get(), "remoteSystemSetWnd_btn_AEC"},
      {AGCBtn.get(), "remoteSystemSetWnd_btn_AGC"},
      {ANSBtn.get(), "remoteSystemSetWnd_btn_ANS"},
      {VADBtn.get(), "remoteSystemSetWnd_btn_VAD"},
      {encoderModeBtn.get(), "remoteSystemSetWnd_btn_EncoderMode"},
      {videoResetBtn.get(), "remoteSystemSetWnd_btn_VideoReset"},
      {fluencyModeBtn.get(), "remoteSystemSetWnd_Btn_FluencyMode"},
      {clearModeBtn.get(), "remoteSystemSetWnd_Btn_ClearMode"},
      {equilibriumModeBtn.get(), "remoteSystemSetWnd_Btn_EquilibriumMode"},
      {customModeBtn.get(), "remoteSystemSetWnd_Btn_CustomMode"},
      {defaultCarameBtn.get(), "remoteSystemSetWnd_Btn_DefaultCarame"},
      {showSystemTime.get(), "remoteSystemSetWnd_Btn_ShowSystemTime"},
      {vslipBtn.get(), "remoteSystemSetWnd_Btn_VSlip"},
      {denoiseBtn.get(), "remoteSystemSetWnd_Btn_Denoise"},
      {applyBtn.get(), "remoteSystemSetWnd_btn_Apply"},
      {cancelBtn.get(), "remoteSystemSetWnd_btn_Cancel"},
      {confirmBtn.get(), "remoteSystemSetWnd_btn_Confirm"},
  };
  for (const auto& [button, key] : buttons) button->setTitle(Text(key));
  // The frame label ends in a translated unit, so it is written again in the new language; the
  // bit-rate label ends in kbps in any language and is left.
  SetFrameLabel(frameSlider->integerValue());
  // English names are longer: the custom mode goes to a second line.
  const NSRect fluency = fluencyModeBtn->frame(), equilibrium = equilibriumModeBtn->frame();
  const NSSize size = customModeBtn->frame().size;
  // In English the button goes to x 150, its top 8 points under the first mode button. Otherwise
  // it follows the third on the same line at 150 + 164 + 78 + 25 = 417, the place it was built at.
  // The other mode buttons do not move, so repeated language changes do not add up.
  if (ConfDataContainerAdaptor::getInstance()->str_appLanCodeString() == "en")
    customModeBtn->setFrameOrigin({fluency.minX(), fluency.minY() - 8 - size.height});
  else
    customModeBtn->setFrameOrigin(
        {equilibrium.maxX() + 25, equilibrium.minY() + equilibrium.size.height / 2 - size.height / 2});
}

void KQRemoteSystemSetCtrl::SetFrameLabel(long value) {
  frameLab->setStringValue(std::to_string(value) + Text("remoteSystemSetWnd_Lab_Frame"));
}

void KQRemoteSystemSetCtrl::SetBitRateLabel(long value) { bitRateLab->setStringValue(std::to_string(value) + "kbps"); }

// Targets and replies.

void KQRemoteSystemSetCtrl::setDwDstUserID(uint64_t userId) {
  // Loading comes first: it makes the controls that resetParam clears and sets localUserId, which
  // the requests carry.
  window();
  resetParam();
  // Set before the requests go out, since the reply methods drop an answer whose sender is not the
  // current target.
  dwDstUserID = userId;
  auto adaptor = m_access.actionAdaptor ? m_access.actionAdaptor() : nullptr;
  const bool audioOnly = m_access.productType && m_access.productType() == 2;
  if (adaptor) {
    adaptor->AudioParamReq(localUserId, dwDstUserID);
    if (!audioOnly) adaptor->VideoParamReq(localUserId, dwDstUserID);
  }
  if (audioOnly) videoSetBtn->setHidden(true);
  onAudioSetBtn();
}

void KQRemoteSystemSetCtrl::resetParam() {
  // With the records null, the edit handlers return before writing or sending, so a click made
  // before the new target's reply changes nothing.
  remoteAudioParam = defaultAudioParam = nullptr;
  remoteVideoParam = defaultVideoParam = nullptr;
  for (const auto& box : {encoderModeBtn, showSystemTime, vslipBtn, denoiseBtn, defaultCarameBtn}) Check(*box, false);
  frameSlider->setIntegerValue(1);
  SetFrameLabel(frameSlider->integerValue());
  SetBitRateLabel(bitRateSlider->integerValue());
  // Read again for each target, because bUserSrvAVSetting decides in onVideoResetBtn where the
  // reset values come from.
  roomInfo = std::make_shared<RoomInfoObj>();
  ConfDataContainerAdaptor::getInstance()->getCurrentRoomInfo(roomInfo.get());
  // With no records these two only empty the menus, refill the codec list and disable the video
  // controls.
  initAudio();
  initVideo();
}

void KQRemoteSystemSetCtrl::OnAudioParamRep(uint64_t srcUserId, uint64_t dstUserId,
                                            const std::shared_ptr<RemoteAudioParamObj>& param) {
  // A late reply about an earlier target would fill this target's half with its devices.
  if (srcUserId != dwDstUserID || !param) {
    KQLogAdaptor::LogWithFormat("remote settings: audio reply of %" PRIu64 " to %" PRIu64 " dropped, the target is %" PRIu64,
                                srcUserId, dstUserId, dwDstUserID);
    return;
  }
  window();
  remoteAudioParam = param;
  // Taken before the handlers can change the record, so Reset can go back to the values as
  // received.
  defaultAudioParam = param->copy();
  initAudio();
}

void KQRemoteSystemSetCtrl::OnVideoParamRep(uint64_t srcUserId, uint64_t dstUserId,
                                            const std::shared_ptr<RemoteVideoParamObj>& param) {
  if (srcUserId != dwDstUserID || !param) {
    KQLogAdaptor::LogWithFormat("remote settings: video reply of %" PRIu64 " to %" PRIu64 " dropped, the target is %" PRIu64,
                                srcUserId, dstUserId, dwDstUserID);
    return;
  }
  window();
  // Each camera is named by its place in the list from here on. This has to come before the copy
  // below, so that the record edited and the one for Reset carry the same numbers.
  for (long index = 0; index < Count(*param->lsVideoParam); ++index)
    if (auto item = std::dynamic_pointer_cast<RemoteVideoParamItemObj>(param->lsVideoParam->objectAtIndex(size_t(index))))
      item->param->nCapDevIndex = int32_t(index);
  remoteVideoParam = param;
  defaultVideoParam = param->copy();
  initVideo();
}

// The audio half.

void KQRemoteSystemSetCtrl::initAudio() {
  auto self = Self();
  // Runs on every accepted reply, reset and change of target, so the menus are emptied first or
  // their rows would add up.
  Empty(*microPopBtn);
  Empty(*volumePopBtn);
  Empty(*AudioCodePopBtn);
  if (remoteAudioParam) {
    for (long index = 0; index < Count(*remoteAudioParam->lsCapDevice); ++index)
      AddItem(*microPopBtn, Utf8(remoteAudioParam->lsCapDevice->objectAtIndex(size_t(index))), index, self,
              "onCapAudioDeviceChange:");
    for (long index = 0; index < Count(*remoteAudioParam->lsPlayDevice); ++index)
      AddItem(*volumePopBtn, Utf8(remoteAudioParam->lsPlayDevice->objectAtIndex(size_t(index))), index, self,
              "onAudioPlayDeviceChange:");
  }
  // The two codecs are offered even without a reply; their tags 6 and 7 are the values stored in
  // nEncoderID.
  AddItem(*AudioCodePopBtn, "24k Codec", 6, self, "onAudioCodeChange:");
  AddItem(*AudioCodePopBtn, "32k Codec", 7, self, "onAudioCodeChange:");
  if (!remoteAudioParam) return;
  const AudioParamObj& param = *remoteAudioParam->param;
  microPopBtn->selectItemWithTag(param.nCapDevIndex);
  volumePopBtn->selectItemWithTag(param.nPlayDevIndex);
  // An encoder id other than the two listed makes no selection here, and the record keeps that id
  // until a codec is picked.
  if (param.nEncoderID == 6 || param.nEncoderID == 7) AudioCodePopBtn->selectItemWithTag(param.nEncoderID);
  Check(*autoVolumeAdjustBtn, param.bCapVolumeAutoAdjust);
  Check(*AECBtn, param.nAEC);
  Check(*AGCBtn, param.nAGC);
  Check(*ANSBtn, param.nANS);
  Check(*VADBtn, param.nVAD);
  microSlider->setIntegerValue(param.nCapVolume);
  volumeSlider->setIntegerValue(param.nPlayVolume);
}

// Marks the picked item itself, since the action belongs to the item, and sends the record at once
// without waiting for Apply. The tag is the device's place in the target's list.
void KQRemoteSystemSetCtrl::onCapAudioDeviceChange(const Id& sender) {
  auto item = std::dynamic_pointer_cast<NSMenuItem>(sender);
  if (!item || !remoteAudioParam) return;
  microPopBtn->selectItem(item);
  remoteAudioParam->param->nCapDevIndex = int32_t(item->tag());
  onApplyBtn(sender);
}

void KQRemoteSystemSetCtrl::onAudioPlayDeviceChange(const Id& sender) {
  auto item = std::dynamic_pointer_cast<NSMenuItem>(sender);
  if (!item || !remoteAudioParam) return;
  volumePopBtn->selectItem(item);
  remoteAudioParam->param->nPlayDevIndex = int32_t(item->tag());
  onApplyBtn(sender);
}

void KQRemoteSystemSetCtrl::onAudioCodeChange(const Id& sender) {
  auto item = std::dynamic_pointer_cast<NSMenuItem>(sender);
  if (!item || !remoteAudioParam) return;
  AudioCodePopBtn->selectItem(item);
  remoteAudioParam->param->nEncoderID = int32_t(item->tag());
  onApplyBtn(sender);
}

// Reads the slider and not the sender, and sends the whole audio record at each change the slider
// reports.
void KQRemoteSystemSetCtrl::onVolumeChange(const Id& sender) {
  if (!remoteAudioParam) return;
  remoteAudioParam->param->nPlayVolume = volumeSlider->intValue();
  onApplyBtn(sender);
}

void KQRemoteSystemSetCtrl::onMicroVolumeChange(const Id& sender) {
  if (!remoteAudioParam) return;
  remoteAudioParam->param->nCapVolume = microSlider->intValue();
  onApplyBtn(sender);
}

void KQRemoteSystemSetCtrl::onAutoVolumeAdjustBtn(const Id& sender) {
  if (!remoteAudioParam) return;
  remoteAudioParam->param->bCapVolumeAutoAdjust = Checked(sender) ? 1 : 0;
  onApplyBtn(sender);
}

// Shared by the four switches: the caller names the int32_t field by a pointer to member, and the
// ticked state goes in as 1 or 0.
void KQRemoteSystemSetCtrl::AudioCheckBox(const Id& sender, int32_t AudioParamObj::*field) {
  if (!remoteAudioParam) return;
  (*remoteAudioParam->param).*field = Checked(sender) ? 1 : 0;
  onApplyBtn(sender);
}

void KQRemoteSystemSetCtrl::onAECBtn(const Id& sender) { AudioCheckBox(sender, &AudioParamObj::nAEC); }
void KQRemoteSystemSetCtrl::onANSBtn(const Id& sender) { AudioCheckBox(sender, &AudioParamObj::nANS); }
void KQRemoteSystemSetCtrl::onAGCBtn(const Id& sender) { AudioCheckBox(sender, &AudioParamObj::nAGC); }
void KQRemoteSystemSetCtrl::onVADBtn(const Id& sender) { AudioCheckBox(sender, &AudioParamObj::nVAD); }

void KQRemoteSystemSetCtrl::onAudioResetBtn(const Id& sender) {
  if (!defaultAudioParam) return;
  // Copies the copy, so that edits after this reset do not reach defaultAudioParam and a second
  // reset works as well.
  remoteAudioParam = defaultAudioParam->copy();
  initAudio();
  onApplyBtn(sender);
}

void KQRemoteSystemSetCtrl::onApplyAudio() {
  auto adaptor = m_access.actionAdaptor ? m_access.actionAdaptor() : nullptr;
  if (!remoteAudioParam || !adaptor) return;
  // A negative device place is not sent: -1, for example, becomes 0, the first in the list, in the
  // stored record too.
  if (remoteAudioParam->param->nCapDevIndex < 0) remoteAudioParam->param->nCapDevIndex = 0;
  adaptor->SetAudioParam(localUserId, dwDstUserID, remoteAudioParam->param.get());
}

// The video half.

std::shared_ptr<VideoParamObj> KQRemoteSystemSetCtrl::editedCamera() const {
  // The range test guards objectAtIndex: with 2 cameras only 0 and 1 pass. What comes back is the
  // stored record itself and no copy, so a handler's changes are in remoteVideoParam at once.
  if (!remoteVideoParam || selectCameraId < 0 || selectCameraId >= Count(*remoteVideoParam->lsVideoParam))
    return nullptr;
  auto item = std::dynamic_pointer_cast<RemoteVideoParamItemObj>(remoteVideoParam->lsVideoParam->objectAtIndex(size_t(selectCameraId)));
  return item ? item->param : nullptr;
}

// A missing configuration, a failed read and a null inner record all count as no. It is asked
// again on each call and not remembered.
bool KQRemoteSystemSetCtrl::MultiVideo() const {
  ClientConfigObj config;
  auto* data = ConfDataContainerAdaptor::getInstance();
  if (!data->config || !data->config->ReadClientConfig(&config) || !config.config) return false;
  return config.config->bEnableMultiVideo != 0;
}

// The four pop-ups are not in the list: when initVideo disables the controls for want of cameras,
// it has already emptied them.
void KQRemoteSystemSetCtrl::SetVideoControlsEnabled(bool enabled) {
  for (const auto& control : {defaultCarameBtn, encoderModeBtn, fluencyModeBtn, clearModeBtn, equilibriumModeBtn,
                              customModeBtn, vslipBtn, denoiseBtn, showSystemTime})
    control->setEnabled(enabled);
  frameSlider->setEnabled(enabled);
  bitRateSlider->setEnabled(enabled);
}

// The camera menu, defaultCarameBtn, showSystemTime, vslipBtn and the reset button are not touched
// and stay as they are. customModeView is not listed either, but the labels and sliders in it are.
void KQRemoteSystemSetCtrl::SetVideoControlsHidden(bool hidden) {
  for (const std::shared_ptr<NSView>& view : std::initializer_list<std::shared_ptr<NSView>>{
           videoInputLab, inputPopBtn, denoiseBtn, resolutionLab, resolutionPopBtn, videoCodeLab, encoderPopBtn,
           videoModeLab, fluencyModeBtn, clearModeBtn, equilibriumModeBtn, customModeBtn, frameTitleLab, frameLab,
           frameSlider, bitRateTitleLab, bitRateLab, bitRateSlider, encoderModeBtn})
    view->setHidden(hidden);
}

void KQRemoteSystemSetCtrl::initVideo() {
  auto self = Self();
  for (const auto& popUp : {cameraPopBtn, resolutionPopBtn, inputPopBtn, encoderPopBtn}) Empty(*popUp);
  const long cameras = remoteVideoParam ? Count(*remoteVideoParam->lsVideoParam) : 0;
  SetVideoControlsEnabled(cameras > 0);
  if (cameras == 0) return;
  for (long index = 0; index < cameras; ++index) {
    auto item = std::dynamic_pointer_cast<RemoteVideoParamItemObj>(remoteVideoParam->lsVideoParam->objectAtIndex(size_t(index)));
    AddItem(*cameraPopBtn, item ? item->szCapDevice->utf8() : std::string(), index, self, "onCapVideoDeviceChange:");
  }
  // The target's widest picture limits how many rows are offered. The tag is the row in
  // kFullResolutionTable, which onResolutionChange and onApplyVideo read back.
  const int32_t rows = Rules::fullResolutionRows(remoteVideoParam->nMaxVideoWidth);
  for (int32_t row = 0; row < rows; ++row)
    AddItem(*resolutionPopBtn, kFullResolutionTable[row].name, row, self, "onResolutionChange:");
  AddItem(*encoderPopBtn, "MPEG4 PRO", 2, self, "onEncoderChange:");
  AddItem(*encoderPopBtn, "H264 PRO", 3, self, "onEncoderChange:");
  AddItem(*encoderPopBtn, "H265 PRO", 9, self, "onEncoderChange:");
  // The limits come before changeVideoSetForSelectCameraId puts the camera's values on the
  // sliders, so that those are set within the target's range.
  frameSlider->setMaxValue(remoteVideoParam->nMaxFrameRate);
  // nMaxBitrate counts kbit/s, the slider's own unit.
  bitRateSlider->setMaxValue(remoteVideoParam->nMaxBitrate);
  defaultCarameBtn->setHidden(!MultiVideo());
  // Starts with the first camera marked as default, or camera 0 when none is: marks 0, 0, 1 give
  // place 2.
  selectCameraId = 0;
  for (long index = 0; index < cameras; ++index) {
    auto item = std::dynamic_pointer_cast<RemoteVideoParamItemObj>(remoteVideoParam->lsVideoParam->objectAtIndex(size_t(index)));
    if (!item || !item->param->bDefCamera) continue;
    selectCameraId = index;
    break;
  }
  cameraPopBtn->selectItemWithTag(selectCameraId);
  changeVideoSetForSelectCameraId();
  SetVideoControlsHidden(remoteVideoParam->bEnableSVC != 0);
}

std::shared_ptr<NSButton> KQRemoteSystemSetCtrl::ModeButton(int32_t mode) const {
  switch (mode) {
    case Rules::kModeClear: return clearModeBtn;
    case Rules::kModeFluency: return fluencyModeBtn;
    case Rules::kModeEquilibrium: return equilibriumModeBtn;
    default: return customModeBtn;
  }
}

void KQRemoteSystemSetCtrl::ShowModeViews(int32_t mode) {
  customModeView->setHidden(mode != Rules::kModeCustom);
  encoderModeBtn->setHidden(mode != Rules::kModeCustom);
}

void KQRemoteSystemSetCtrl::changeVideoSetForSelectCameraId() {
  auto self = Self();
  auto param = editedCamera();
  if (!param) return;
  // Not null here: editedCamera() has just found the record through the same place in the list.
  auto item = std::dynamic_pointer_cast<RemoteVideoParamItemObj>(remoteVideoParam->lsVideoParam->objectAtIndex(size_t(selectCameraId)));
  Check(*defaultCarameBtn, param->bDefCamera);
  if (auto row = Rules::fullResolutionRowFor(param->nWidth, param->nHeigth)) resolutionPopBtn->selectItemWithTag(*row);
  Empty(*inputPopBtn);
  for (long index = 0; index < Count(*item->lsInput); ++index)
    AddItem(*inputPopBtn, Utf8(item->lsInput->objectAtIndex(size_t(index))), index, self, "onCapVideoInputChange:");
  // The mode buttons are switched by hand through m_selectedModeBtn, one off before one on.
  if (auto old = m_selectedModeBtn.lock()) Check(*old, false);
  auto chosen = ModeButton(param->videoModal);
  // ModeButton gives the custom button for a mode number it does not know, so such a number is
  // rewritten as custom and the record agrees with what is shown.
  if (chosen == customModeBtn) param->videoModal = Rules::kModeCustom;
  m_selectedModeBtn = chosen;
  Check(*chosen, true);
  ShowModeViews(param->videoModal);
  frameSlider->setIntegerValue(param->nFrameRate);
  SetFrameLabel(frameSlider->integerValue());
  // The record counts bits per second and the slider kilobits: 256000 goes to 256. The label is
  // read back from the slider, so both show the same number.
  bitRateSlider->setIntegerValue(param->nBitrate / 1000);
  SetBitRateLabel(bitRateSlider->integerValue());
  Check(*encoderModeBtn, param->nEncoderMode == Rules::kEncoderLocked);
  encoderPopBtn->selectItemWithTag(param->nEncoderID);
  Check(*showSystemTime, param->bShowSysTime);
  Check(*vslipBtn, param->bVSlip);
  Check(*denoiseBtn, param->bDenoise);
}

void KQRemoteSystemSetCtrl::onCapVideoDeviceChange(const Id& sender) {
  auto item = std::dynamic_pointer_cast<NSMenuItem>(sender);
  if (!item || !remoteVideoParam) return;
  cameraPopBtn->selectItem(item);
  selectCameraId = item->tag();
  // Only changes which record is shown; nothing is sent, and edits of the earlier camera stay in
  // its record.
  changeVideoSetForSelectCameraId();
}

void KQRemoteSystemSetCtrl::onResolutionChange(const Id& sender) {
  auto item = std::dynamic_pointer_cast<NSMenuItem>(sender);
  auto param = editedCamera();
  if (!item || !param || item->tag() < 0 || item->tag() >= long(std::size(kFullResolutionTable))) return;
  resolutionPopBtn->selectItem(item);
  param->nWidth = kFullResolutionTable[item->tag()].width;
  param->nHeigth = kFullResolutionTable[item->tag()].height;
  // The bit rate depends on the picture size, so the step is run for the new size before the
  // record is sent.
  onFrameRateStep();
  onApplyBtn(sender);
}

void KQRemoteSystemSetCtrl::onCapVideoInputChange(const Id& sender) {
  auto item = std::dynamic_pointer_cast<NSMenuItem>(sender);
  auto param = editedCamera();
  if (!item || !param) return;
  inputPopBtn->selectItem(item);
  param->nVideoInput = int32_t(item->tag());
  onApplyBtn(sender);
}

void KQRemoteSystemSetCtrl::onEncoderChange(const Id& sender) {
  auto item = std::dynamic_pointer_cast<NSMenuItem>(sender);
  auto param = editedCamera();
  if (!item || !param) return;
  encoderPopBtn->selectItem(item);
  param->nEncoderID = int32_t(item->tag());
  onApplyBtn(sender);
}

void KQRemoteSystemSetCtrl::onFrameRateChange(const Id&) {
  if (!editedCamera()) return;
  onFrameRateStep();
}

void KQRemoteSystemSetCtrl::onFrameRateStep() {
  auto param = editedCamera();
  if (!param) return;
  SetFrameLabel(frameSlider->integerValue());
  param->nFrameRate = frameSlider->intValue();
  // A rate set by hand on the bit-rate slider is replaced here: it is worked out again from size
  // and frame rate, and slider and label follow before the record is sent.
  param->nBitrate = Rules::bitRateForResolution(param->nWidth, param->nHeigth, param->nFrameRate);
  bitRateSlider->setIntegerValue(Rules::sliderKbpsForBitRate(param->nBitrate));
  SetBitRateLabel(bitRateSlider->integerValue());
  Rules::autoLockBitRate(*param, encoderModeBtn.get());
  onApplyBtn(nullptr);
}

void KQRemoteSystemSetCtrl::onVideoBitRateChange(const Id& sender) {
  auto param = editedCamera();
  if (!param) return;
  SetBitRateLabel(bitRateSlider->integerValue());
  param->nBitrate = int32_t(Rules::bitRateForSliderKbps(bitRateSlider->intValue()));
  Rules::autoLockBitRate(*param, encoderModeBtn.get());
  onApplyBtn(sender);
}

void KQRemoteSystemSetCtrl::onVideoModeBtn(const Id& sender) {
  auto button = std::dynamic_pointer_cast<NSButton>(sender);
  auto param = editedCamera();
  auto old = m_selectedModeBtn.lock();
  if (!button || !param) return;
  // A click on the mode already chosen only puts its tick back; nothing is stored or sent.
  if (old && old->tag() == button->tag()) {
    Check(*button, true);
    return;
  }
  if (old) Check(*old, false);
  m_selectedModeBtn = button;
  Check(*button, true);
  ShowModeViews(int32_t(button->tag()));
  param->videoModal = int32_t(button->tag());
  onApplyBtn(sender);
}

void KQRemoteSystemSetCtrl::onSetDefaultCameraBtn(const Id& sender) {
  auto param = editedCamera();
  if (!param) return;
  // All marks are cleared before one is set, so at most one camera is the default, and unticking
  // leaves none.
  for (long index = 0; index < Count(*remoteVideoParam->lsVideoParam); ++index)
    if (auto item = std::dynamic_pointer_cast<RemoteVideoParamItemObj>(remoteVideoParam->lsVideoParam->objectAtIndex(size_t(index))))
      item->param->bDefCamera = 0;
  if (Checked(sender)) param->bDefCamera = 1;
  onApplyBtn(sender);
}

void KQRemoteSystemSetCtrl::onLockVideoBitrateBtn(const Id& sender) {
  auto param = editedCamera();
  if (!param) return;
  param->nEncoderMode = Checked(sender) ? Rules::kEncoderLocked : Rules::kEncoderUnlocked;
  onApplyBtn(sender);
}

void KQRemoteSystemSetCtrl::VideoCheckBox(const Id& sender, int8_t VideoParamObj::*field) {
  auto param = editedCamera();
  if (!param) return;
  (*param).*field = Checked(sender) ? 1 : 0;
  onApplyBtn(sender);
}

void KQRemoteSystemSetCtrl::onShowSystemTimeBtn(const Id& sender) { VideoCheckBox(sender, &VideoParamObj::bShowSysTime); }
void KQRemoteSystemSetCtrl::onVSlipBtn(const Id& sender) { VideoCheckBox(sender, &VideoParamObj::bVSlip); }
void KQRemoteSystemSetCtrl::onDenoiseBtn(const Id& sender) { VideoCheckBox(sender, &VideoParamObj::bDenoise); }

void KQRemoteSystemSetCtrl::onVideoResetBtn(const Id& sender) {
  if (!remoteVideoParam) return;
  // Two sources for the reset. With bUserSrvAVSetting the server's values replace the edited
  // camera's record, and if they cannot be had the record stays. Otherwise the whole camera list
  // goes back to a new copy of the reply as received.
  if (roomInfo && roomInfo->bUserSrvAVSetting) {
    auto server = std::make_shared<VideoParamObj>();
    auto current = editedCamera();
    if (current && ConfDataContainerAdaptor::getInstance()->getSrvVideoParam(server.get())) {
      Rules::serverVideoParam(*server);
      // The camera stays the one edited: its index is its place in the list.
      server->nCapDevIndex = int32_t(selectCameraId);
      auto item =
          std::dynamic_pointer_cast<RemoteVideoParamItemObj>(remoteVideoParam->lsVideoParam->objectAtIndex(size_t(selectCameraId)));
      item->param = server;
    }
  } else if (defaultVideoParam) {
    remoteVideoParam = defaultVideoParam->copy();
  }
  // Kept because initVideo moves selectCameraId to the default camera: a reset of camera 2 would
  // otherwise end on camera 0 when that is the default.
  const int64_t edited = selectCameraId;
  initVideo();
  // The camera reset stays the one shown.
  if (edited >= 0 && edited < Count(*remoteVideoParam->lsVideoParam)) {
    selectCameraId = edited;
    cameraPopBtn->selectItemWithTag(edited);
    changeVideoSetForSelectCameraId();
  }
  onApplyBtn(sender);
}

void KQRemoteSystemSetCtrl::onApplyVideo() {
  auto param = editedCamera();
  auto adaptor = m_access.actionAdaptor ? m_access.actionAdaptor() : nullptr;
  if (!param || !adaptor) return;
  // Where several videos are not enabled, the camera being edited goes out as the default one.
  if (!MultiVideo()) param->bDefCamera = 1;
  auto sent = param;
  if (param->videoModal != Rules::kModeCustom) {
    // Outside the custom mode the frame rate and bit rate come from the mode and the chosen row,
    // not from the sliders; -1 stands for no row chosen.
    auto selected = resolutionPopBtn->selectedItem();
    if (auto preset = Rules::modePreset(selected ? selected->tag() : -1, param->videoModal)) {
      param->nFrameRate = preset->frameRate;
      param->nBitrate = preset->bitRate;
      Rules::autoLockBitRate(*param, encoderModeBtn.get());
    } else {
      // No row to take a preset from (the target offers no size): its own frame rate and
      // bit rate go as a custom setting.
      sent = CopyOf(*param);
      // Set on the copy only: the edited record keeps its mode, so the preset is tried again at
      // the next send.
      sent->videoModal = Rules::kModeCustom;
      KQLogAdaptor::Log("remote settings: no resolution row for the mode's preset, sent as custom");
    }
  }
  adaptor->SetVideoParam(localUserId, dwDstUserID, sent.get(), remoteVideoParam->bEnableQos);
}

// Pages and the bottom buttons.

void KQRemoteSystemSetCtrl::onAudioSetBtn() {
  // The type is more than a look: onApplyBtn reads 1 as the page in front and sends that half.
  audioSetBtn->setType(1);
  videoSetBtn->setType(0);
  audioSetView->setHidden(false);
  videoSetView->setHidden(true);
}

void KQRemoteSystemSetCtrl::onVideoSetBtn() {
  videoSetBtn->setType(1);
  audioSetBtn->setType(0);
  videoSetView->setHidden(false);
  audioSetView->setHidden(true);
}

// Sends one half only. A handler's control lies on the page in front, so its change goes out with
// the right half. The sender is not used, which lets onFrameRateStep pass null.
void KQRemoteSystemSetCtrl::onApplyBtn(const Id&) {
  if (audioSetBtn->type() == 1)
    onApplyAudio();
  else if (videoSetBtn->type() == 1)
    onApplyVideo();
}

void KQRemoteSystemSetCtrl::onConfirmBtn(const Id& sender) {
  onApplyBtn(sender);
  close();
}

// Closes without sending; changes already sent by the handlers are not taken back.
void KQRemoteSystemSetCtrl::onCancelBtn(const Id&) { close(); }

bool KQRemoteSystemSetCtrl::performAction(const std::string& action, const Id& sender) {
  // The page buttons' names have no colon and their methods take no sender, so they are matched
  // before the table.
  if (action == "onAudioSetBtn") {
    onAudioSetBtn();
    return true;
  }
  if (action == "onVideoSetBtn") {
    onVideoSetBtn();
    return true;
  }
  using Action = void (KQRemoteSystemSetCtrl::*)(const Id&);
  // Names as the controls hold them, colon included. A handler missing here is not reached by its
  // control, as the action goes on to the base class.
  static const std::pair<const char*, Action> kActions[] = {
      {"onCapAudioDeviceChange:", &KQRemoteSystemSetCtrl::onCapAudioDeviceChange},
      {"onAudioPlayDeviceChange:", &KQRemoteSystemSetCtrl::onAudioPlayDeviceChange},
      {"onAudioCodeChange:", &KQRemoteSystemSetCtrl::onAudioCodeChange},
      {"onVolumeChange:", &KQRemoteSystemSetCtrl::onVolumeChange},
      {"onMicroVolumeChange:", &KQRemoteSystemSetCtrl::onMicroVolumeChange},
      {"onAutoVolumeAdjustBtn:", &KQRemoteSystemSetCtrl::onAutoVolumeAdjustBtn},
      {"onAECBtn:", &KQRemoteSystemSetCtrl::onAECBtn},
      {"onANSBtn:", &KQRemoteSystemSetCtrl::onANSBtn},
      {"onAGCBtn:", &KQRemoteSystemSetCtrl::onAGCBtn},
      {"onVADBtn:", &KQRemoteSystemSetCtrl::onVADBtn},
      {"onAudioResetBtn:", &KQRemoteSystemSetCtrl::onAudioResetBtn},
      {"onCapVideoDeviceChange:", &KQRemoteSystemSetCtrl::onCapVideoDeviceChange},
      {"onResolutionChange:", &KQRemoteSystemSetCtrl::onResolutionChange},
      {"onCapVideoInputChange:", &KQRemoteSystemSetCtrl::onCapVideoInputChange},
      {"onEncoderChange:", &KQRemoteSystemSetCtrl::onEncoderChange},
      {"onFrameRateChange:", &KQRemoteSystemSetCtrl::onFrameRateChange},
      {"onVideoBitRateChange:", &KQRemoteSystemSetCtrl::onVideoBitRateChange},
      {"onVideoModeBtn:", &KQRemoteSystemSetCtrl::onVideoModeBtn},
      {"onSetDefaultCameraBtn:", &KQRemoteSystemSetCtrl::onSetDefaultCameraBtn},
      {"onLockVideoBitrateBtn:", &KQRemoteSystemSetCtrl::onLockVideoBitrateBtn},
      {"onShowSystemTimeBtn:", &KQRemoteSystemSetCtrl::onShowSystemTimeBtn},
      {"onVSlipBtn:", &KQRemoteSystemSetCtrl::onVSlipBtn},
      {"onDenoiseBtn:", &KQRemoteSystemSetCtrl::onDenoiseBtn},
      {"onVideoResetBtn:", &KQRemoteSystemSetCtrl::onVideoResetBtn},
      {"onApplyBtn:", &KQRemoteSystemSetCtrl::onApplyBtn},
      {"onConfirmBtn:", &KQRemoteSystemSetCtrl::onConfirmBtn},
      {"onCancelBtn:", &KQRemoteSystemSetCtrl::onCancelBtn},
  };
  for (const auto& [name, method] : kActions) {
    if (action != name) continue;
    (this->*method)(sender);
    return true;
  }
  return KQWindowController::performAction(action, sender);
}
