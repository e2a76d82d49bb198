#pragma once
// The bar along the bottom of the meeting window: the local microphone and speaker (a
// mute button and a 0-100 slider each, tied to the system's default devices and to the
// meeting's audio engine), the camera button, the room name that opens the
// room-information window, the service hot line, and the network icon polled every 5 s
// with the tip shown once per loss of the network.
//
// Volumes: slider value v stands for the device volume v / 100; a device volume f shows
// as f * 100 in single precision, truncated. From initStatusBar to destroy the bar keeps
// the system volume watcher running, so a change made outside moves its sliders. Audio
// parameters applied from elsewhere (OnSetAudioParam) move the sliders and the engine;
// they reach this computer's default devices only when the user default
// kRemoteAudioParamMovesSystemVolume is YES.
//
// Made by MeetingPanelFactory::makeStatusBar; view() loads it. The meeting window is
// reached through the hooks below (its own unless a test sets them).
// Threads: main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSImageView.h"
#include "platform/appkit/NSSlider.h"
#include "platform/appkit/NSTextField.h"
#include "platform/appkit/NSWindow.h"
#include "platform/foundation/NSRunLoop.h"
#include "ui/foundation/widgets/KQ4StateButton.h"
#include "ui/foundation/widgets/KQImageStateButton.h"
#include "ui/foundation/windows/BLViewController.h"
#include "ui/meeting/MeetingPanels.h"

class AudioParamObj;
class MeetingRoomStateAdaptor;
class RoomInfoObj;
class RoomUserInfoObj;
class RoomWndStateObj;

class KQViewStatusBarCtrl : public KQViewController, public IStatusBarPanel {
 public:
  static constexpr uint32_t kNetPollMs = 5000;
  static constexpr uint32_t kVolumeResetMs = 150;
  static constexpr uint32_t kCameraReenableMs = 1000;
  static constexpr long kStatusWindowLevel = 25;
  static constexpr double kWidth = 960, kHeight = 30;
  static const char* const kRemoteAudioParamMovesSystemVolume;

  // What the bar asks of the meeting window.
  struct Host {
    // The network state, 0 (not connected) to 5 (best).
    std::function<int64_t()> checkNetState;
    std::function<std::shared_ptr<NSWindow>()> window;
    std::function<std::shared_ptr<RoomWndStateObj>()> wndState;
    std::function<void(const std::shared_ptr<RoomWndStateObj>&)> applyWndState;
    std::function<void(bool)> setIsForbidCamera;
    std::function<int32_t()> participantsCount;
  };
  static Host meetingWindowHost();

  static std::shared_ptr<KQViewStatusBarCtrl> make();
  ~KQViewStatusBarCtrl() override;
  Host host = meetingWindowHost();

  // IMeetingPanel and IStatusBarPanel.
  std::shared_ptr<NSView> view() override { return KQViewController::view(); }
  void languageChanged() override;
  void destroy() override;
  void initStatusBar() override;
  void updateInlineCount() override;
  void OnUserUpdateInfo(const std::shared_ptr<RoomUserInfoObj>& user) override;
  void onShowRoomInfo() override;
  bool isNoNetTipVisible() const override { return wnd_noNetTip && wnd_noNetTip->isVisible(); }
  void closeNoNetTip() override;

  void setWndState(const std::shared_ptr<RoomWndStateObj>& state);
  void OnSetAudioParam(const AudioParamObj& param);
  void OnSetAudioParam(const std::shared_ptr<AudioParamObj>& param) override {
    if (param) OnSetAudioParam(*param);
  }
  void resetVolumeSlider();
  void setRoomInfo(const RoomInfoObj& room);
  void setLocalUserInfo(const RoomUserInfoObj& user);
  void setRoomInfoWndData(const RoomInfoObj& room);
  // The member panel's count changed: the room information shows it.
  void participantsCountChanged(int32_t count) override;

  // Actions.
  void onCameraBtn(const Id& sender);
  void onMicroBtn(const Id& sender);
  void onVolumeBtn(const Id& sender);
  void onSliderChange(const Id& sender);
  void ensure(const Id& sender);
  void onOnlineHelp(const Id& sender);
  bool performAction(const std::string& action, const Id& sender) override;
  void updateNetState();

  int64_t int_NetState() const { return m_netState; }
  bool firstNONetTip() const { return m_firstNoNetTip; }
  // How often the network icon was redrawn, and the name of its picture.
  uint64_t netIconRedraws() const { return m_netRedraws; }
  const std::string& netIconName() const { return m_netIconName; }
  bool isPolling() const { return static_cast<bool>(timer_NetState); }

  // The volume scale.
  static int sliderValueOf(float deviceVolume);

  std::shared_ptr<KQImageStateButton> imgBtn_Camera, imgBtn_Micro, imgBtn_Volume;
  std::shared_ptr<NSSlider> slider_Micro, slider_Volume;
  std::shared_ptr<KQ4StateButton> btn_RoomInfo, btn_TellPhone;
  std::shared_ptr<NSImageView> imgView_TellPhone, imgView_NetState;
  std::shared_ptr<NSTextField> lab_TellPhone;
  std::shared_ptr<NSWindow> wndCtrl_RoomInfo;
  std::shared_ptr<NSTextField> lab_RoomName, lab_RoomNameData, lab_RoomID, lab_RoomIDData, lab_OnlineCount,
      lab_OnlineCountData, lab_Role, lab_RoleData;
  std::shared_ptr<NSView> view_Botton;
  std::shared_ptr<NSWindow> wnd_noNetTip;
  std::shared_ptr<NSTextField> lab_reconnection;
  std::shared_ptr<NSButton> btn_ensure;
  std::shared_ptr<NSTimer> timer_NetState;

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  void startUpdateNetState();
  void updateNetUIState();
  void showNoNetTip();
  // One direction of the volume controls: the slider moved to v.
  void sliderMoved(bool microphone, int value);
  void muteButtonClicked(bool microphone);
  std::string text(const std::string& key) const;
  std::shared_ptr<KQViewStatusBarCtrl> self();

  bool m_firstNoNetTip = true;
  int64_t m_netState = -1;
  uint64_t m_netRedraws = 0;
  std::string m_netIconName;
  std::vector<Id> m_volumeObservers;
  bool m_watchingVolumes = false;  // this bar holds one start of the system volume watcher
};
