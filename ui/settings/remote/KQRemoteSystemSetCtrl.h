#pragma once
// The window with which a chair reads and sets another member's microphone, speaker,
// audio processing and, per camera, size, input, codec, mode, frame rate, bit rate and
// picture options. Choosing a target asks that member's client for its parameters
// through the meeting core; each reply fills its half; every control change is sent back
// at once as a set command. A reply whose source is not the current target is dropped.
// The meeting window owns one for the meeting (MeetingServices::makeRemoteSystemSetWindow).
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSPopUpButton.h"
#include "platform/appkit/NSSlider.h"
#include "platform/appkit/NSTextField.h"
#include "platform/appkit/NSView.h"
#include "ui/foundation/models/RemoteParamObjects.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/windows/KQWindowController.h"
#include "ui/meeting/services/HomeSettingsServices.h"
#include "ui/settings/remote/KQSystemSetButton.h"
#include "ui/settings/remote/MeetingWindowAccess.h"

class KQRemoteSystemSetCtrl final : public KQWindowController, public IRemoteSystemSetWindow {
 public:
  static constexpr double kWidth = 640, kHeight = 470;
  static constexpr double kSideBarWidth = 150, kBottomHeight = 50;
  static std::shared_ptr<KQRemoteSystemSetCtrl> make(MeetingWindowAccess access = MeetingWindowAccess::OfMeetingWindow());
  explicit KQRemoteSystemSetCtrl(MeetingWindowAccess access) : m_access(std::move(access)) {}
  ~KQRemoteSystemSetCtrl() override;

  // IRemoteSystemSetWindow.
  bool isWindowVisible() override;
  void close() override { NSWindowController::close(); }
  void showKQWindow() override { KQWindowController::showKQWindow(); }
  void setDwDstUserID(uint64_t userId) override;
  void OnAudioParamRep(uint64_t srcUserId, uint64_t dstUserId, const std::shared_ptr<RemoteAudioParamObj>& param) override;
  void OnVideoParamRep(uint64_t srcUserId, uint64_t dstUserId, const std::shared_ptr<RemoteVideoParamObj>& param) override;
  void languageChanged() override;

  uint64_t dwDstUserID = 0;
  uint64_t localUserId = 0;
  std::shared_ptr<RoomInfoObj> roomInfo;
  int64_t selectCameraId = 0;
  std::shared_ptr<RemoteAudioParamObj> remoteAudioParam, defaultAudioParam;
  std::shared_ptr<RemoteVideoParamObj> remoteVideoParam, defaultVideoParam;

  // The side bar and the panels.
  std::shared_ptr<NSView> masterView, detailView, bottomView, audioSetView, videoSetView, customModeView;
  std::shared_ptr<KQSystemSetButton> audioSetBtn, videoSetBtn;
  std::shared_ptr<NSButton> applyBtn, cancelBtn, confirmBtn;
  // Audio.
  std::shared_ptr<NSPopUpButton> microPopBtn, volumePopBtn, AudioCodePopBtn;
  std::shared_ptr<NSTextField> microLab, audioPlayDeviceLab, audioCodeLab, volumeLab, microVolumeLab;
  std::shared_ptr<NSSlider> volumeSlider, microSlider;
  std::shared_ptr<NSButton> autoVolumeAdjustBtn, AECBtn, AGCBtn, ANSBtn, VADBtn, audioResetBtn;
  // Video.
  std::shared_ptr<NSPopUpButton> cameraPopBtn, resolutionPopBtn, inputPopBtn, encoderPopBtn;
  std::shared_ptr<NSTextField> cameraLab, resolutionLab, videoInputLab, videoCodeLab, videoModeLab;
  std::shared_ptr<NSButton> defaultCarameBtn, fluencyModeBtn, clearModeBtn, equilibriumModeBtn, customModeBtn;
  std::shared_ptr<NSSlider> frameSlider, bitRateSlider;
  std::shared_ptr<NSTextField> frameLab, frameTitleLab, bitRateLab, bitRateTitleLab;
  std::shared_ptr<NSButton> encoderModeBtn, showSystemTime, vslipBtn, denoiseBtn, videoResetBtn;

  // The control actions, as the controls send them.
  void onCapAudioDeviceChange(const Id& sender);
  void onAudioPlayDeviceChange(const Id& sender);
  void onAudioCodeChange(const Id& sender);
  void onVolumeChange(const Id& sender);
  void onMicroVolumeChange(const Id& sender);
  void onAutoVolumeAdjustBtn(const Id& sender);
  void onAECBtn(const Id& sender);
  void onANSBtn(const Id& sender);
  void onAGCBtn(const Id& sender);
  void onVADBtn(const Id& sender);
  void onAudioResetBtn(const Id& sender);
  void onCapVideoDeviceChange(const Id& sender);
  void onResolutionChange(const Id& sender);
  void onCapVideoInputChange(const Id& sender);
  void onEncoderChange(const Id& sender);
  void onFrameRateChange(const Id& sender);
  void onVideoBitRateChange(const Id& sender);
  void onVideoModeBtn(const Id& sender);
  void onSetDefaultCameraBtn(const Id& sender);
  void onLockVideoBitrateBtn(const Id& sender);
  void onShowSystemTimeBtn(const Id& sender);
  void onVSlipBtn(const Id& sender);
  void onDenoiseBtn(const Id& sender);
  void onVideoResetBtn(const Id& sender);
  void onAudioSetBtn();
  void onVideoSetBtn();
  void onApplyBtn(const Id& sender);
  void onConfirmBtn(const Id& sender);
  void onCancelBtn(const Id& sender);
  bool performAction(const std::string& action, const Id& sender) override;

  // The camera being edited; null without one.
  std::shared_ptr<VideoParamObj> editedCamera() const;

 protected:
  void loadWindow() override;
  void windowDidLoad() override;

 private:
  std::shared_ptr<KQRemoteSystemSetCtrl> Self();
  void BuildAudioPanel();
  void BuildVideoPanel();
  void resetParam();
  void initAudio();
  void initVideo();
  void changeVideoSetForSelectCameraId();
  void SetVideoControlsHidden(bool hidden);
  void SetVideoControlsEnabled(bool enabled);
  void ShowModeViews(int32_t mode);
  void SetFrameLabel(long value);
  void SetBitRateLabel(long value);
  void onFrameRateStep();
  void onApplyAudio();
  void onApplyVideo();
  void AudioCheckBox(const Id& sender, int32_t AudioParamObj::*field);
  void VideoCheckBox(const Id& sender, int8_t VideoParamObj::*field);
  bool MultiVideo() const;
  // The mode button checked now; null before a camera is shown.
  std::shared_ptr<NSButton> ModeButton(int32_t mode) const;

  MeetingWindowAccess m_access;
  std::weak_ptr<NSButton> m_selectedModeBtn;
};
