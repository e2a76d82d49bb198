#pragma once
// The video tab of the preferences window: the camera, resolution, frame-rate and
// bit-rate choices, the bit-rate lock, the mirror box and Reset, over a live preview of
// the chosen camera. There is no Apply button: every change is stored as that camera's
// record and applied to the core's capture device at once, and the meeting window's
// local tile follows the chosen camera. The camera list and "LastCameraIndex" name a
// camera by its place; the core keeps its device, channel and stored record under its
// media id, which is its device id (an id outside 0..255 has none). In a room without video (product type 2) the pane builds no record, keeps its
// controls disabled and writes nothing.
//
// Threads: main thread only.
#include <cstdint>
#include <memory>

#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSPopUpButton.h"
#include "platform/appkit/NSScrollView.h"
#include "platform/appkit/NSSlider.h"
#include "ui/bridges/adaptors/VideoDeviceAdaptor.h"
#include "ui/foundation/models/MediaParamObjects.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/windows/BLViewController.h"
#include "ui/settings/remote/MeetingWindowAccess.h"

class KQViewVideoItem;
class NSWindow;

class PreferenceVideoViewController : public BLViewController {
 public:
  static constexpr char kLastCameraIndex[] = "LastCameraIndex";
  static constexpr double kWidth = 520;
  static constexpr double kHeight = 360;
  static constexpr double kDocumentWidth = 510;
  static constexpr double kDocumentHeight = 450;
  static constexpr int32_t kNoVideoProduct = 2;

  static std::shared_ptr<PreferenceVideoViewController> init(
      MeetingWindowAccess access = MeetingWindowAccess::OfMeetingWindow());
  ~PreferenceVideoViewController() override;

  std::shared_ptr<KQViewVideoItem> videoView;
  std::shared_ptr<NSPopUpButton> cameraPopBtn;
  std::shared_ptr<NSPopUpButton> resolutionPopBtn;
  std::shared_ptr<NSButton> videoMirroringCheckBtn;
  std::shared_ptr<NSButton> encoderModeBtn;
  std::shared_ptr<NSButton> videoResetBtn;
  std::shared_ptr<NSSlider> frameSlider;
  std::shared_ptr<NSSlider> bitRateSlider;
  std::shared_ptr<BLLabel> frameLab, bitRateLab;
  std::shared_ptr<BLLabel> cameraLabel;
  std::shared_ptr<NSView> customView;
  std::shared_ptr<NSScrollView> scrollView;
  std::shared_ptr<NSView> documentView;
  // Null until loaded, and always in a room without video. Its nCapDevIndex is the
  // camera's media id.
  std::shared_ptr<VideoParamObj> videoParam;
  RoomInfoObj roomInfo;

  // The capture device 0 of the room; made on first use, null while the room has none.
  VideoDeviceAdaptor* videoAdaptor();
  // The remembered camera: a value outside the camera list is stored as 0 and answered.
  int64_t lastSelectCameraID();
  void setLastSelectCameraID(int64_t index);

  // The window is about to close: the preview goes and the meeting's local tile shows
  // the remembered camera.
  void windowShouldClose(NSWindow& window);
  // The preview stops showing the camera.
  void removePreview();

  void setupUI() override;
  void languageChanged() override;

  void onCapVideoDeviceChange(const Id& sender);
  void onResolutionChange(const Id& sender);
  void onFrameRateChange(const Id& sender);
  void onVideoBitRateChange(const Id& sender);
  void onLockVideoBitRateBtn(const Id& sender);
  void onVideoMirroringCheckBtn(const Id& sender);
  void onVideoResetBtn(const Id& sender);
  bool performAction(const std::string& action, const Id& sender) override;

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  std::shared_ptr<PreferenceVideoViewController> Self();
  bool noVideoRoom() const;
  void makeCustomView();
  void initParam();
  void initVideoDeviceParam();
  void setVideoUI();
  void refreshVideoUI();
  void onApply();
  void initDefaultCarema();
  void updateMainFrameCtrlLocalVideo();
  void setControlsEnabled(bool enabled);
  void showFrameRate(int value);
  void showBitRate(int kbps);
  // The camera made the core's current one, with its stored record applied.
  void mapCamera(int64_t mediaId);
  // The media id of the camera at that place; -1 when it has none.
  int64_t mediaIdOf(int64_t index);
  int64_t indexOfMedia(int64_t mediaId);
  // The stored record of the camera at that place, naming its media id.
  std::shared_ptr<VideoParamObj> RecordOf(int64_t index);

  MeetingWindowAccess m_access;
  std::unique_ptr<VideoDeviceAdaptor> m_videoAdaptor;
  int64_t m_lastSelectCameraID = 0;
};
