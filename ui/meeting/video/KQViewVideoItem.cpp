/*
 * Shows one camera of one user in a tile and drives it through five states: 0 empty, 1 loading, 2
 * showing, 3 paused, 4 stopped. setUserVideo binds the tile to a user, startVideo adds a render
 * and asks for the media, and the first usable picture data or, for the own camera, a delay moves
 * loading on to showing. updateViewArea derives from the state which subviews are visible, so a
 * change of state is followed by a call to it. A render and its picture view can be lent to
 * another tile, which is why teardown first checks who shows them.
 */
#include "ui/meeting/video/KQViewVideoItem.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

#include "platform/appkit/NSColor.h"
#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSFont.h"
#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSVideoView.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "ui/app/KQMediaAuthorizationManager.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/MultiAVMPAdaptor.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/bridges/adaptors/VideoChannelMgrAdaptor.h"
#include "ui/bridges/adaptors/ReceivedPictureSink.h"
#include "ui/bridges/adaptors/VideoRenderManagerAdaptor.h"
#include "ui/bridges/objects/ConfigObjects.h"
#include "ui/foundation/models/MediaParamObjects.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/support/DispatchTimerManager.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/meeting/services/FillModeImageView.h"

namespace {

constexpr uint8_t kVideoMediaType = 2;
constexpr double kInfoTimerSeconds = 2.0;
// How long the own camera's tile stays loading once access has been granted.
constexpr uint32_t kLocalLoadingMs = 2000;
constexpr uint32_t kShareSpinnerMs = 12000;
constexpr double kLabelHeight = 12;
constexpr double kLabelFontSize = 11;
constexpr double kStripHeight = 24;
// The same two values the tile menu carries as tags of its display-mode items.
constexpr int32_t kDisplayModeCrop = 2;
constexpr int32_t kDisplayModeComplete = 3;

std::shared_ptr<UserMgrAdaptor> tileUserMgr() {
  ConfDataContainerAdaptor* container = ConfDataContainerAdaptor::getInstance();
  return container ? container->userMgr : nullptr;
}

// False for an empty tile (id 0), a missing user manager or an unknown user; the record should not
// be relied on then.
bool findUser(int64_t userId, RoomUserInfoObj& user) {
  auto users = tileUserMgr();
  return users && userId != 0 && users->getUser(static_cast<uint64_t>(userId), &user);
}

NSImageRef tileImage(const char* name) { return NSImage::imageNamed(name); }

std::shared_ptr<NSImageView> imageView(NSRect frame, const char* name, bool stretch) {
  auto view = NSImageView::make(frame);
  view->setImage(tileImage(name));
  if (stretch) view->setImageScaling(NSImageScaling::kAxesIndependently);
  return view;
}

std::shared_ptr<NSTextField> overlayLabel(NSRect frame) {
  auto label = NSTextField::make(frame);
  label->setEditable(false);
  label->setBordered(false);
  label->setTextColor(NSColor::whiteColor());
  // At the default size the fitted labels stand taller than the two rows their
  // background is laid out for, which then reaches past the tile's top edge.
  label->setFont(NSFont::systemFontOfSize(kLabelFontSize));
  label->setHidden(true);
  return label;
}

// Uses the outer size but not its origin, as fits a subview. A 36 by 36 image in a 200 by 150 tile
// lands at (82, 57); in a tile 30 wide x becomes -3, so the image overlaps the edge.
NSRect centred(NSRect outer, double w, double h) {
  return NSMakeRect((outer.size.width - w) / 2, (outer.size.height - h) / 2, w, h);
}

// The more button reports its own mouse-down as a menu request.
class MoreButton final : public NSButton {
 public:
  explicit MoreButton(NSRect frame) : NSButton(frame) {}
  // Weak, because the tile owns the button: a strong pointer back would keep both alive for good.
  std::weak_ptr<KQViewVideoItem> item;
  // The base class is not called, so the button does no click tracking of its own and the menu
  // opens on the press, not the release.
  void mouseDown(const NSEvent& event) override {
    if (auto tile = item.lock()) tile->onMoreButtonDown(event);
  }
};

// The left and bottom edges belong to the rectangle, the right and top ones don't, so an empty
// rectangle contains no point.
bool containsPoint(NSRect r, NSPoint p) {
  return p.x >= r.origin.x && p.x < r.origin.x + r.size.width && p.y >= r.origin.y && p.y < r.origin.y + r.size.height;
}

std::atomic<uint64_t> g_nextTileSerial{1};

}  // namespace

// Creates a tile in two steps, because building the subviews and the tracking area needs
// shared_from_this, which does not work inside a constructor. Tiles have to be made through here:
// a bare constructor call gives one without subviews.
std::shared_ptr<KQViewVideoItem> KQViewVideoItem::initWithFrame(NSRect frame) {
  auto tile = std::make_shared<KQViewVideoItem>(frame);
  // Render events go to the tile itself until setVideoInfoCallBackFromOther names another
  // receiver.
  tile->m_eventTarget = tile;
  tile->buildSubviews(frame);
  tile->setHiddenFunctionArea(true);
  tile->updateViewArea();
  tile->setWantsLayer(true);
  // The stretching logos start larger than a tile made small: none of it reaches a neighbour.
  tile->setClipsToBounds(true);
  tile->replaceTrackingRect();
  std::weak_ptr<KQViewVideoItem> weak = tile;
  // Leaving the room tears the tile down while others may still hold it. Its subviews are null
  // from then on, which is what the null checks throughout this class are for.
  NSNotificationCenter::defaultCenter().addObserver(
      tile, [](NSObject& observer, const NSNotification&) { static_cast<KQViewVideoItem&>(observer).destroy(); },
      kNotificationExitRoom, nullptr);
  tile->m_observingExit = true;
  return tile;
}

KQViewVideoItem::KQViewVideoItem(NSRect frame) : NSView(frame), m_serial(g_nextTileSerial++) {}

KQViewVideoItem::~KQViewVideoItem() {
  // This may be the second run after the exit notification. That does no harm, since the first one
  // has cleared the pointers, the render id and the timer name.
  destroy();
  if (m_observingExit) NSNotificationCenter::defaultCenter().removeObserver(this);
}

void KQViewVideoItem::buildSubviews(NSRect frame) {
  const double W = frame.size.width, H = frame.size.height;
  const NSRect full = NSMakeRect(0, 0, W, H);
  // Width and height follow the parent, so these layers fill the tile at any size.
  constexpr unsigned kStretch = NSViewWidthSizable | NSViewHeightSizable;

  view_NoVideo = NSView::make(full);
  view_NoVideo->setAutoresizingMask(kStretch);
  imgView_NoVideo_Bg = FillModeImageView::initWithFrame(full, tileImage("img-video-item-novedio-bg"));
  imgView_NoVideo_Bg->setAutoresizingMask(kStretch);
  imgView_NoVideo_Logo = imageView(centred(full, 36, 36), "img-video-item-novedio-logo", false);
  imgView_NoVideo_Logo->setAutoresizingMask(kStretch);
  imgView_NoVideo_Loading = NSImageView::make(centred(full, 40, 40));
  imgView_NoVideo_Loading->setAutoresizingMask(kStretch);
  imgView_NoVideo_Loading->setHidden(true);
  view_NoVideo->addSubview(imgView_NoVideo_Bg);
  view_NoVideo->addSubview(imgView_NoVideo_Logo);
  view_NoVideo->addSubview(imgView_NoVideo_Loading);

  view_PauseVideo = NSView::make(full);
  view_PauseVideo->setAutoresizingMask(kStretch);
  imgView_PauseVideo_Bg = imageView(full, "img-video-item-pausevedio-bg", true);
  imgView_PauseVideo_Bg->setAutoresizingMask(kStretch);
  imgView_PauseVideo_Logo = imageView(centred(full, 46, 46), "img-video-item-pausevedio-logo", false);
  imgView_PauseVideo_Logo->setAutoresizingMask(NSViewMinXMargin | NSViewMaxXMargin | NSViewMinYMargin |
                                               NSViewMaxYMargin);
  view_PauseVideo->addSubview(imgView_PauseVideo_Bg);
  view_PauseVideo->addSubview(imgView_PauseVideo_Logo);

  view_VideoData = NSView::make(full);
  view_VideoData->setAutoresizingMask(kStretch);
  view_VideoData->setHidden(true);
  // The render draws into its native window (none headless: the render keeps its frames).
  view_VideoParent = NSVideoView::make(full);
  view_VideoParent->setWantsLayer(true);
  view_VideoParent->layer().backgroundColor = NSColor::blackColor();
  view_VideoParent->setAutoresizingMask(kStretch);
  view_VideoParent->setHidden(true);
  view_VideoData->addSubview(view_VideoParent);

  // The flexible margins are the right and the lower one, so the labels keep their distance to the
  // top left corner when the tile is resized.
  constexpr unsigned kTopLeft = NSViewMaxXMargin | NSViewMinYMargin;
  imgView_InfoBg = imageView(NSMakeRect(4, H - 22, 44, 28), "img-video-item-username", true);
  imgView_InfoBg->setAutoresizingMask(kTopLeft);
  imgView_InfoBg->setHidden(true);
  lab_UserName = overlayLabel(NSMakeRect(6, H - 20, 40, kLabelHeight));
  lab_UserName->setAutoresizingMask(kTopLeft);
  // One label height below the name: in a tile 150 high the name covers 130 to 142 and the
  // information 118 to 130. updateItemInfoArea counts on the rows touching.
  lab_VideoInfo = overlayLabel(NSMakeRect(6, H - 32, 120, kLabelHeight));
  lab_VideoInfo->setAutoresizingMask(kTopLeft);

  constexpr unsigned kBottom = NSViewWidthSizable | NSViewMaxYMargin;
  imgView_FunctionArea = imageView(NSMakeRect(0, 0, W, kStripHeight), "img-video-item-functionArea", true);
  imgView_FunctionArea->setAutoresizingMask(kBottom);
  btn_OpenVideo = NSButton::make(NSMakeRect(0, 0, W / 2, kStripHeight));
  btn_OpenVideo->setImage(tileImage("img-video-item-novideo"));
  btn_OpenVideo->setAutoresizingMask(kBottom);
  auto more = std::make_shared<MoreButton>(NSMakeRect(W / 2, 0, W / 2, kStripHeight));
  more->item = std::static_pointer_cast<KQViewVideoItem>(shared_from_this());
  more->setImage(tileImage("img-video-item-more"));
  more->setAutoresizingMask(kBottom);
  btn_More = more;

  // The order of adding is the stacking order: the picture covers the placeholders, and labels,
  // strip and buttons lie above the picture.
  for (const std::shared_ptr<NSView>& view :
       {view_NoVideo, view_PauseVideo, view_VideoData, std::static_pointer_cast<NSView>(imgView_InfoBg),
        std::static_pointer_cast<NSView>(lab_UserName), std::static_pointer_cast<NSView>(lab_VideoInfo),
        std::static_pointer_cast<NSView>(imgView_FunctionArea), std::static_pointer_cast<NSView>(btn_OpenVideo),
        std::static_pointer_cast<NSView>(btn_More)})
    addSubview(view);
}

std::shared_ptr<KQViewVideoItem> KQViewVideoItem::self() {
  return std::static_pointer_cast<KQViewVideoItem>(shared_from_this());
}

// Empty instead of throwing when no shared_ptr owns the tile, unlike self.
std::weak_ptr<KQViewVideoItem> KQViewVideoItem::weakSelf() {
  return std::static_pointer_cast<KQViewVideoItem>(weak_from_this().lock());
}

// Takes the tile apart for good; it can't show video afterwards. It may run more than once.
void KQViewVideoItem::destroy() {
  cancelInfoTimer();
  // A delayed step of startLoadingVideo compares this number and gives up when it has changed.
  ++m_loadGeneration;
  // The render draws into the picture's native window, which goes with the view: the
  // render goes first. A render (and adaptor) lent to another tile stays with the tile
  // showing it.
  const bool showsRender = view_VideoParent && m_renderView.lock() == view_VideoParent;
  if (videoRender && showsRender && userRenderID != 0) {
    videoRender->removeRender(userRenderID);
    userRenderID = 0;
  }
  // Goes through a copy, because removeFromSuperview changes the list being walked.
  for (const auto& view : std::vector(subviews())) view->removeFromSuperview();
  if (view_VideoParent) view_VideoParent->removeFromSuperview();
  view_NoVideo.reset();
  imgView_NoVideo_Bg.reset();
  imgView_NoVideo_Logo.reset();
  imgView_NoVideo_Loading.reset();
  view_PauseVideo.reset();
  imgView_PauseVideo_Bg.reset();
  imgView_PauseVideo_Logo.reset();
  view_VideoData.reset();
  view_VideoParent.reset();
  imgView_InfoBg.reset();
  lab_UserName.reset();
  lab_VideoInfo.reset();
  imgView_FunctionArea.reset();
  btn_OpenVideo.reset();
  btn_More.reset();
  imgView_MediaShare.reset();
  loadingView.reset();
  viewDelegate.reset();
  // A tile whose render is shown elsewhere just drops its reference, so the other tile's picture
  // goes on.
  if (videoRender && showsRender) videoRender->destroy();
  videoRender.reset();
}

bool KQViewVideoItem::isLocalUser() const {
  auto users = tileUserMgr();
  return users && userID != 0 && static_cast<uint64_t>(userID) == users->getLocalUserID();
}

// Binds the tile to a user's camera without starting anything. An unknown user clears all ids, and
// with userID 0 the next updateViewArea sets the state to empty.
bool KQViewVideoItem::setUserVideo(int64_t userId, int64_t mediaId) {
  RoomUserInfoObj user;
  if (!findUser(userId, user)) {
    audioID = mediaID = userID = pollStateID = 0;
    return false;
  }
  audioID = user.audioChannel->bID;
  mediaID = mediaId;
  userID = userId;
  return true;
}

// Builds a render for the bound camera and begins loading. True means loading has begun, not that
// a picture is visible; a tile already showing returns at once.
bool KQViewVideoItem::startVideo() {
  if (state == 2) return true;
  // Removes the previous render and ends its reception. It also leaves state 4, without which
  // startLoadingVideo would take a loading tile as already requested and send no new request.
  if (state != 0) stopVideo();
  const bool local = isLocalUser();
  std::unique_ptr<VideoRenderManagerAdaptor> render;
  if (local) {
    KQMediaAuthorizationManager::videoAuthorizationCheck();
    // For the own camera mediaID is the index of the device to open.
    render = VideoRenderManagerAdaptor::initForLocalRenderManagerWithIndex(static_cast<uint64_t>(mediaID), renderManagers);
  } else {
    render = VideoRenderManagerAdaptor::initForRemoteRenderManager(renderManagers);
  }
  videoRender = std::move(render);
  if (!videoRender || !view_VideoParent) return false;
  uint32_t renderId = 0;
  // The callback looks up m_eventTarget at each event, so the receiver can be changed while the
  // render is running.
  videoRender->addRender(renderWindow(), &renderId, weakSelf(), [](NSObject& target, const NSDictionary&) {
    auto& tile = static_cast<KQViewVideoItem&>(target);
    if (auto receiver = tile.m_eventTarget.lock()) receiver->videoDataCallback();
  });
  userRenderID = renderId;
  // Id 0 means that no render was added; the rest of the class reads it the same way.
  if (userRenderID == 0) return false;
  // Received pictures only: the own preview is what this machine sends.
  if (auto sink = received_pictures::Sink(); sink && !local)
    videoRender->setRawDataCallback(userRenderID, static_cast<uint64_t>(userID), sink);
  // Notes which view the render draws into. destroy compares it with the tile's own picture view
  // to learn whether the render is still shown here.
  m_renderView = view_VideoParent;
  handOnLateRenderWindow();
  setDefaultDisplayModel();
  startLoadingVideo(local);
  updateViewArea();
  modifyUserVideoRecvFlag(true);
  return true;
}

// For a tile whose media is already being received: no render is made and no request sent. Loading
// stays loading, any other state becomes showing, for example 4 to 2.
bool KQViewVideoItem::startVideoWithOutRecvMedia() {
  state = state == 1 ? 1 : 2;
  updateViewArea();
  modifyUserVideoRecvFlag(true);
  return true;
}

void* KQViewVideoItem::renderWindow() const {
  auto* native = dynamic_cast<NSVideoView*>(view_VideoParent.get());
  return native ? reinterpret_cast<void*>(native->nativeWindow()) : nullptr;
}

void KQViewVideoItem::handOnLateRenderWindow() {
  auto* native = dynamic_cast<NSVideoView*>(view_VideoParent.get());
  if (!native) return;
  // The render follows its view's window, also when the view moved to another tile.
  std::weak_ptr<VideoRenderManagerAdaptor> weakRender = videoRender;
  const uint32_t renderId = userRenderID;
  native->setNativeWindowHandler([weakRender, renderId](uintptr_t id) {
    if (auto render = weakRender.lock()) render->setRenderWnd(renderId, reinterpret_cast<void*>(id));
  });
}

// Sets the tile to loading. A remote picture is requested from the media processor and completed
// by videoDataCallback; the own camera waits for the access answer and then a fixed delay.
void KQViewVideoItem::startLoadingVideo(bool isLocal) {
  // A step of an earlier start (or of a tile since destroyed) finds another generation.
  const uint64_t generation = ++m_loadGeneration;
  if (!isLocal) {
    // In states 1 and 2 reception is already under way, so a second request is left out.
    if (state != 1 && state != 2) {
      if (auto processor = mediaProcessor ? mediaProcessor() : nullptr)
        processor->startRecvMedia(static_cast<uint32_t>(userID), kVideoMediaType, static_cast<int32_t>(mediaID),
                                  userRenderID);
    }
    state = 1;
    return;
  }
  // Set before access is requested, since onVideoTimeOut completes nothing but a loading tile.
  state = 1;
  ++m_accessAnswersPending;
  std::weak_ptr<KQViewVideoItem> weak = weakSelf();
  KQMediaAuthorizationManager::requestAccessForMediaType(
      KQMediaAuthorizationManager::MediaType::kVideo, [weak, generation](bool granted) {
        auto tile = weak.lock();
        if (!tile) return;
        // Counted down before the checks, so that a refused or outdated answer also settles its
        // request.
        --tile->m_accessAnswersPending;
        if (!granted || tile->m_loadGeneration != generation) return;
        NSRunLoop::postAfter(kLocalLoadingMs, [weak, generation] {
          auto later = weak.lock();
          if (later && later->m_loadGeneration == generation) later->onVideoTimeOut();
        });
      });
}

void KQViewVideoItem::completeLoadingVideo() {
  state = 2;
  updateViewArea();
}

void KQViewVideoItem::onVideoTimeOut() {
  // Within the delay the tile may have been completed by picture data or stopped; only one still
  // loading is moved on.
  if (state == 1) completeLoadingVideo();
}

// A toggle. The own camera has no reception to pause, so it is stopped and started: 2 to 4, and 4
// back to loading. A remote picture goes from 2 to 3 and back with reception kept, and from 4 it
// is started anew.
bool KQViewVideoItem::pauseVideo() {
  if (isLocalUser()) {
    if (state == 2) {
      stopVideo();
    } else if (state == 4) {
      // The tile's own camera comes back, not always the first one.
      startVideo();
    }
  } else if (state == 2 || state == 3) {
    // The last argument is true to pause and false to resume. It is taken from the old state, so
    // the call has to come before the state changes.
    if (auto processor = mediaProcessor ? mediaProcessor() : nullptr)
      processor->pauseRecvMedia(static_cast<uint32_t>(userID), kVideoMediaType, static_cast<int32_t>(mediaID),
                                state == 2);
    state = state == 2 ? 3 : 2;
  } else if (state == 4) {
    startVideo();
  }
  if (view_VideoParent && state != 2) view_VideoParent->setHidden(true);
  updateViewArea();
  return true;
}

// Ends render and reception but keeps the user binding, so startVideo can bring the same camera
// back.
bool KQViewVideoItem::stopVideo() {
  if (view_VideoParent) {
    auto subviews = view_VideoParent->subviews();
    for (const auto& view : subviews) view->removeFromSuperview();
  }
  if (videoRender && userRenderID != 0) {
    videoRender->removeRender(userRenderID);
    userRenderID = 0;
  }
  stopRecvMedia();
  updateViewArea();
  modifyUserVideoRecvFlag(false);
  return true;
}

// Changes state and appearance alone; render and reception keep running.
bool KQViewVideoItem::stopVideoWithOutStopRecvMedia() {
  state = 4;
  updateViewArea();
  return true;
}

void KQViewVideoItem::clearBinding() {
  userID = mediaID = audioID = pollStateID = 0;
  state = 0;
  updateViewArea();
}

bool KQViewVideoItem::removeVideo() {
  // Has to come before clearBinding: ending reception and resetting the receive flag both need the
  // user and media ids.
  stopVideo();
  clearBinding();
  return true;
}

bool KQViewVideoItem::removeVideoWithOutStopRecvMedia() {
  stopVideoWithOutStopRecvMedia();
  clearBinding();
  return true;
}

void KQViewVideoItem::stopReceiving() {
  // Nothing is received for the own camera, an empty tile (0) or one already stopped (4).
  if (isLocalUser() || state < 1 || state > 3) return;
  if (auto processor = mediaProcessor ? mediaProcessor() : nullptr)
    processor->stopRecvMedia(static_cast<uint32_t>(userID), kVideoMediaType, static_cast<int32_t>(mediaID));
}

void KQViewVideoItem::stopRecvMedia() {
  cancelInfoTimer();
  // Reads the current state, so state 4 is set after it; the other way round no stop request would
  // be sent.
  stopReceiving();
  state = 4;
}

// Records in the user list whether this camera is being received; isRecvVideo and the tile menu's
// first tick read it there. With isModifyRecvFlag off the list is left alone.
void KQViewVideoItem::modifyUserVideoRecvFlag(bool recv) {
  if (!isModifyRecvFlag) return;
  auto users = tileUserMgr();
  RoomUserInfoObj user;
  if (!users || !findUser(userID, user)) return;
  VideoChannelObj channel;
  const auto id = static_cast<uint8_t>(mediaID);
  // The channel is read first so that its other fields survive: the flag is changed in the copy,
  // the copy put back into the channel list, and the user record handed back to the manager.
  user.vclMgr->getChannel(id, &channel);
  channel.bRecvVideo = recv ? 1 : 0;
  user.vclMgr->motifyChannel(id, &channel);
  users->modifyUser(static_cast<uint64_t>(userID), &user);
}

// Answers -1 for an unknown user, 0 for a missing channel and otherwise the stored flag, so test
// for greater than 0.
int KQViewVideoItem::isRecvVideo() const {
  RoomUserInfoObj user;
  if (!findUser(userID, user)) return -1;
  VideoChannelObj channel;
  if (!user.vclMgr->getChannel(static_cast<uint8_t>(mediaID), &channel)) return 0;
  return channel.bRecvVideo;
}

bool KQViewVideoItem::isHaveVideoData() const {
  RoomUserInfoObj user;
  if (!findUser(userID, user)) return false;
  VideoChannelObj channel;
  return user.vclMgr->getChannel(static_cast<uint8_t>(mediaID), &channel) && channel.bState != 0;
}

// Answers -1 for an unknown user or one without audio, 0 for silent audio and 1 for any other
// audio state.
int KQViewVideoItem::isHaveAudioData() const {
  RoomUserInfoObj user;
  if (!findUser(userID, user) || !user.audioChannel->bHasAudio) return -1;
  return user.audioChannel->bState != 0 ? 1 : 0;
}

std::string KQViewVideoItem::getVideoInfo() const { return lab_VideoInfo ? lab_VideoInfo->stringValue() : std::string(); }

// Called by render events and by the information timer. It ends loading once a picture has a size
// and refreshes the information text; a media share just ends loading and shows no figures.
void KQViewVideoItem::videoDataCallback() {
  if (isMediaoShareVideo) {
    if (state == 1) completeLoadingVideo();
    return;
  }
  if (!videoRender || !lab_VideoInfo) return;
  VideoRender_StateObj info;
  videoRender->getState(userRenderID, &info);
  // No size means no picture has arrived yet, so the tile goes on loading and the old text stays.
  if (info.dwWidth == 0 || info.dwHeight == 0) return;
  char text[96];
  uint64_t width = info.dwWidth, height = info.dwHeight;
  const bool local = isLocalUser();
  if (local) {
    // The own preview is reported as at most 1280 by 720: a camera picture of 1920 by 1080 reads
    // "1280 * 720", one of 640 by 480 stays as it is.
    width = std::min<uint64_t>(width, 1280);
    height = std::min<uint64_t>(height, 720);
  }
  // The division drops the remainder, so a bitrate of 1536700 reads "1536K".
  std::snprintf(text, sizeof text, "%dK %dF %llu * %llu", info.nBitrate / 1000, info.nFrameRate,
                static_cast<unsigned long long>(width), static_cast<unsigned long long>(height));
  // The own camera's tile otherwise waits for the delay set in startLoadingVideo; the single video
  // item shows its picture at once.
  if (state == 1 && (!local || isSingleVideoItem)) completeLoadingVideo();
  lab_VideoInfo->setStringValue(text);
  lab_VideoInfo->sizeToFit();
  updateItemInfoArea();
}

std::string KQViewVideoItem::videoInfoTimerName() const {
  // A separator keeps (1, 23) apart from (12, 3); the serial keeps a tile that took over
  // another's render apart from it.
  return "VideoDataCallBack" + std::to_string(userID) + ":" + std::to_string(userRenderID) + "#" +
         std::to_string(m_serial);
}

void KQViewVideoItem::startInfoTimer() {
  cancelInfoTimer();
  // The name is kept because it is made of ids that may change while the timer runs; a name worked
  // out anew at cancelling could miss it.
  m_runningTimer = videoInfoTimerName();
  std::weak_ptr<KQViewVideoItem> weak = weakSelf();
  DispatchTimerManager::sharedInstance().scheduledDispatchTimerWithName(m_runningTimer, kInfoTimerSeconds, true, [weak] {
    if (auto tile = weak.lock()) tile->videoDataCallback();
  });
}

void KQViewVideoItem::cancelInfoTimer() {
  if (m_runningTimer.empty()) return;
  DispatchTimerManager::sharedInstance().cancelTimerWithName(m_runningTimer);
  m_runningTimer.clear();
}

// A user without cameras (count 0) leaves the label untouched.
void KQViewVideoItem::setUserName(const std::string& name, int64_t videoCount) {
  if (videoCount == 0 || !lab_UserName) return;
  NSRect frame = lab_UserName->frame();
  lab_UserName->setFrameSize(NSSize{40, frame.size.height});
  // The number is added only when there are several cameras, and counts from 1: "Ann" with two
  // cameras and mediaID 1 becomes "Ann [2]".
  lab_UserName->setStringValue(videoCount == 1 ? name : name + " [" + std::to_string(mediaID + 1) + "]");
  lab_UserName->sizeToFit();
  if (lab_UserName->frame().size.width > lab_VideoInfo->frame().size.width) {
    NSRect bg = imgView_InfoBg->frame();
    imgView_InfoBg->setFrameSize(NSSize{lab_UserName->frame().size.width + 4, bg.size.height});
  }
  // A first name gets its background at once, not at the next information tick.
  updateItemInfoArea();
}

void KQViewVideoItem::setHiddenUserName(bool hide) {
  isHideUserName = hide;
  updateItemInfoArea();
}

// Refreshes the text right away instead of leaving that to the timer, then starts the timer anew
// under the tile's present ids.
void KQViewVideoItem::setHiddenVideoInfo(bool hide) {
  isHideVideoInfo = hide;
  videoDataCallback();
  startInfoTimer();
}

void KQViewVideoItem::setHiddenUserNameAndVideoInfo(bool hideUserName, bool hideVideoInfo) {
  isHideUserName = hideUserName;
  isHideVideoInfo = hideVideoInfo;
  updateItemInfoArea();
}

// Shows or hides both labels and fits the dark background to the visible texts. It uses the
// labels' frames, so sizeToFit has to run before it.
void KQViewVideoItem::updateItemInfoArea() {
  if (!lab_UserName || !lab_VideoInfo || !imgView_InfoBg) return;
  // An empty tile shows neither text, and the flags stay set until someone asks for the labels
  // again.
  if (userID == 0) isHideUserName = isHideVideoInfo = true;
  lab_UserName->setHidden(isHideUserName);
  lab_VideoInfo->setHidden(isHideVideoInfo);
  // The background is laid behind texts only: a label never given one (a user record
  // without cameras names nobody) would leave an empty dark box on the picture.
  const bool hideName = isHideUserName || lab_UserName->stringValue().empty();
  const bool hideInfo = isHideVideoInfo || lab_VideoInfo->stringValue().empty();
  if (hideName && hideInfo) {
    imgView_InfoBg->setHidden(true);
    return;
  }
  imgView_InfoBg->setHidden(false);
  const NSRect name = lab_UserName->frame(), info = lab_VideoInfo->frame();
  NSRect bg = imgView_InfoBg->frame();
  // The background starts 2 below the lowest visible label. With the name at 130 and the
  // information at 118, both 12 high, it starts at 116 and is 28 high, ending 2 above the name.
  // With the name alone it runs from 128 to 144.
  bg.origin.y = (hideInfo ? name.origin.y : info.origin.y) - 2;
  bg.size.height = !hideInfo && !hideName ? info.size.height * 2 + 4 : info.size.height + 4;
  bg.size.width = !hideInfo && info.size.width > name.size.width ? info.size.width + 4 : name.size.width + 4;
  imgView_InfoBg->setFrame(bg);
}

// Switches between logo and loading image. A media share uses neither of them but a separate
// loadingView, which exists only while it is loading.
void KQViewVideoItem::setHiddenLoading(bool hide) {
  if (!imgView_NoVideo_Loading) return;
  if (!isMediaoShareVideo) {
    imgView_NoVideo_Loading->setImage(hide ? nullptr : tileImage("img-video-item-novedio-loading"));
    imgView_NoVideo_Logo->setHidden(!hide);
    imgView_NoVideo_Loading->setHidden(hide);
    return;
  }
  imgView_NoVideo_Loading->setHidden(true);
  imgView_NoVideo_Logo->setHidden(true);
  if (hide) {
    if (loadingView) loadingView->removeFromSuperview();
    loadingView.reset();
    return;
  }
  // updateViewArea may call this repeatedly while loading; without the check each call would add
  // another view and another delayed removal.
  if (loadingView) return;
  loadingView = NSView::make(bounds());
  view_NoVideo->addSubview(loadingView);
  std::weak_ptr<KQViewVideoItem> weak = weakSelf();
  // After 12 seconds the loading view goes even if no picture has come; the state stays loading.
  NSRunLoop::postAfter(kShareSpinnerMs, [weak] {
    auto tile = weak.lock();
    if (!tile || tile->state != 1 || !tile->loadingView) return;
    tile->loadingView->removeFromSuperview();
    tile->loadingView.reset();
  });
}

void KQViewVideoItem::setHiddenFunctionArea(bool hide) {
  for (const std::shared_ptr<NSView>& view : {std::static_pointer_cast<NSView>(imgView_FunctionArea),
                                              std::static_pointer_cast<NSView>(btn_OpenVideo),
                                              std::static_pointer_cast<NSView>(btn_More)})
    if (view) view->setHidden(hide);
}

// Gives each button half the strip: a width of 200 puts the first at 0 to 100 and the second at
// 100 to 200.
void KQViewVideoItem::resizeFunctionWidth(int64_t width) {
  if (!imgView_FunctionArea) return;
  NSRect strip = imgView_FunctionArea->frame();
  imgView_FunctionArea->setFrameSize(NSSize{static_cast<double>(width), strip.size.height});
  const double half = static_cast<double>(width) / 2;
  btn_OpenVideo->setFrame(NSMakeRect(0, 0, half, strip.size.height));
  btn_More->setFrame(NSMakeRect(half, 0, half, strip.size.height));
}

// The one place where the state becomes visible. It changes no render and no reception, so it can
// be called at any time, also after destroy.
void KQViewVideoItem::updateViewArea() {
  // Comes before the null check, so that a tile without a user is empty even when its views are
  // gone.
  if (userID == 0) state = 0;
  if (!view_NoVideo) return;
  // A value outside 1 to 4 is displayed like an empty tile.
  const int32_t s = state >= 1 && state <= 4 ? state : 0;
  setHiddenLoading(s != 1);
  // The overlays' flags: an empty tile keeps both overlays hidden and a stopped one its
  // information, until the video area asks for them again.
  setHiddenUserNameAndVideoInfo(s == 0 || isHideUserName, s == 0 || s == 4 || isHideVideoInfo);
  // While a picture is showing, the strip stays hidden until the mouse enters the tile.
  setHiddenFunctionArea(s == 0 || s == 2 || !isShowFunctionArea);
  view_VideoData->setHidden(s != 2);
  if (view_VideoParent) view_VideoParent->setHidden(s != 2);
  // Stays visible in state 3, where the pause view lies on top of it.
  view_NoVideo->setHidden(s == 2);
  view_PauseVideo->setHidden(s != 3);
  btn_OpenVideo->setImage(tileImage(s == 3 || s == 4 ? "img-video-item-novideo" : "img-video-item-video"));
}

// Gives a new render its display mode, so it needs userRenderID to be set.
void KQViewVideoItem::setDefaultDisplayModel() {
  auto* container = ConfDataContainerAdaptor::getInstance();
  AVParamObj params;
  const bool read = container && container->config && container->config->ReadAVParam(&params);
  int32_t mode = isMediaoShareVideo ? kDisplayModeComplete : params.nVideoDispMode;
  // Only the tile menu's two modes scale the picture into the tile keeping its aspect;
  // any other (0 from parameters never stored) shows a camera at its own size, cut.
  if (mode != kDisplayModeCrop && mode != kDisplayModeComplete) mode = kDisplayModeCrop;
  // A corrected mode is stored too: a stored 0 becomes 2 for this render and for later ones.
  // Without a successful read nothing is written, as default values would then replace the user's
  // other parameters.
  if (read && mode != params.nVideoDispMode) {
    params.nVideoDispMode = mode;
    container->config->WriteAVParam(&params);
  }
  if (videoRender) videoRender->setDisplayMode(userRenderID, mode);
}

void KQViewVideoItem::setVideoDisplayMode(int32_t mode) {
  auto* container = ConfDataContainerAdaptor::getInstance();
  AVParamObj params;
  // The parameters are written back as a whole, so they have to be read first; if that fails, the
  // mode still applies to the running render.
  if (container && container->config && container->config->ReadAVParam(&params)) {
    params.nVideoDispMode = mode;
    container->config->WriteAVParam(&params);
  }
  if (videoRender) videoRender->setDisplayMode(userRenderID, mode);
}

// The image is also kept in imageBg, from which setIsMediaShare takes its picture, so for a share
// this has to be called first.
void KQViewVideoItem::setImageBg(NSImageRef image) {
  imageBg = std::move(image);
  if (imgView_NoVideo_Bg) imgView_NoVideo_Bg->setBgImage(imageBg);
  if (imgView_NoVideo_Logo) imgView_NoVideo_Logo->setImage(nullptr);
}

void KQViewVideoItem::setIsMediaShare(bool isMediaShare) {
  if (!view_NoVideo) return;
  if (isMediaShare) {
    // Removes the picture of an earlier call, so that repeated calls don't stack them.
    if (imgView_MediaShare) imgView_MediaShare->removeFromSuperview();
    imgView_MediaShare = NSImageView::make(centred(view_NoVideo->bounds(), 226, 156));
    imgView_MediaShare->setImage(imageBg);
    imgView_MediaShare->setAutoresizingMask(NSViewMinXMargin | NSViewMaxXMargin | NSViewMinYMargin |
                                            NSViewMaxYMargin);
    view_NoVideo->addSubview(imgView_MediaShare);
  }
  imgView_NoVideo_Bg->setHidden(isMediaShare);
}

// Exchanges the places of two tiles; users, renders and states stay with their tiles.
void KQViewVideoItem::swapWithOther(const std::shared_ptr<KQViewVideoItem>& other) {
  if (!other || other.get() == this) return;
  std::swap(index, other->index);
  const NSRect mine = frame(), theirs = other->frame();
  // The indexes have been swapped by now, so the tile that has received the lower index is moved
  // first. Both frames were read beforehand, since each setFrame overwrites one of them.
  if (other->index < index) {
    other->setFrame(mine);
    setFrame(theirs);
  } else {
    setFrame(theirs);
    other->setFrame(mine);
  }
  updateViewArea();
  other->updateViewArea();
}

// Takes over what another tile shows without interrupting it: ids, state and flags are copied, the
// render is shared and the picture views change places. Render events still reach the other tile's
// receiver until setVideoInfoCallBackFromOther redirects them.
void KQViewVideoItem::setVideoViewWithOther(const std::shared_ptr<KQViewVideoItem>& other) {
  if (!other || other.get() == this) return;
  userID = other->userID;
  mediaID = other->mediaID;
  audioID = other->audioID;
  pollStateID = other->pollStateID;
  state = other->state;
  isHideUserName = other->isHideUserName;
  isHideVideoInfo = other->isHideVideoInfo;
  if (lab_VideoInfo) {
    lab_VideoInfo->setStringValue(other->getVideoInfo());
    lab_VideoInfo->sizeToFit();
  }
  isShowFunctionArea = other->isShowFunctionArea;
  std::swap(viewDelegate, other->viewDelegate);
  videoRender = other->videoRender;
  userRenderID = other->userRenderID;
  // Goes with the swap below: the noted view now belongs to this tile, so destroying the other one
  // leaves the render running.
  m_renderView = other->m_renderView;
  std::swap(view_VideoParent, other->view_VideoParent);
  for (auto* tile : {this, other.get()}) {
    if (!tile->view_VideoParent || !tile->view_VideoData) continue;
    // After the swap each picture view still hangs in the other tile, so it is moved into its new
    // tile and fitted to that size.
    tile->view_VideoData->addSubview(tile->view_VideoParent);
    tile->view_VideoParent->setFrame(tile->view_VideoData->bounds());
  }
}

void KQViewVideoItem::setVideoInfoCallBackFromOther(const std::shared_ptr<KQViewVideoItem>& other) {
  // Call it on the tile that is to receive the events; the argument is the tile that started the
  // render.
  if (other) other->m_eventTarget = weakSelf();
}

void KQViewVideoItem::mouseEntered(const NSEvent&) {
  // An empty tile has nothing to operate, so the strip stays hidden there.
  if (state != 0 && isShowFunctionArea) setHiddenFunctionArea(false);
}

void KQViewVideoItem::mouseExited(const NSEvent&) {
  if (state != 0 && isShowFunctionArea) setHiddenFunctionArea(true);
}

void KQViewVideoItem::mouseDown(const NSEvent& event) {
  NSView::mouseDown(event);
  // On macOS a click with Control held counts as a right click. The delegate is told of a possible
  // drag in either case.
  if (event.modifierFlags() & NSEventModifierFlagControl) rightMouseDown(event);
  if (auto delegate = viewDelegate.lock()) delegate->onVideoItemBeginDrag(self(), event.locationInWindow());
}

void KQViewVideoItem::rightMouseDown(const NSEvent& event) {
  if (userID == 0 || !isShowFunctionArea) return;
  if (auto delegate = viewDelegate.lock()) delegate->onMenuPopup(self(), event.locationInWindow());
}

void KQViewVideoItem::onMoreButtonDown(const NSEvent& event) {
  if (auto delegate = viewDelegate.lock()) delegate->onMenuPopup(self(), event.locationInWindow());
}

void KQViewVideoItem::mouseDragged(const NSEvent& event) {
  if (auto delegate = viewDelegate.lock()) delegate->onVideoItemDragIng(event.locationInWindow());
}

void KQViewVideoItem::mouseUp(const NSEvent& event) {
  // A double click counts only with a picture loading or showing, and not on the strip, where
  // quick clicks are meant for the buttons.
  if (event.clickCount() == 2 && (state == 1 || state == 2)) {
    // The event is in window coordinates and the strip's frame in the tile's, so the point is
    // converted before they are compared.
    const NSPoint at = convertPointFromView(event.locationInWindow(), nullptr);
    const NSRect strip = imgView_FunctionArea ? imgView_FunctionArea->frame() : NSRect{};
    if (!containsPoint(strip, at)) {
      if (auto delegate = viewDelegate.lock()) delegate->onDoubleClicked(self());
    }
    return;
  }
  if (auto delegate = viewDelegate.lock()) delegate->onVideoItemEndDrag(self(), event.locationInWindow());
  NSView::mouseUp(event);
}

void KQViewVideoItem::setFrame(NSRect frame) {
  NSView::setFrame(frame);
  // The render does not follow the view's size by itself; it gets the new area in the tile's own
  // coordinates.
  if (userID != 0 && userRenderID != 0 && videoRender) videoRender->setRenderPos(userRenderID, bounds());
  replaceTrackingRect();
}

void KQViewVideoItem::replaceTrackingRect() {
  if (weak_from_this().expired()) return;  // not yet owned: initWithFrame adds it
  // A tracking area keeps the rectangle it was made with, so each new size needs a new one, and
  // the old one has to go or enter and exit would be reported for both.
  if (mouseEnterTracking) removeTrackingArea(mouseEnterTracking.get());
  mouseEnterTracking = addTrackingRect(bounds(), self(), nullptr, false);
}
