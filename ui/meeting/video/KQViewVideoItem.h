#pragma once
// One camera of one participant in the video area. The tile binds a user and a media id,
// starts and stops its render through the render-manager adaptor and the receiving of a
// remote stream through the media processor, writes the user's video receive flag back
// into the core, shows its state through its subviews and reports mouse gestures to its
// delegate. States: 0 empty, 1 loading, 2 playing, 3 paused, 4 stopped.
//
// The information timer and the delayed 2-s (local loading) and 12-s (media-share
// spinner) steps hold the tile weakly: a tile that is gone is not touched.
// Threads: main thread only; render events arrive there.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSImageView.h"
#include "platform/appkit/NSTextField.h"
#include "platform/appkit/NSView.h"
#include "ui/bridges/adaptors/MultiAVMPAdaptor.h"
#include "ui/bridges/adaptors/VideoRenderManagerAdaptor.h"
#include "ui/meeting/video/KQViewVideoItemDelegate.h"

class FillModeImageView;

class KQViewVideoItem : public NSView {
 public:
  static std::shared_ptr<KQViewVideoItem> initWithFrame(NSRect frame);
  explicit KQViewVideoItem(NSRect frame);
  ~KQViewVideoItem() override;

  // Drops the subviews, the delegate and the render; cancels the information timer and
  // the pending loading step.
  void destroy();

  // NO, and the binding cleared, when the user manager does not know the user.
  bool setUserVideo(int64_t userId, int64_t mediaId);

  bool startVideo();
  bool startVideoWithOutRecvMedia();
  void startLoadingVideo(bool isLocal);
  void completeLoadingVideo();
  void onVideoTimeOut();
  bool pauseVideo();
  bool stopVideo();
  bool stopVideoWithOutStopRecvMedia();
  bool removeVideo();
  bool removeVideoWithOutStopRecvMedia();
  void stopRecvMedia();
  void modifyUserVideoRecvFlag(bool recv);

  // -1 when the user is not found.
  int isRecvVideo() const;
  bool isHaveVideoData() const;
  int isHaveAudioData() const;
  std::string getVideoInfo() const;

  void setUserName(const std::string& name, int64_t videoCount);
  void setHiddenUserName(bool hide);
  void setHiddenVideoInfo(bool hide);
  void setHiddenUserNameAndVideoInfo(bool hideUserName, bool hideVideoInfo);
  void updateItemInfoArea();
  void setHiddenLoading(bool hide);
  void setHiddenFunctionArea(bool hide);
  void resizeFunctionWidth(int64_t width);
  void updateViewArea();

  void setDefaultDisplayModel();
  void setVideoDisplayMode(int32_t mode);

  void setImageBg(NSImageRef image);
  void setIsMediaShare(bool isMediaShare);

  void swapWithOther(const std::shared_ptr<KQViewVideoItem>& other);
  void setVideoViewWithOther(const std::shared_ptr<KQViewVideoItem>& other);
  void setVideoInfoCallBackFromOther(const std::shared_ptr<KQViewVideoItem>& other);

  // A render event of this tile's render, or a tick of the information timer.
  void videoDataCallback();
  // The name of the information timer while a render exists: one per tile and render.
  std::string videoInfoTimerName() const;
  // A local start still waits for the answer to its camera-access request.
  bool isAwaitingCameraAccess() const { return m_accessAnswersPending > 0; }

  void mouseEntered(const NSEvent& event) override;
  void mouseExited(const NSEvent& event) override;
  void mouseDown(const NSEvent& event) override;
  void rightMouseDown(const NSEvent& event) override;
  void mouseDragged(const NSEvent& event) override;
  void mouseUp(const NSEvent& event) override;
  void setFrame(NSRect frame) override;

  // The more button's mouse-down.
  void onMoreButtonDown(const NSEvent& event);

  int64_t index = -1;
  int64_t userID = 0;
  int64_t mediaID = 0;
  int64_t audioID = 0;
  int64_t pollStateID = 0;
  int32_t state = 0;
  uint32_t userRenderID = 0;
  std::shared_ptr<VideoRenderManagerAdaptor> videoRender;
  // Where startVideo finds the render managers; the room container's by default.
  VideoRenderManagerAdaptor::Managers renderManagers = VideoRenderManagerAdaptor::Managers::container();
  // Where the tile finds the media processor for receiving; the room container's by default.
  std::function<std::unique_ptr<MultiAVMPAdaptor>()> mediaProcessor = &MultiAVMPAdaptor::init;

  bool isMediaoShareVideo = false;
  bool isModifyRecvFlag = true;
  bool isHideUserName = false;
  bool isHideVideoInfo = true;
  bool isShowFunctionArea = true;
  // Set by the video area on its single-video tile: a local camera there ends loading at
  // its first render event.
  bool isSingleVideoItem = false;

  std::weak_ptr<KQViewVideoItemDelegate> viewDelegate;
  NSImageRef imageBg;

  std::shared_ptr<NSView> view_NoVideo;
  std::shared_ptr<FillModeImageView> imgView_NoVideo_Bg;
  std::shared_ptr<NSImageView> imgView_NoVideo_Logo;
  std::shared_ptr<NSImageView> imgView_NoVideo_Loading;
  std::shared_ptr<NSView> view_PauseVideo;
  std::shared_ptr<NSImageView> imgView_PauseVideo_Bg;
  std::shared_ptr<NSImageView> imgView_PauseVideo_Logo;
  std::shared_ptr<NSView> view_VideoData;
  std::shared_ptr<NSView> view_VideoParent;
  std::shared_ptr<NSImageView> imgView_InfoBg;
  std::shared_ptr<NSTextField> lab_UserName;
  std::shared_ptr<NSTextField> lab_VideoInfo;
  std::shared_ptr<NSImageView> imgView_FunctionArea;
  std::shared_ptr<NSButton> btn_OpenVideo;
  std::shared_ptr<NSButton> btn_More;
  std::shared_ptr<NSImageView> imgView_MediaShare;
  // The media-share spinner while it loads.
  std::shared_ptr<NSView> loadingView;
  std::shared_ptr<NSTrackingArea> mouseEnterTracking;

 private:
  void buildSubviews(NSRect frame);
  bool isLocalUser() const;
  // The native window of the render view, as the render manager takes a window.
  void* renderWindow() const;
  // A render added before its view had a native window gets the window once it is made.
  void handOnLateRenderWindow();
  std::shared_ptr<KQViewVideoItem> self();
  std::weak_ptr<KQViewVideoItem> weakSelf();
  // Stops receiving a remote stream that is loading, playing or paused.
  void stopReceiving();
  void clearBinding();
  void startInfoTimer();
  void cancelInfoTimer();
  void replaceTrackingRect();
  // Where this tile's render events go: itself, or the tile that took them over.
  std::weak_ptr<KQViewVideoItem> m_eventTarget;
  // The view whose native window the render draws into; it moves with a take-over.
  std::weak_ptr<NSView> m_renderView;

  const uint64_t m_serial;  // tells tiles apart in timer names
  uint64_t m_loadGeneration = 0;  // one per start; destroy moves it on too
  int m_accessAnswersPending = 0;
  std::string m_runningTimer;
  bool m_observingExit = false;
};
