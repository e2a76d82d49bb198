/*
 * Lets the user choose audio devices, processing options and output volume, and keeps the controls
 * in step with the stored record and the system. audioParam is the record being edited: initParam
 * reads it, setAudioUI shows it, and the device and check-box handlers change one field and pass
 * the whole record to onApply. Volume takes its own path: the slider handler writes to the engine,
 * the system output and the stored record without onApply. In the other direction, system volume
 * notices reach followSystemVolume, which moves just the slider. setupUI has to run before
 * initParam, because setAudioUI uses the controls without checking them.
 */
#include "ui/settings/PreferenceAudioViewController.h"

#include <algorithm>
#include <string>

#include "platform/appkit/NSColor.h"
#include "platform/appkit/NSFont.h"
#include "platform/appkit/NSMenu.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/meeting/services/NSSoundVolume.h"

namespace {

constexpr long kRoundedBezel = 1;
// Passed to the device-info calls in place of a list position; it can also stand in a record as
// the device index until setAudioUI resolves it.
constexpr int32_t kCurrentDevice = 255;
constexpr int kNameCapacity = 256;
constexpr double kLabelHeight = 17;
constexpr double kPopUpWidth = 200, kPopUpHeight = 22;
constexpr double kSliderHeight = 19;
constexpr double kCheckWidth = 70, kCheckHeight = 18, kCheckGap = 60;

double MidY(const NSRect& r) { return r.minY() + r.size.height / 2; }

std::string Text(const char* key) {
  // A key without a text is shown as the key itself, so a button never ends up with a null title.
  auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : std::string(key);
}

std::shared_ptr<BLLabel> Label(const char* key) {
  auto label = BLLabel::make();
  label->setAlignment(NSTextAlignment::kLeft);
  label->setFont(NSFont::systemFontOfSize(12));
  label->setTextColor(NSColor::colorWithRGBA(0x42 / 255.0, 0x42 / 255.0, 0x4A / 255.0, 1));
  label->setText(NSString::from(key));
  return label;
}

std::shared_ptr<NSPopUpButton> PopUp() {
  auto popUp = NSPopUpButton::make();
  popUp->setMenu(std::make_shared<NSMenu>());
  // With automatic enabling, AppKit would enable or disable the items by asking their target;
  // switched off, they keep their own enabled state.
  popUp->menu()->setAutoenablesItems(false);
  return popUp;
}

std::shared_ptr<NSButton> CheckBox(const std::shared_ptr<NSResponder>& target, const char* action) {
  auto box = NSButton::make();
  box->setButtonType(NSButtonType::kSwitch);
  box->setTarget(target);
  box->setAction(action);
  box->setHidden(true);
  return box;
}

// The stored record with its play volume changed; nothing else of it is touched.
void StorePlayVolume(int32_t volume) {
  // Works on a fresh copy from the store, not on audioParam, so edits that onApply has not stored
  // yet are not written along with the volume.
  auto config = ConfDataContainerAdaptor::getInstance()->config;
  if (!config) return;
  auto stored = std::make_shared<AudioParamObj>();
  config->ReadAudioParam(stored.get());
  stored->nPlayVolume = volume;
  config->WriteAudioParam(stored.get());
}

// The slider's value for the system output: 0 when muted, the truncated percent when it
// lies in 0..100; -1 when the system gives none. A read that failed answers 0, which no
// device's level reads as (they come back raised by 0.005): it is not taken as silence.
int SystemSliderValue() {
  // Mute is asked first because a muted output can still report a level above zero.
  if (NSSoundVolume::isDefautVolumeMute() == 1) return 0;
  const float level = NSSoundVolume::systemVolume();
  if (level == 0) return -1;
  // The raise keeps truncation from losing a step: a level of 0.29 arrives as 0.295 and gives 29,
  // full level arrives as 1.005 and gives 100, and a true 0 arrives as 0.005 and gives 0.
  const int value = int(level * 100.0f);
  return value >= 0 && value <= 100 ? value : -1;
}

}  // namespace

std::shared_ptr<PreferenceAudioViewController> PreferenceAudioViewController::init() {
  return create<PreferenceAudioViewController>();
}

PreferenceAudioViewController::~PreferenceAudioViewController() {
  // The observer is registered with the process-wide centre, which would otherwise go on calling
  // the block after this controller is gone.
  if (m_volumeObserver) NSNotificationCenter::defaultCenter().removeObserver(m_volumeObserver.get());
}

std::shared_ptr<PreferenceAudioViewController> PreferenceAudioViewController::Self() {
  return std::static_pointer_cast<PreferenceAudioViewController>(shared_from_this());
}

AudioDeviceAdaptor* PreferenceAudioViewController::audioAdaptor() {
  if (!m_audioAdaptor) m_audioAdaptor = AudioDeviceAdaptor::init();
  return m_audioAdaptor.get();
}

void PreferenceAudioViewController::loadView() {
  BLViewController::loadView();
  view()->setFrameSize({kWidth, kHeight});
}

void PreferenceAudioViewController::viewDidLoad() {
  BLViewController::viewDidLoad();
  // setAudioUI, called from here, dereferences the pop-ups and check boxes, so setupUI must have
  // run by the time the base call returns.
  initParam();
}

// Frames are computed from the top down in coordinates that grow upwards, each row from the one
// above it. With a height of 360 the speaker label sits at y = 360 - 35 - 17 = 308, the microphone
// label at 308 - 15 - 17 = 276 and the check boxes at 276 - 34 - 18 = 224.
void PreferenceAudioViewController::setupUI() {
  BLViewController::setupUI();
  auto self = Self();
  auto root = view();
  const double height = root->frame().size.height;

  speakerLabel = Label("Speaker");
  micLabel = Label("Microphone");
  // Both labels take the width of the wider one plus 4, so the two pop-ups and the slider share
  // one left edge whatever the language.
  const double labelWidth = std::max(speakerLabel->stringSize().width, micLabel->stringSize().width) + 4;
  speakerLabel->setFrame(NSMakeRect(30, height - 35 - kLabelHeight, labelWidth, kLabelHeight));
  const NSRect speakerFrame = speakerLabel->frame();
  micLabel->setFrame(NSMakeRect(30, speakerFrame.minY() - 15 - kLabelHeight, labelWidth, kLabelHeight));
  const NSRect micFrame = micLabel->frame();

  const double popUpX = speakerFrame.maxX() + 9;
  speakerPopBtn = PopUp();
  speakerPopBtn->setFrame(
      NSMakeRect(popUpX, MidY(speakerFrame) - kPopUpHeight / 2, kPopUpWidth, kPopUpHeight));
  micPopBtn = PopUp();
  micPopBtn->setFrame(NSMakeRect(popUpX, MidY(micFrame) - kPopUpHeight / 2, kPopUpWidth, kPopUpHeight));

  volumeSlider = NSSlider::make(
      NSMakeRect(popUpX, micPopBtn->frame().minY() - 9 - kSliderHeight, kPopUpWidth, kSliderHeight));
  volumeSlider->setMinValue(0);
  volumeSlider->setMaxValue(100);
  volumeSlider->setTarget(self);
  volumeSlider->setAction("onVolumeSliderChange:");

  ANSBtn = CheckBox(self, "onANSBtn:");
  ANSBtn->setFrame(NSMakeRect(30, micFrame.minY() - 34 - kCheckHeight, kCheckWidth, kCheckHeight));
  AGCBtn = CheckBox(self, "onAGCBtn:");
  // Each box starts where the previous one ends plus the gap: x is 30, then 30 + 70 + 60 = 160,
  // then 290.
  AGCBtn->setFrame(NSMakeRect(ANSBtn->frame().maxX() + kCheckGap, ANSBtn->frame().minY(), kCheckWidth, kCheckHeight));
  VADBtn = CheckBox(self, "onVADBtn:");
  VADBtn->setFrame(NSMakeRect(AGCBtn->frame().maxX() + kCheckGap, AGCBtn->frame().minY(), kCheckWidth, kCheckHeight));

  audioResetBtn = NSButton::make(NSMakeRect(30, 30, 80, 22));
  audioResetBtn->cell()->setBezelStyle(kRoundedBezel);
  audioResetBtn->setTarget(self);
  audioResetBtn->setAction("onAudioResetBtn:");

  for (const std::shared_ptr<NSView>& control :
       std::initializer_list<std::shared_ptr<NSView>>{speakerLabel, micLabel, speakerPopBtn, micPopBtn, volumeSlider,
                                                      ANSBtn, AGCBtn, VADBtn, audioResetBtn})
    root->addSubview(control);
  // The button titles are set through the same method that a language change uses, so the buttons
  // have to exist by now.
  languageChanged();
  // This may store the system's volume; as initParam reads the record later, audioParam starts out
  // with that volume too.
  initVolumeSlider();
}

void PreferenceAudioViewController::setupNotifi() {
  // A strong reference in the block would keep the controller alive through the notification
  // centre, and the destructor that removes the observer would not run.
  std::weak_ptr<PreferenceAudioViewController> weak = Self();
  m_volumeObserver = NSNotificationCenter::defaultCenter().addObserverForName(
      NSSoundVolume::kAudioOutputVolumeChange, nullptr, nullptr, [weak](const NSNotification&) {
        if (auto self = weak.lock()) self->followSystemVolume();
      });
}

void PreferenceAudioViewController::languageChanged() {
  // A language change can come before setupUI has made the buttons; the first one stands for all
  // four, which are made together.
  if (!ANSBtn) return;
  ANSBtn->setTitle(Text("localSystemSetWnd_btn_ANS"));
  AGCBtn->setTitle(Text("localSystemSetWnd_btn_AGC"));
  VADBtn->setTitle(Text("localSystemSetWnd_btn_VAD"));
  audioResetBtn->setTitle(Text("localSystemSetWnd_btn_AudioReset"));
}

void PreferenceAudioViewController::initVolumeSlider() {
  int value = -1;
  // The system is asked only when the core has an audio device; otherwise the value stays -1 and
  // the stored volume is shown.
  if (audioAdaptor()) value = SystemSliderValue();
  if (value >= 0) {
    volumeSlider->setIntegerValue(value);
    // Takes the value back from the slider, so the record holds what the slider shows.
    StorePlayVolume(volumeSlider->intValue());
    return;
  }
  // Nothing from the system: the slider shows what is stored, which stays as it is.
  auto config = ConfDataContainerAdaptor::getInstance()->config;
  if (!config) return;
  AudioParamObj stored;
  // A stored volume outside the slider's range is shown at the nearer end, for example 130 as 100.
  // If the read fails the slider keeps its value.
  if (config->ReadAudioParam(&stored)) volumeSlider->setIntegerValue(std::clamp<int32_t>(stored.nPlayVolume, 0, 100));
}

void PreferenceAudioViewController::initParam() {
  // Without a config the record keeps its initial values, and the controls still have something to
  // show.
  audioParam = std::make_shared<AudioParamObj>();
  if (auto config = ConfDataContainerAdaptor::getInstance()->config) config->ReadAudioParam(audioParam.get());
  setAudioUI();
}

// Rebuilds both device lists and shows audioParam on them and on the check boxes. It runs at load
// and again after a reset, so the old items are removed and the selection cleared first. Without
// an adaptor both counts are 0 and the lists stay empty.
void PreferenceAudioViewController::setAudioUI() {
  micPopBtn->menu()->removeAllItems();
  speakerPopBtn->menu()->removeAllItems();
  micPopBtn->selectItem(nullptr);
  speakerPopBtn->selectItem(nullptr);
  AudioDeviceAdaptor* adaptor = audioAdaptor();
  const int32_t microphones = adaptor ? adaptor->getCapDevicesCount() : 0;
  const int32_t speakers = adaptor ? adaptor->getPlayDevicesCount() : 0;
  auto self = Self();
  auto fill = [&](NSPopUpButton& popUp, int32_t count, bool capture, const char* action) {
    for (int32_t i = 0; i < count; ++i) {
      auto name = NSMutableString::make();
      if (capture) adaptor->getCapDeviceInfo(i, name.get(), kNameCapacity);
      else adaptor->getPlayDeviceInfo(i, name.get(), kNameCapacity);
      auto item = NSMenuItem::make(name->utf8(), action);
      // The tag is the device's index in the engine's list; the change handlers copy it straight
      // into the record.
      item->setTag(i);
      item->setTarget(self);
      item->setKeyEquivalent("");
      // Inserting into the menu itself keeps both entries when two devices share a name;
      // NSPopUpButton's own addItemWithTitle would remove the earlier one.
      popUp.menu()->insertItem(item, i);
    }
  };
  fill(*micPopBtn, microphones, true, "onCapAudioDeviceChange:");
  fill(*speakerPopBtn, speakers, false, "onAudioPlayDeviceChange:");

  // 255 names the device the engine uses now: the first item of its name stands for it.
  auto resolve = [&](NSPopUpButton& popUp, int32_t* index, bool capture) {
    if (*index != kCurrentDevice || !adaptor) return;
    auto name = NSMutableString::make();
    if (capture) adaptor->getCapDeviceInfo(kCurrentDevice, name.get(), kNameCapacity);
    else adaptor->getPlayDeviceInfo(kCurrentDevice, name.get(), kNameCapacity);
    // Writes the position into audioParam itself: if the current device's name is the third item,
    // 255 becomes 2, and a later onApply stores 2. Without a match the 255 stays.
    if (auto item = popUp.itemWithTitle(name->utf8())) *index = int32_t(item->tag());
  };
  resolve(*micPopBtn, &audioParam->nCapDevIndex, true);
  resolve(*speakerPopBtn, &audioParam->nPlayDevIndex, false);
  // Selection goes by tag and therefore has to follow both the filling and the resolving above.
  micPopBtn->selectItemWithTag(audioParam->nCapDevIndex);
  speakerPopBtn->selectItemWithTag(audioParam->nPlayDevIndex);

  // Any non-zero value counts as on; checkBoxChanged writes back just 1 or 0.
  AGCBtn->setState(audioParam->nAGC ? NSControlStateValueOn : NSControlStateValueOff);
  ANSBtn->setState(audioParam->nANS ? NSControlStateValueOn : NSControlStateValueOff);
  VADBtn->setState(audioParam->nVAD ? NSControlStateValueOn : NSControlStateValueOff);
}

void PreferenceAudioViewController::onCapAudioDeviceChange(const Id& sender) {
  auto item = std::dynamic_pointer_cast<NSMenuItem>(sender);
  // A sender that is not a menu item carries no device index, so nothing is changed or applied.
  if (!item) return;
  micPopBtn->selectItem(item);
  audioParam->nCapDevIndex = int32_t(item->tag());
  onApply();
}

void PreferenceAudioViewController::onAudioPlayDeviceChange(const Id& sender) {
  auto item = std::dynamic_pointer_cast<NSMenuItem>(sender);
  if (!item) return;
  speakerPopBtn->selectItem(item);
  audioParam->nPlayDevIndex = int32_t(item->tag());
  onApply();
}

// The member pointer says which field of the record the box stands for, so the three handlers
// share one path to onApply.
void PreferenceAudioViewController::checkBoxChanged(const NSButton& box, int32_t AudioParamObj::*field) {
  (*audioParam).*field = box.state() == NSControlStateValueOn ? 1 : 0;
  onApply();
}

void PreferenceAudioViewController::onANSBtn(const Id&) { checkBoxChanged(*ANSBtn, &AudioParamObj::nANS); }
void PreferenceAudioViewController::onAGCBtn(const Id&) { checkBoxChanged(*AGCBtn, &AudioParamObj::nAGC); }
void PreferenceAudioViewController::onVADBtn(const Id&) { checkBoxChanged(*VADBtn, &AudioParamObj::nVAD); }

// Takes the record as a whole, including fields changed earlier and not yet applied. The new
// settings are applied before playback and capture are started, so both start with them. Without a
// config only the storing is skipped.
void PreferenceAudioViewController::onApply() {
  auto* shared = ConfDataContainerAdaptor::getInstance();
  if (shared->config) shared->config->WriteAudioParam(audioParam.get());
  shared->applyAudioParam(audioParam.get());
  shared->startAudioPlayer();
  shared->startAudioCapture();
}

void PreferenceAudioViewController::onAudioResetBtn(const Id&) {
  // The defaults replace the contents of the record being edited and are shown; storing and
  // applying them happens with the next onApply.
  if (auto config = ConfDataContainerAdaptor::getInstance()->config) config->GetDefaultAudioParam(audioParam.get());
  setAudioUI();
}

void PreferenceAudioViewController::onVolumeSliderChange(const Id&) {
  AudioDeviceAdaptor* adaptor = audioAdaptor();
  // Without an audio device the move has no effect on the engine, the system or the stored volume.
  if (!adaptor) return;
  const int32_t value = volumeSlider->intValue();
  adaptor->setPlayVolume(value);
  // Zero is handled as mute on both the engine and the system output, and no system level is set
  // for it. Any other value lifts both mutes first and then sets the level as a fraction, for
  // example 35 as 0.35.
  if (value != 0) {
    adaptor->setPlayMute(false);
    NSSoundVolume::applyMuteForVolume(false);
    NSSoundVolume::setSystemVolume(float(value) / 100.0f);
  } else {
    adaptor->setPlayMute(true);
    NSSoundVolume::applyMuteForVolume(true);
  }
  StorePlayVolume(value);
  // The record being edited follows, so the next device change stores this volume.
  audioParam->nPlayVolume = value;
}

void PreferenceAudioViewController::followSystemVolume() {
  // Each notice takes a new number and schedules its own check. After three quick notices the
  // checks carry 1, 2 and 3 while the counter stands at 3, so the first two return and the last
  // one reads the volume once it has settled.
  const uint64_t notice = ++m_volumeNotices;
  std::weak_ptr<PreferenceAudioViewController> weak = Self();
  NSRunLoop::postAfter(kFollowDelayMs, [weak, notice] {
    auto self = weak.lock();
    if (!self || notice != self->m_volumeNotices || !self->volumeSlider) return;
    const int value = SystemSliderValue();
    // Moving the slider from code does not send its action, so the system's volume is not written
    // back to it. With -1 the slider stays where it is.
    if (value >= 0) self->volumeSlider->setIntegerValue(value);
  });
}

bool PreferenceAudioViewController::performAction(const std::string& action, const Id& sender) {
  using Action = void (PreferenceAudioViewController::*)(const Id&);
  // Ties the action strings set on the controls and menu items to their handlers. A new control
  // needs a row here, or its action falls through to the base class.
  static const std::pair<const char*, Action> kActions[] = {
      {"onCapAudioDeviceChange:", &PreferenceAudioViewController::onCapAudioDeviceChange},
      {"onAudioPlayDeviceChange:", &PreferenceAudioViewController::onAudioPlayDeviceChange},
      {"onVolumeSliderChange:", &PreferenceAudioViewController::onVolumeSliderChange},
      {"onANSBtn:", &PreferenceAudioViewController::onANSBtn},
      {"onAGCBtn:", &PreferenceAudioViewController::onAGCBtn},
      {"onVADBtn:", &PreferenceAudioViewController::onVADBtn},
      {"onAudioResetBtn:", &PreferenceAudioViewController::onAudioResetBtn},
  };
  for (const auto& [name, method] : kActions) {
    if (action != name) continue;
    (this->*method)(sender);
    return true;
  }
  return BLViewController::performAction(action, sender);
}
