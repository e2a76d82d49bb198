#pragma once
// The audio tab of the preferences window: the microphone and speaker lists, the output
// volume slider, three hidden check boxes (noise suppression, gain control, voice
// detection) and a reset button. A device or check-box change stores the whole record,
// applies it to the core's audio device and restarts playback and capture; the slider
// goes at once to the engine, the system's default output and the stored volume (and to
// the record being edited, so a later change does not store an older volume). The
// slider follows a change of the system volume 0.15 s after the last notice of a burst.
//
// Threads: main thread only.
#include <cstdint>
#include <memory>

#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSPopUpButton.h"
#include "platform/appkit/NSSlider.h"
#include "ui/bridges/adaptors/AudioDeviceAdaptor.h"
#include "ui/foundation/models/MediaParamObjects.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/windows/BLViewController.h"

class PreferenceAudioViewController : public BLViewController {
 public:
  static std::shared_ptr<PreferenceAudioViewController> init();
  ~PreferenceAudioViewController() override;

  // The size of the pane's view: the preferences window's area right of its tabs.
  static constexpr double kWidth = 520;
  static constexpr double kHeight = 360;
  // How long the slider waits after the last system volume notice.
  static constexpr uint32_t kFollowDelayMs = 150;

  std::shared_ptr<AudioParamObj> audioParam;
  // Made with AudioDeviceAdaptor::init when unset: while the core has no audio device
  // every use tries again and gets none (null).
  AudioDeviceAdaptor* audioAdaptor();

  std::shared_ptr<NSPopUpButton> speakerPopBtn;
  std::shared_ptr<NSPopUpButton> micPopBtn;
  std::shared_ptr<NSSlider> volumeSlider;
  std::shared_ptr<NSButton> ANSBtn, AGCBtn, VADBtn;
  std::shared_ptr<NSButton> audioResetBtn;
  std::shared_ptr<BLLabel> speakerLabel, micLabel;

  void setupUI() override;
  void setupNotifi() override;
  void languageChanged() override;

  void onCapAudioDeviceChange(const Id& sender);
  void onAudioPlayDeviceChange(const Id& sender);
  void onVolumeSliderChange(const Id& sender);
  void onANSBtn(const Id& sender);
  void onAGCBtn(const Id& sender);
  void onVADBtn(const Id& sender);
  void onAudioResetBtn(const Id& sender);
  bool performAction(const std::string& action, const Id& sender) override;

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  std::shared_ptr<PreferenceAudioViewController> Self();
  void initVolumeSlider();
  void initParam();
  void setAudioUI();
  void onApply();
  void checkBoxChanged(const NSButton& box, int32_t AudioParamObj::*field);
  void followSystemVolume();

  std::unique_ptr<AudioDeviceAdaptor> m_audioAdaptor;
  Id m_volumeObserver;
  uint64_t m_volumeNotices = 0;  // counts the notices; a delayed follow runs for the last only
};
