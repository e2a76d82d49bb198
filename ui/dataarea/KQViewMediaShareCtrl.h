#pragma once
// The media-share tab: plays the media file another participant shares, its sound through
// one playback source of the meeting's audio device and its video in a video tile, with a
// placeholder picture ("player_default_movie", "player_default_music" for sound alone), a
// name badge and the floating toolbar of type 3 (through its toolbar host).
//
// It holds at most one playback source: a start repeated with the same user and ids is
// ignored, one with other ids stops the reception and starts it again, and a stop removes
// exactly the source its start added.
//
// Threads: main thread only.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/appkit/NSImageView.h"
#include "platform/appkit/NSTextField.h"
#include "ui/bridges/adaptors/AudioDeviceAdaptor.h"
#include "ui/bridges/adaptors/MultiAVMPAdaptor.h"
#include "ui/dataarea/ShareNameBadge.h"
#include "ui/dataarea/base/KQDataAreaToolBarHost.h"
#include "ui/dataarea/base/KQViewMeetingDataItemCtrl.h"
#include "ui/meeting/video/KQViewVideoItem.h"
#include "ui/meeting/video/KQViewVideoItemDelegate.h"

class KQViewMediaShareCtrl : public KQViewMeetingDataItemCtrl, public KQViewVideoItemDelegate {
 public:
  static constexpr const char* kNibName = "KQViewMediaShare";
  static constexpr double kPictureWidth = 226, kPictureHeight = 156;

  void initData() override;
  // Starts on 2 (or 1 while idle), stops on 0 while receiving, whatever user it names.
  virtual void OnUserMediaShare(uint64_t userId, uint8_t audioShareId, uint8_t videoShareId, uint8_t state);
  uint64_t getMediaShareUserID() const { return int_ShareUserID; }
  void viewDidResize() override;
  void languageChanged() override;

  // KQViewVideoItemDelegate: the tile's gestures change nothing here.
  void onMenuPopup(const std::shared_ptr<KQViewVideoItem>&, NSPoint) override {}
  void onVideoItemBeginDrag(const std::shared_ptr<KQViewVideoItem>&, NSPoint) override {}
  void onVideoItemDragIng(NSPoint) override {}
  void onVideoItemEndDrag(const std::shared_ptr<KQViewVideoItem>&, NSPoint) override {}
  void onDoubleClicked(const std::shared_ptr<KQViewVideoItem>&) override {}

  // Where the tab and its tile find the media processor; the room's by default.
  std::function<std::unique_ptr<MultiAVMPAdaptor>()> mediaProcessor = &MultiAVMPAdaptor::init;
  uint64_t int_ShareUserID = 0;
  uint64_t int_ShareAudioID = 0;
  uint64_t int_ShareVideoID = 0;
  uint64_t int_AudioSourceID = 0;
  std::shared_ptr<NSImageView> imgView_Bg;
  std::shared_ptr<KQViewVideoItem> view_Video;
  ShareNameBadge badge;
  std::shared_ptr<KQDataAreaToolBarHost> toolBarHost;

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  void initVideoView();
  void startRecvMedia();
  void stopRecvMedia();
  void resetNameLabelFrame();
};
