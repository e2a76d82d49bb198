/*
 * Turns media-share announcements into reception: OnUserMediaShare compares what is announced with
 * the ids it keeps, then startRecvMedia and stopRecvMedia work from those ids alone. So the ids
 * must be stored before a start and may be cleared only at the end of a stop. A non-zero
 * int_ShareUserID means busy, zero means idle. The tile and the picture exist only once the view
 * is loaded, which is why both methods call view() first.
 */
#include "ui/dataarea/KQViewMediaShareCtrl.h"

#include <cmath>

#include "platform/appkit/NSImage.h"
#include "ui/dataarea/base/KQSwitchShareWindowController.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/meeting/services/AudioDeviceSource.h"

namespace {

constexpr double kMediaWidth = 800, kMediaHeight = 568;
constexpr uint8_t kMediaShareAudioType = 1;

}  // namespace

void KQViewMediaShareCtrl::initData() {
  itemType = kItemTypeMediaShare;
  int_UserData = 0;
  int_ShareUserID = int_ShareAudioID = int_ShareVideoID = int_AudioSourceID = 0;
}

void KQViewMediaShareCtrl::loadView() { setView(NSView::make(NSMakeRect(0, 0, kMediaWidth, kMediaHeight))); }

void KQViewMediaShareCtrl::viewDidLoad() {
  KQViewMeetingDataItemCtrl::viewDidLoad();
  auto root = view();
  root->setWantsLayer(true);
  root->layer().backgroundColor = kq_rgbByHexString("272829");
  initVideoView();
  auto self = std::static_pointer_cast<KQViewMediaShareCtrl>(shared_from_this());
  toolBarHost = KQDataAreaToolBarHost::make(self, root, {KQDataAreaToolBar::kTypeMediaShare, {410, 40}, 20});
  toolBarHost->switchShareWindow()->languageChanged();
}

void KQViewMediaShareCtrl::initVideoView() {
  auto root = view();
  const NSRect bounds = root->bounds();
  view_Video = KQViewVideoItem::initWithFrame(bounds);
  view_Video->setAutoresizingMask(63);
  view_Video->setHidden(true);
  root->addSubview(view_Video);
  view_Video->viewDelegate = std::static_pointer_cast<KQViewMediaShareCtrl>(shared_from_this());
  view_Video->isMediaoShareVideo = true;
  view_Video->isModifyRecvFlag = false;
  view_Video->setHiddenFunctionArea(true);
  view_Video->isShowFunctionArea = false;
  view_Video->setHiddenUserName(true);
  view_Video->setHiddenVideoInfo(true);
  view_Video->setImageBg(NSImage::imageNamed("player_default_movie"));
  view_Video->setIsMediaShare(true);

  badge.build(root);

  // Centred in whole points: in the 800 by 568 start frame the origin is (287, 206). The picture
  // is added after the tile and so covers it; startRecvMedia has to hide it for a video to be
  // seen.
  imgView_Bg = NSImageView::make(NSMakeRect(std::floor((bounds.size.width - kPictureWidth) / 2),
                                            std::floor((bounds.size.height - kPictureHeight) / 2), kPictureWidth,
                                            kPictureHeight));
  imgView_Bg->setAutoresizingMask(NSViewMinXMargin | NSViewMaxXMargin | NSViewMinYMargin | NSViewMaxYMargin);
  imgView_Bg->setImage(NSImage::imageNamed("player_default_movie"));
  root->addSubview(imgView_Bg);
}

void KQViewMediaShareCtrl::OnUserMediaShare(uint64_t userId, uint8_t audioShareId, uint8_t videoShareId,
                                            uint8_t state) {
  if (state == 0) {
    if (int_ShareUserID != 0) stopRecvMedia();
    return;
  }
  // State 1 counts only while idle: user 7 with ids 3 and 0 starts on state 1, and a later state 1
  // with other ids is dropped, whereas state 2 may replace the running share.
  if (state != 2 && !(state == 1 && int_ShareUserID == 0)) return;
  if (int_ShareUserID != 0) {
    // One source at a time: the same share again changes nothing, another one replaces it.
    if (int_ShareUserID == userId && int_ShareAudioID == audioShareId && int_ShareVideoID == videoShareId) return;
    // Must come before the ids are overwritten, because the stop still needs the old user, ids and
    // source.
    stopRecvMedia();
  }
  int_ShareUserID = userId;
  int_ShareAudioID = audioShareId;
  int_ShareVideoID = videoShareId;
  startRecvMedia();
}

void KQViewMediaShareCtrl::startRecvMedia() {
  view();
  if (int_ShareUserID != 0 && int_ShareAudioID != 0) {
    auto audio = meeting_audio::MakeAudioDevice();
    // A source of 0 means none was added; then no sound is requested here, and the stop skips its
    // audio part as well.
    int_AudioSourceID = audio ? audio->addSource() : 0;
    if (int_AudioSourceID != 0) {
      if (auto media = mediaProcessor ? mediaProcessor() : nullptr)
        media->startRecvMedia(static_cast<uint32_t>(int_ShareUserID), kMediaShareAudioType,
                              static_cast<int32_t>(int_ShareAudioID), int_AudioSourceID);
      imgView_Bg->setImage(NSImage::imageNamed("player_default_music"));
      imgView_Bg->setHidden(false);
    }
  }
  if (int_ShareUserID != 0 && int_ShareVideoID != 0) {
    // The tile gets the tab's own lookup before it starts, so both find the media processor the
    // same way. Coming after the sound, this block also hides the music picture when a share has
    // both.
    view_Video->mediaProcessor = mediaProcessor;
    view_Video->setUserVideo(static_cast<int64_t>(int_ShareUserID), static_cast<int64_t>(int_ShareVideoID));
    view_Video->startVideo();
    imgView_Bg->setHidden(true);
    view_Video->setHidden(false);
  }
  resetNameLabelFrame();
}

void KQViewMediaShareCtrl::stopRecvMedia() {
  view();
  if (int_ShareUserID != 0 && int_ShareVideoID != 0) {
    view_Video->stopVideo();
    view_Video->setHidden(true);
    imgView_Bg->setImage(NSImage::imageNamed("player_default_movie"));
    imgView_Bg->setHidden(false);
  }
  if (int_ShareUserID != 0 && int_ShareAudioID != 0 && int_AudioSourceID != 0) {
    if (auto audio = meeting_audio::MakeAudioDevice()) audio->removeSource(static_cast<uint32_t>(int_AudioSourceID));
    if (auto media = mediaProcessor ? mediaProcessor() : nullptr)
      media->stopRecvMedia(static_cast<uint32_t>(int_ShareUserID), kMediaShareAudioType,
                           static_cast<int32_t>(int_ShareAudioID));
  }
  // Marks the tab idle: the next state 1 can start again, and another state 0 does nothing.
  int_ShareUserID = int_ShareAudioID = int_ShareVideoID = int_AudioSourceID = 0;
}

void KQViewMediaShareCtrl::viewDidResize() {
  // The host is made in viewDidLoad, and a resize may come earlier.
  if (toolBarHost) toolBarHost->updateTrackingAreas();
}

void KQViewMediaShareCtrl::languageChanged() {
  if (toolBarHost) toolBarHost->switchShareWindow()->languageChanged();
}

void KQViewMediaShareCtrl::resetNameLabelFrame() { badge.place(int_ShareUserID, "meetingDataArea_TabBarItem_MediaShare"); }
