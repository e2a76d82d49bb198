/*
 * Edits the video record of one camera at a time. videoParam holds a working copy, the control
 * actions change it, and onApply stores it and makes its camera the default. A camera goes by two
 * numbers: its index in the device list, used for menu tags and the remembered choice, and its
 * media id, used for records and previews; mediaIdOf and indexOfMedia convert between them.
 * setVideoUI rebuilds the menus and limits, then refreshVideoUI carries the record into the
 * controls and restarts the preview. When the window closes, the preview is removed and the
 * meeting's local tile moves to the remembered camera.
 */
#include "ui/settings/PreferenceVideoViewController.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "platform/appkit/NSColor.h"
#include "platform/appkit/NSMenu.h"
#include "platform/camera/Camera.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "ui/bridges/adaptors/ConfConfigAdaptor.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/bridges/adaptors/VideoChannelMgrAdaptor.h"
#include "ui/bridges/objects/ConfigObjects.h"
#include "ui/foundation/support/UiServices.h"
#include "ui/meeting/MeetingPanels.h"
#include "ui/meeting/video/KQViewVideoItem.h"
#include "ui/settings/PreferencePaneLayout.h"
#include "ui/settings/rules/KQVideoParamRules.h"

namespace {

constexpr long kVideoRoundedBezel = 1;
constexpr int kCameraNameCapacity = 256;
constexpr double kVideoPopUpWidth = 200, kVideoPopUpHeight = 22;
constexpr double kVideoSliderWidth = 250, kVideoSliderHeight = 19;
constexpr double kVideoCheckWidth = 150, kVideoCheckHeight = 18;
// The largest rates a record holds: its bit rate is signed 32-bit bit/s.
constexpr uint32_t kMaxKbps = INT32_MAX / 1000;
// INT32_MAX / 1000 is 2147483, and that many kbps is 2147483000 bit/s, which still fits. The frame
// rate is stored unscaled, so it may use the whole signed range.
constexpr uint32_t kMaxFrameRate = INT32_MAX;

double VideoMidY(const NSRect& r) { return r.minY() + r.size.height / 2; }

std::shared_ptr<NSPopUpButton> VideoPopUp() {
  auto popUp = NSPopUpButton::make();
  popUp->setMenu(std::make_shared<NSMenu>());
  // Without this the menu would decide by itself which items are enabled.
  popUp->menu()->setAutoenablesItems(false);
  return popUp;
}

std::shared_ptr<NSButton> VideoCheckBox(const std::shared_ptr<NSResponder>& target, const char* action) {
  auto box = NSButton::make();
  box->setButtonType(NSButtonType::kSwitch);
  box->setTarget(target);
  box->setAction(action);
  return box;
}

std::shared_ptr<NSSlider> VideoSlider(const std::shared_ptr<NSResponder>& target, const char* action, double min,
                                 double max) {
  auto slider = NSSlider::make(NSMakeRect(0, 0, kVideoSliderWidth, kVideoSliderHeight));
  slider->setMinValue(min);
  slider->setMaxValue(max);
  // Starts at the low end until refreshVideoUI puts the record's value in. The maximum given here
  // is provisional too, as setVideoUI replaces it with the room server's limit.
  slider->setDoubleValue(min);
  slider->setTarget(target);
  slider->setAction(action);
  return slider;
}

void SetVideoLabel(BLLabel& label, const std::string& text) { label.setText(NSString::from(text)); }

// The label's width for its text, with a little room.
double LabelWidthOf(const BLLabel& label) { return label.stringSize().width + 4; }

uint64_t LocalVideoUserId() {
  auto* data = ConfDataContainerAdaptor::getInstance();
  // 0 stands for no user manager.
  return data->userMgr ? data->userMgr->getLocalUserID() : 0;
}

void ReadCameraRecord(VideoParamObj& param, int64_t mediaId) {
  // Callers must pass an id of 0 or more: the cast to eight bits would turn -1 into 255 and
  // address another record. Without a config the record keeps its initial values.
  if (auto config = ConfDataContainerAdaptor::getInstance()->config) config->ReadVideoParam(&param, uint8_t(mediaId));
}

void ReadVideoClientConfig(ClientConfigObj& config) {
  // Without a config adaptor the caller's object keeps its initial values.
  if (auto adaptor = ConfDataContainerAdaptor::getInstance()->config) adaptor->ReadClientConfig(&config);
}

}  // namespace

std::shared_ptr<PreferenceVideoViewController> PreferenceVideoViewController::init(MeetingWindowAccess access) {
  auto pane = create<PreferenceVideoViewController>();
  // Set after create returns, so code that runs during creation sees empty access functions. The
  // users of m_access test each function before calling it.
  pane->m_access = std::move(access);
  return pane;
}

PreferenceVideoViewController::~PreferenceVideoViewController() {
  // videoView is null when the pane is destroyed before setupUI has run.
  if (videoView) videoView->stopVideo();
}

std::shared_ptr<PreferenceVideoViewController> PreferenceVideoViewController::Self() {
  return std::static_pointer_cast<PreferenceVideoViewController>(shared_from_this());
}

VideoDeviceAdaptor* PreferenceVideoViewController::videoAdaptor() {
  // Created at the first use. The result may still be null, and the callers treat that as having
  // no cameras.
  if (!m_videoAdaptor) m_videoAdaptor = VideoDeviceAdaptor::initWithIndex(0);
  return m_videoAdaptor.get();
}

int64_t PreferenceVideoViewController::lastSelectCameraID() {
  const int count = videoAdaptor() ? videoAdaptor()->getCapDevicesCount() : 0;
  // A key never stored reads as 0, the first camera.
  const int64_t stored = NSUserDefaults::standardUserDefaults().integerForKey(kLastCameraIndex);
  // This getter can also write. With two cameras and a stored 2, the index is out of range, so 0
  // is saved and returned. The same happens with no camera attached, so the earlier choice is then
  // forgotten.
  if (count <= 0 || stored < 0 || stored >= count) {
    setLastSelectCameraID(0);
    return 0;
  }
  return stored;
}

void PreferenceVideoViewController::setLastSelectCameraID(int64_t index) {
  m_lastSelectCameraID = index;
  auto& defaults = NSUserDefaults::standardUserDefaults();
  // lastSelectCameraID reads the choice back from the defaults and not from the member, so this
  // write is what makes the choice count.
  defaults.setInteger(index, kLastCameraIndex);
  defaults.synchronize();
}

bool PreferenceVideoViewController::noVideoRoom() const {
  // When no productType function was supplied, the room counts as one with video.
  return m_access.productType && m_access.productType() == kNoVideoProduct;
}

void PreferenceVideoViewController::loadView() {
  BLViewController::loadView();
  view()->setFrameSize({kWidth, kHeight});
}

void PreferenceVideoViewController::viewDidLoad() {
  BLViewController::viewDidLoad();
  // The room's details are read once, here. onVideoResetBtn later uses them to choose between the
  // server's values and the local defaults.
  ConfDataContainerAdaptor::getInstance()->getCurrentRoomInfo(&roomInfo);
  initParam();
}

void PreferenceVideoViewController::setupUI() {
  BLViewController::setupUI();
  auto self = Self();
  auto root = view();
  preferencepane::WhiteBackground(*root);
  scrollView = NSScrollView::make(root->bounds());
  scrollView->setHasVerticalScroller(true);
  scrollView->setAutohidesScrollers(true);
  documentView = NSView::make(NSMakeRect(0, 0, kDocumentWidth, kDocumentHeight));
  preferencepane::WhiteBackground(*documentView);
  scrollView->setDocumentView(documentView);
  root->addSubview(scrollView);
  // The document is not flipped: its top is its greatest offset.
  scrollView->scrollToOffsetY(kDocumentHeight);
  auto& doc = *documentView;

  videoView = KQViewVideoItem::initWithFrame(NSMakeRect(0, 0, 216, 120));
  videoView->isModifyRecvFlag = false;
  videoView->setHiddenFunctionArea(true);
  videoView->setHiddenUserNameAndVideoInfo(true, true);
  preferencepane::Place(doc, videoView, 30, 30, 216, 120);

  cameraLabel = preferencepane::Label("Camera");
  // The preview ends at 30 + 120 = 150 from the top, so the label starts 25 below it.
  preferencepane::Place(doc, cameraLabel, 30, 175, LabelWidthOf(*cameraLabel), preferencepane::kLabelHeight);
  cameraPopBtn = VideoPopUp();
  const NSRect camera = cameraLabel->frame();
  // The pop-up is 22 high and the label 17, so centring on the label's middle lets it reach 2.5
  // beyond the label on either side.
  cameraPopBtn->setFrame(NSMakeRect(camera.maxX() + 9, VideoMidY(camera) - kVideoPopUpHeight / 2, kVideoPopUpWidth, kVideoPopUpHeight));
  doc.addSubview(cameraPopBtn);

  // This frame is given in the document's own upward coordinates: the button sits 30 above the
  // bottom edge, with its top at 52.
  videoResetBtn = NSButton::make(NSMakeRect(30, 30, 80, 22));
  videoResetBtn->cell()->setBezelStyle(kVideoRoundedBezel);
  videoResetBtn->setTarget(self);
  videoResetBtn->setAction("onVideoResetBtn:");
  doc.addSubview(videoResetBtn);

  // Must follow the camera label, the camera pop-up and the reset button, because the custom area
  // is measured from their frames.
  makeCustomView();
  // With an SVC server the custom area is built but hidden, so other methods can use its sliders
  // and checkbox without testing for null.
  const bool svc = UiServices::frontServices() && UiServices::frontServices()->isSupportSVCServer();
  customView->setHidden(svc);
  // The mirroring box hangs below whatever is visible above it: the camera label when the custom
  // area is hidden, otherwise the custom area. In the second case the area ends at 52 + 50 = 102,
  // and the box gets y = 102 - 23 - 18 = 61, clear of the reset button's top at 52.
  const double above = svc ? camera.minY() : customView->frame().minY();
  videoMirroringCheckBtn = VideoCheckBox(self, "onVideoMirroringCheckBtn:");
  videoMirroringCheckBtn->setFrame(NSMakeRect(camera.minX(), above - 23 - kVideoCheckHeight, kVideoCheckWidth, kVideoCheckHeight));
  doc.addSubview(videoMirroringCheckBtn);
  languageChanged();
}

void PreferenceVideoViewController::makeCustomView() {
  auto self = Self();
  const NSRect camera = cameraLabel->frame();
  const double top = cameraPopBtn->frame().minY();
  // The area fills the space between the camera pop-up and the reset button, less a gap of 50 that
  // leaves room for the mirroring box.
  const double bottom = videoResetBtn->frame().maxY() + 50;
  customView = NSView::make(NSMakeRect(camera.minX(), bottom, kDocumentWidth - camera.minX(), top - bottom));
  preferencepane::WhiteBackground(*customView);
  documentView->addSubview(customView);
  auto& box = *customView;

  auto resolutionLabel = preferencepane::Label("Resolution");
  preferencepane::Place(box, resolutionLabel, 0, 15, LabelWidthOf(*resolutionLabel), preferencepane::kLabelHeight);
  const NSRect resolution = resolutionLabel->frame();
  resolutionPopBtn = VideoPopUp();
  resolutionPopBtn->setFrame(
      NSMakeRect(resolution.maxX() + 9, VideoMidY(resolution) - kVideoPopUpHeight / 2, kVideoPopUpWidth, kVideoPopUpHeight));
  box.addSubview(resolutionPopBtn);

  auto frameTitle = preferencepane::Label("localSystemSetWnd_Lab_FrameTitle");
  frameTitle->setFrame(
      NSMakeRect(0, resolutionPopBtn->frame().minY() - 18 - preferencepane::kLabelHeight, LabelWidthOf(*frameTitle), preferencepane::kLabelHeight));
  box.addSubview(frameTitle);
  frameSlider = VideoSlider(self, "onFrameRateChange:", 1, 30);
  frameSlider->setFrameOrigin({0, frameTitle->frame().minY() - 10 - kVideoSliderHeight});
  box.addSubview(frameSlider);
  frameLab = preferencepane::Label("");
  frameLab->setAlignment(NSTextAlignment::kRight);
  // The value label is 100 wide, right-aligned, and ends where the slider ends, so the number
  // stays at the slider's right edge as its digits change.
  frameLab->setFrame(NSMakeRect(frameSlider->frame().maxX() - 100, frameTitle->frame().minY(), 100, preferencepane::kLabelHeight));
  box.addSubview(frameLab);

  auto bitRateTitle = preferencepane::Label("localSystemSetWnd_Lab_BitRateTitle");
  bitRateTitle->setFrame(
      NSMakeRect(0, frameSlider->frame().minY() - 16 - preferencepane::kLabelHeight, LabelWidthOf(*bitRateTitle), preferencepane::kLabelHeight));
  box.addSubview(bitRateTitle);
  bitRateSlider = VideoSlider(self, "onVideoBitRateChange:", 10, 3000);
  bitRateSlider->setFrameOrigin({0, bitRateTitle->frame().minY() - 10 - kVideoSliderHeight});
  box.addSubview(bitRateSlider);
  bitRateLab = preferencepane::Label("kbps");
  bitRateLab->setAlignment(NSTextAlignment::kRight);
  bitRateLab->setFrame(
      NSMakeRect(bitRateSlider->frame().maxX() - 100, bitRateTitle->frame().minY(), 100, preferencepane::kLabelHeight));
  box.addSubview(bitRateLab);

  encoderModeBtn = VideoCheckBox(self, "onLockVideoBitRateBtn:");
  encoderModeBtn->setFrame(NSMakeRect(bitRateSlider->frame().maxX() + 20, VideoMidY(bitRateSlider->frame()) - kVideoCheckHeight / 2,
                                      kVideoCheckWidth, kVideoCheckHeight));
  box.addSubview(encoderModeBtn);
}

void PreferenceVideoViewController::languageChanged() {
  // Guards against a call before setupUI. The reset button stands for the rest, as setupUI calls
  // this itself only after the other controls exist.
  if (!videoResetBtn) return;
  videoResetBtn->setTitle(preferencepane::Text("localSystemSetWnd_btn_VideoReset"));
  videoMirroringCheckBtn->setTitle(preferencepane::Text("localSystemSetWnd_btn_VideoMirroring"));
  encoderModeBtn->setTitle(preferencepane::Text("localSystemSetWnd_btn_EncoderMode"));
  // The frame rate label joins a number with a translated unit, so it has to be composed again.
  // The "kbps" of the bit rate is the same in each language.
  showFrameRate(frameSlider->intValue());
}

void PreferenceVideoViewController::showFrameRate(int value) {
  SetVideoLabel(*frameLab, std::to_string(value) + preferencepane::Text("localSystemSetWnd_Lab_Frame"));
}

void PreferenceVideoViewController::showBitRate(int kbps) { SetVideoLabel(*bitRateLab, std::to_string(kbps) + "kbps"); }

void PreferenceVideoViewController::setControlsEnabled(bool enabled) {
  // The two pop-ups are not covered. Callers that want them off do that themselves, as initParam
  // does.
  for (const auto& control : std::initializer_list<std::shared_ptr<NSButton>>{encoderModeBtn, videoMirroringCheckBtn,
                                                                              videoResetBtn})
    control->setEnabled(enabled);
  frameSlider->setEnabled(enabled);
  bitRateSlider->setEnabled(enabled);
}

void PreferenceVideoViewController::initParam() {
  if (noVideoRoom()) {
    // Nothing to edit: every control stays off, so no action can write a record.
    setControlsEnabled(false);
    cameraPopBtn->setEnabled(false);
    resolutionPopBtn->setEnabled(false);
    return;
  }
  // The stored records are applied first, then the adaptor is made anew, and only then is the
  // record read, so the index and media id used for it come from the fresh adaptor. setVideoUI
  // comes last because it shows videoParam.
  initVideoDeviceParam();
  m_videoAdaptor = VideoDeviceAdaptor::initWithIndex(0);
  videoParam = RecordOf(lastSelectCameraID());
  setVideoUI();
}

int64_t PreferenceVideoViewController::mediaIdOf(int64_t index) {
  // -1 means no camera. Code that narrows a media id to eight bits has to rule out negative values
  // first.
  return videoAdaptor() ? videoAdaptor()->mediaIdByIndex(index) : -1;
}

int64_t PreferenceVideoViewController::indexOfMedia(int64_t mediaId) {
  const int count = videoAdaptor() ? videoAdaptor()->getCapDevicesCount() : 0;
  // Searches the current device list, so a camera that has been unplugged gives -1 even if its
  // media id was valid before.
  for (int index = 0; index < count; ++index)
    if (mediaIdOf(index) == mediaId) return index;
  return -1;
}

std::shared_ptr<VideoParamObj> PreferenceVideoViewController::RecordOf(int64_t index) {
  // In these records nCapDevIndex carries a media id, not a list index. It is -1 when the index
  // names no camera, and onApply refuses such a record.
  auto record = std::make_shared<VideoParamObj>();
  const int64_t mediaId = mediaIdOf(index);
  if (mediaId >= 0) ReadCameraRecord(*record, mediaId);
  // A record never applied before names no camera of its own.
  record->nCapDevIndex = int32_t(mediaId);
  return record;
}

void PreferenceVideoViewController::initVideoDeviceParam() {
  if (VideoDeviceAdaptor* adaptor = videoAdaptor()) adaptor->applyStoredRecords("video preferences");
}

void PreferenceVideoViewController::setVideoUI() {
  // The method runs again after a reset, so the menus are emptied first. Otherwise each camera and
  // resolution would be listed twice.
  cameraPopBtn->menu()->removeAllItems();
  resolutionPopBtn->menu()->removeAllItems();
  VideoDeviceAdaptor* adaptor = videoAdaptor();
  const int count = adaptor ? adaptor->getCapDevicesCount() : 0;
  if (count <= 0) {
    setControlsEnabled(false);
    return;
  }
  auto self = Self();
  for (int index = 0; index < count; ++index) {
    auto name = NSMutableString::make();
    adaptor->getCapDeviceInfo(index, name.get(), kCameraNameCapacity);
    auto item = NSMenuItem::make(name->utf8(), "onCapVideoDeviceChange:");
    // The tag is the device list index. lastSelectCameraID and onCapVideoDeviceChange rely on that
    // to find the camera again.
    item->setTag(index);
    item->setTarget(self);
    item->setKeyEquivalent("");
    cameraPopBtn->menu()->addItem(item);
  }
  auto* data = ConfDataContainerAdaptor::getInstance();
  RoomUserInfoObj local;
  // The preview needs a camera known to the platform, a user manager, a local user and a video
  // channel for that user. The order matters, since each test guards the pointer the next one
  // uses.
  const bool hasVideo = !platform::camera::GetCameraBackend().List().empty() && data->userMgr &&
                        data->userMgr->getLocalUser(&local) && local.vclMgr && local.vclMgr->hasVideo();
  if (!hasVideo) {
    // The camera menu stays filled, but the resolution menu stays empty and the sliders keep their
    // earlier limits, because the method returns before the room's limits are read.
    resolutionPopBtn->setEnabled(false);
    videoView->setHidden(true);
    return;
  }
  resolutionPopBtn->setEnabled(true);
  videoView->setHidden(false);
  ClientConfigObj config;
  ReadVideoClientConfig(config);
  // The room's video width decides how many rows of the table are offered. Each tag is the row
  // number, which onResolutionChange uses as an index into the same table.
  const int32_t rows = KQVideoParamRules::shortResolutionRows(int64_t(config.config->dwVideoWidth));
  for (int32_t row = 0; row < rows; ++row) {
    auto item = NSMenuItem::make(kShortResolutionTable[row].name, "onResolutionChange:");
    item->setTag(row);
    item->setTarget(self);
    item->setKeyEquivalent("");
    resolutionPopBtn->menu()->addItem(item);
  }
  // The room server's limits are unsigned 32-bit: a slider past what the record's signed
  // rates hold would store a wrapped rate.
  frameSlider->setMaxValue(double(std::min<uint32_t>(config.config->dwVideoFrameRate, kMaxFrameRate)));
  // A limit of 3,000,000 kbps would mean 3,000,000,000 bit/s, past the signed 32-bit range, so the
  // slider stops at 2147483.
  bitRateSlider->setMaxValue(double(std::min<uint32_t>(config.config->dwVideoBitrate, kMaxKbps)));
  // The count is asked for again here, so if it has dropped to 0 meanwhile, the controls go off
  // and no preview is started.
  setControlsEnabled(adaptor->getCapDevicesCount() > 0);
  if (adaptor->getCapDevicesCount() <= 0) return;
  cameraPopBtn->selectItemWithTag(long(lastSelectCameraID()));
  refreshVideoUI();
}

void PreferenceVideoViewController::refreshVideoUI() {
  if (!videoParam) return;
  VideoParamObj& param = *videoParam;
  // A size that matches no row leaves the current selection as it is.
  if (auto row = KQVideoParamRules::shortResolutionRowFor(param.nWidth, param.nHeigth))
    resolutionPopBtn->selectItemWithTag(*row);
  frameSlider->setIntegerValue(param.nFrameRate);
  // The labels read the value back from the slider and not from the record, so knob and number
  // agree even when the slider's range cuts the value. This is why setVideoUI sets the limits
  // before calling here.
  SetVideoLabel(*frameLab, std::to_string(frameSlider->intValue()) + preferencepane::Text("remoteSystemSetWnd_Lab_Frame"));
  bitRateSlider->setIntegerValue(KQVideoParamRules::sliderKbpsForBitRate(param.nBitrate));
  showBitRate(bitRateSlider->intValue());
  encoderModeBtn->setState(param.nEncoderMode == KQVideoParamRules::kEncoderLocked ? NSControlStateValueOn
                                                                                   : NSControlStateValueOff);
  videoMirroringCheckBtn->setState(param.bHFlip == 1 ? NSControlStateValueOn : NSControlStateValueOff);

  // The preview is stopped before the device map changes and started only after it has the new
  // user and media id, so it does not run across the switch.
  videoView->stopVideo();
  mapCamera(param.nCapDevIndex);
  const int64_t local = int64_t(LocalVideoUserId());
  videoView->setUserVideo(local, param.nCapDevIndex);
  // Outside a meeting there may be no video area, either because no function was supplied or
  // because it returns null. When there is one, its local tiles are pointed at the same camera as
  // the preview.
  if (auto area = m_access.videoArea ? m_access.videoArea() : nullptr) {
    for (const auto& tile : area->getLocalVideos()) tile->setUserVideo(local, param.nCapDevIndex);
    if (area->isSingleVideoFullScreen()) area->updateVideoItem(uint64_t(local), uint64_t(param.nCapDevIndex));
  }
  videoView->startVideo();
}

void PreferenceVideoViewController::mapCamera(int64_t mediaId) {
  auto* data = ConfDataContainerAdaptor::getInstance();
  data->modifyDeviceMap(mediaId);
  // A negative id still reaches the device map, but not this call, where the eight-bit cast would
  // turn -1 into camera 255.
  if (mediaId >= 0) data->setVideoDeviceParam(uint8_t(mediaId));
}

void PreferenceVideoViewController::onFrameRateChange(const Id&) {
  if (!videoParam) return;
  VideoParamObj& param = *videoParam;
  showFrameRate(frameSlider->intValue());
  param.nFrameRate = frameSlider->intValue();
  // The bit rate follows from the resolution and the new frame rate, so moving this slider
  // replaces a bit rate the user had set by hand. onResolutionChange relies on the same
  // calculation.
  param.nBitrate = KQVideoParamRules::bitRateForResolution(param.nWidth, param.nHeigth, param.nFrameRate);
  bitRateSlider->setIntegerValue(KQVideoParamRules::sliderKbpsForBitRate(param.nBitrate));
  showBitRate(bitRateSlider->intValue());
  KQVideoParamRules::autoLockBitRate(param, encoderModeBtn.get());
  onApply();
}

void PreferenceVideoViewController::onVideoBitRateChange(const Id&) {
  if (!videoParam) return;
  showBitRate(bitRateSlider->intValue());
  // Here only the bit rate changes. The frame rate and resolution stay, and a later change of
  // either works out the bit rate afresh.
  videoParam->nBitrate = int32_t(KQVideoParamRules::bitRateForSliderKbps(bitRateSlider->intValue()));
  KQVideoParamRules::autoLockBitRate(*videoParam, encoderModeBtn.get());
  onApply();
}

void PreferenceVideoViewController::onLockVideoBitRateBtn(const Id&) {
  if (!videoParam) return;
  videoParam->nEncoderMode = encoderModeBtn->state() == NSControlStateValueOn ? KQVideoParamRules::kEncoderLocked
                                                                                : KQVideoParamRules::kEncoderUnlocked;
  onApply();
}

void PreferenceVideoViewController::onVideoMirroringCheckBtn(const Id&) {
  if (!videoParam) return;
  videoParam->bHFlip = videoMirroringCheckBtn->state() == NSControlStateValueOn ? 1 : 0;
  onApply();
}

void PreferenceVideoViewController::onCapVideoDeviceChange(const Id& sender) {
  auto item = std::dynamic_pointer_cast<NSMenuItem>(sender);
  if (!item || !videoParam) return;
  cameraPopBtn->selectItem(item);
  // Picking the camera already being edited stops here, which spares a restart of the preview and
  // another round of writing records.
  if (mediaIdOf(item->tag()) == videoParam->nCapDevIndex) return;
  // The new camera brings its own stored settings rather than inheriting those on screen.
  // Replacing the record loses no edits, since the control actions apply theirs at once.
  videoParam = RecordOf(item->tag());
  refreshVideoUI();
  onApply();
}

void PreferenceVideoViewController::onResolutionChange(const Id& sender) {
  auto item = std::dynamic_pointer_cast<NSMenuItem>(sender);
  if (!item || !videoParam) return;
  const long row = item->tag();
  // The tag is used as an index into the table, so it is checked against both ends first.
  if (row < 0 || row >= long(std::size(kShortResolutionTable))) return;
  resolutionPopBtn->selectItem(item);
  videoParam->nWidth = kShortResolutionTable[row].width;
  videoParam->nHeigth = kShortResolutionTable[row].height;
  // Recalculates the bit rate for the new size at the current frame rate, and also applies the
  // record, so no separate onApply is needed.
  onFrameRateChange(frameSlider);
}

void PreferenceVideoViewController::onApply() {
  VideoDeviceAdaptor* adaptor = videoAdaptor();
  const int count = adaptor ? adaptor->getCapDevicesCount() : 0;
  // A record with a negative media id belongs to no camera. Stopping here also keeps the default
  // marks of the other cameras intact.
  if (count <= 0 || !videoParam || videoParam->nCapDevIndex < 0) return;
  auto* data = ConfDataContainerAdaptor::getInstance();
  if (auto config = data->config) {
    // The default mark is cleared in the stored record of each listed camera before the edited one
    // is marked. If camera 1 was the default and camera 0 is edited, both are first stored with 0,
    // and then only camera 0's record is applied with 1.
    for (int index = 0; index < count; ++index) {
      const int64_t mediaId = mediaIdOf(index);
      if (mediaId < 0) continue;
      VideoParamObj stored;
      config->ReadVideoParam(&stored, uint8_t(mediaId));
      stored.bDefCamera = 0;
      config->WriteVideoParam(&stored, uint8_t(mediaId));
    }
  }
  videoParam->bDefCamera = 1;
  // If the camera has left the list, indexOfMedia gives -1. That is stored too, and the next
  // lastSelectCameraID turns it into 0.
  setLastSelectCameraID(indexOfMedia(videoParam->nCapDevIndex));
  videoParam->bAutoAdjust = 1;
  data->modifyDeviceMap(videoParam->nCapDevIndex);
  data->applyVideoParam(videoParam.get());
  // Needs the remembered index saved above, because it looks up the default device through
  // lastSelectCameraID.
  initDefaultCarema();
}

void PreferenceVideoViewController::initDefaultCarema() {
  ClientConfigObj config;
  ReadVideoClientConfig(config);
  // With several videos per user enabled, the default device is left as it is.
  if (config.config->bEnableMultiVideo) return;
  ConfDataContainerAdaptor::getInstance()->modifyDefaultDevice(mediaIdOf(lastSelectCameraID()));
}

void PreferenceVideoViewController::onVideoResetBtn(const Id&) {
  if (!videoParam) return;
  auto* data = ConfDataContainerAdaptor::getInstance();
  auto fresh = std::make_shared<VideoParamObj>();
  // The server's values are used only when the room asks for them and the call delivers them. In
  // the other cases the local defaults apply, and the encoder mode is derived from their bit rate.
  if (roomInfo.bUserSrvAVSetting && data->getSrvVideoParam(fresh.get())) {
    KQVideoParamRules::serverVideoParam(*fresh);
  } else {
    if (data->config) data->config->GetDefaultVideoParam(fresh.get());
    fresh->nEncoderMode = KQVideoParamRules::encoderModeForBitRate(fresh->nBitrate);
  }
  // The reset record stays on the camera being edited.
  fresh->nCapDevIndex = videoParam->nCapDevIndex;
  videoParam = fresh;
  // This applies the records as stored, which do not yet contain the reset values. onApply
  // therefore comes last, so that the fresh record is the one that stands.
  initVideoDeviceParam();
  setVideoUI();
  onApply();
}

void PreferenceVideoViewController::windowShouldClose(NSWindow&) { updateMainFrameCtrlLocalVideo(); }

void PreferenceVideoViewController::removePreview() {
  if (videoView) videoView->removeVideo();
}

void PreferenceVideoViewController::updateMainFrameCtrlLocalVideo() {
  if (noVideoRoom() || !videoView) return;
  // The pane's own preview goes first, so it no longer shows the camera when the meeting's tile
  // takes it over.
  videoView->removeVideo();
  auto area = m_access.videoArea ? m_access.videoArea() : nullptr;
  auto tile = area ? area->getLocalVideoItem() : nullptr;
  const int64_t remembered = mediaIdOf(lastSelectCameraID());
  auto* data = ConfDataContainerAdaptor::getInstance();
  // With no local tile to switch, it is enough to map the remembered camera and apply the stored
  // records.
  if (!tile) {
    data->modifyDeviceMap(remembered);
    initVideoDeviceParam();
    return;
  }
  // The tile already shows the remembered camera, so it keeps running without a restart.
  if (tile->mediaID == remembered) return;
  // Follows the same order as refreshVideoUI: stop, map the camera, set the user and media id,
  // then start.
  tile->stopVideo();
  mapCamera(remembered);
  initVideoDeviceParam();
  tile->setUserVideo(int64_t(LocalVideoUserId()), remembered);
  tile->startVideo();
}

bool PreferenceVideoViewController::performAction(const std::string& action, const Id& sender) {
  using Action = void (PreferenceVideoViewController::*)(const Id&);
  // These names must equal the action strings given to the menu items, sliders and buttons above.
  // A control whose action is missing here falls through to the base class.
  static const std::pair<const char*, Action> kActions[] = {
      {"onCapVideoDeviceChange:", &PreferenceVideoViewController::onCapVideoDeviceChange},
      {"onResolutionChange:", &PreferenceVideoViewController::onResolutionChange},
      {"onFrameRateChange:", &PreferenceVideoViewController::onFrameRateChange},
      {"onVideoBitRateChange:", &PreferenceVideoViewController::onVideoBitRateChange},
      {"onLockVideoBitRateBtn:", &PreferenceVideoViewController::onLockVideoBitRateBtn},
      {"onVideoMirroringCheckBtn:", &PreferenceVideoViewController::onVideoMirroringCheckBtn},
      {"onVideoResetBtn:", &PreferenceVideoViewController::onVideoResetBtn},
  };
  for (const auto& [name, method] : kActions) {
    if (action != name) continue;
    (this->*method)(sender);
    return true;
  }
  return BLViewController::performAction(action, sender);
}
