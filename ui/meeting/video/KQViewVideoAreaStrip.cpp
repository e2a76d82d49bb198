// The video area's strip (room name, details, clock), the video region shown full and
// one video enlarged in the single-video view.
#include <algorithm>

#include "platform/appkit/NSColor.h"
#include "platform/appkit/NSFont.h"
#include "platform/appkit/NSImage.h"
#include "platform/appkit/TextSystem.h"
#include "ui/app/GlobalMethods.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/bridges/adaptors/VideoChannelMgrAdaptor.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/models/WndStateObjects.h"
#include "ui/meeting/video/KQViewVideoAreaCtrl.h"

namespace {

// Where the name button sits in the strip as laid out; the strip moves it from there.
constexpr NSRect kNameButtonFrame{{10, 6}, {200, 20}};
constexpr double kNameFontSize = 12;
constexpr double kNameMaxWidth = 350;
constexpr uint32_t kClockTickMs = 1000;

// The user's record (the local user's through getLocalUser); false when unknown.
bool stripReadUser(uint64_t userId, RoomUserInfoObj& user) {
  // Fills `user` and answers true only when the record read carries the very id asked for, so a
  // caller never shows one participant's name for another. Id 0 stands for no user and is refused
  // before any lookup; without a data container the answer is false too.
  auto* container = ConfDataContainerAdaptor::getInstance();
  auto users = container ? container->userMgr : nullptr;
  if (!users || userId == 0) return false;
  if (userId == users->getLocalUserID()) return users->getLocalUser(&user) && user.dwUserID == userId;
  return users->getUser(userId, &user) && user.dwUserID == userId;
}

// Answers 0 when the user has no channel manager or the manager has no map, so callers can pass
// the count on without a check of their own.
int64_t stripChannelCount(const RoomUserInfoObj& user) {
  auto map = user.vclMgr ? user.vclMgr->getChannelMap() : nullptr;
  return map ? static_cast<int64_t>(map->count()) : 0;
}

std::string stripUserName(const RoomUserInfoObj& user) { return user.strNickName ? user.strNickName->utf8() : ""; }

}  // namespace

KQViewVideoAreaCtrl::~KQViewVideoAreaCtrl() {
  if (meetingClock) meetingClock->invalidate();
  // A menu open on the area ends with it: its items act on this area.
  for (const auto& menu : {menu_More, menu_SplitScreen, displayModeMenu})
    if (menu) menu->cancelTracking();
}

// Does nothing unless all three outlets are alive. It may run again, for example after the room
// name changed: texts and frames are set anew and the running clock is replaced.
void KQViewVideoAreaCtrl::setupTopBarViews() {
  auto name = meetingNameBtn.lock();
  auto detail = meetingDetailBtn.lock();
  auto clock = meetingTimeLabel.lock();
  if (!name || !detail || !clock) return;
  // Without a container the room stays empty, and the button gets an empty title instead of
  // keeping an old one.
  RoomInfoObj room;
  if (auto* container = ConfDataContainerAdaptor::getInstance()) container->getCurrentRoomInfo(&room);
  const std::string title = room.strRoomName ? room.strRoomName->utf8() : std::string();
  const auto font = NSFont::systemFontOfSize(kNameFontSize);
  name->setTitle(title);
  name->setFont(font);
  name->setBordered(false);
  name->cell()->setHighlightsBy(NSNoCellMask);
  // The strip is dark: its texts are light.
  name->cell()->setTitleColor(NSColor::whiteColor());
  // The title is drawn cut with an ellipsis where it does not fit.
  const double textWidth = TextSystem::current().sizeOfText(*NSString::from(title), *font).width;
  // The button starts 10 to the right of its laid-out place and is as wide as its text, up to the
  // cap, plus 6. A text 120 wide gives x = 20 and width 126; one 500 wide is held at 350 and gives
  // width 356.
  name->setFrame(NSMakeRect(kNameButtonFrame.origin.x + 10, kNameButtonFrame.origin.y,
                            std::min(kNameMaxWidth, textWidth) + 6, kNameButtonFrame.size.height));

  detail->addStateImage(NSImage::imageNamed("statusbar_info"));
  detail->setTarget(std::static_pointer_cast<NSResponder>(shared_from_this()));
  detail->setAction("onMeetingDetail");
  detail->setEnabled(true);
  // The details button follows the name, so this has to come after the name's frame is set. With
  // the name at x = 20 and 126 wide, it lands at 20 + 126 - 5 = 141.
  NSRect frame = detail->frame();
  frame.origin.x = name->frame().maxX() - 5;
  detail->setFrame(frame);

  clock->setTextColor(NSColor::whiteColor());
  if (lab_Title) lab_Title->setTextColor(NSColor::whiteColor());
  // The previous timer is stopped first; otherwise a second call would leave two clocks writing to
  // the label.
  if (meetingClock) meetingClock->invalidate();
  std::weak_ptr<KQViewVideoAreaCtrl> weak = std::static_pointer_cast<KQViewVideoAreaCtrl>(shared_from_this());
  // The area owns the timer, so a strong capture here would make a cycle and the destructor that
  // stops the clock would never run.
  meetingClock = NSTimer::scheduledTimer(kClockTickMs, true, [weak](NSTimer&) {
    auto self = weak.lock();
    if (!self) return;
    auto label = self->meetingTimeLabel.lock();
    auto window = self->host.lock();
    if (!label) return;
    // With the window gone the formatter gets -1, the same value the host answers without a data
    // area.
    const int64_t seconds = window ? window->enterMeetingTime() : -1;
    label->setStringValue(GlobalMethods::getMMSSFromSS(seconds)->utf8());
  });
}

// Works in two passes: the first hides or shows all the strip's parts alike, the second, on
// leaving full view only, picks those that belong to the layout mode. The view is loaded first so
// that the outlets exist.
void KQViewVideoAreaCtrl::setIsfullScreen(bool fullScreen) {
  view();
  auto name = meetingNameBtn.lock();
  auto detail = meetingDetailBtn.lock();
  auto clock = meetingTimeLabel.lock();
  auto image = view_Imageview.lock();
  for (NSView* part : {static_cast<NSView*>(name.get()), static_cast<NSView*>(detail.get()),
                       static_cast<NSView*>(clock.get()), static_cast<NSView*>(imgBtn_FullScreen.get()),
                       static_cast<NSView*>(image.get()), static_cast<NSView*>(lab_Title.get())})
    if (part) part->setHidden(fullScreen);
  if (fullScreen) return;
  auto window = host.lock();
  auto state = window ? window->mainframeWndState() : nullptr;
  // In layout mode 3 the name, details button and clock show and the plain title hides; in another
  // mode, or with no state yet, it is the other way round.
  const bool split = state && state->layoutMode == 3;
  if (lab_Title) lab_Title->setHidden(split);
  for (NSView* part : {static_cast<NSView*>(name.get()), static_cast<NSView*>(detail.get()),
                       static_cast<NSView*>(clock.get())})
    if (part) part->setHidden(!split);
}

void KQViewVideoAreaCtrl::onMeetingDetail() {
  RoomInfoObj room;
  auto* container = ConfDataContainerAdaptor::getInstance();
  if (!container || !container->getCurrentRoomInfo(&room)) return;
  if (auto window = host.lock()) window->showRoomInfo(room);
}

void KQViewVideoAreaCtrl::onLocalSystemSetBtn(const Id&) {
  if (auto window = host.lock()) window->showPreferences();
}

// Builds a changed state and hands it to the window; none of the area's views is touched here.
void KQViewVideoAreaCtrl::onVideoAreaFullScreen(const Id&) {
  auto window = host.lock();
  auto current = window ? window->mainframeWndState() : nullptr;
  if (!current) return;
  auto state = std::make_shared<RoomWndStateObj>();
  state->copy(*current);
  // A split type already chosen is kept; only 0 is replaced.
  if (state->splitArea->userData == 0) state->splitArea->userData = 4;
  state->fullArea->style = 0;
  state->fullArea->idSet->removeAllObjects();
  state->fullArea->idSet->addObject(NSNumber::numberWithInteger(2));
  state->fullDataBlock->dataType = 0;
  state->fullDataBlock->dataID = 0;
  state->fullDataBlock->userData = 0;
  window->meetingRoomWndStateChanged(state);
}

void KQViewVideoAreaCtrl::onDoubleClicked(const std::shared_ptr<KQViewVideoItem>& item) {
  changeVideoItem = item;
  modifyStateWhenEnterOrExitFullScreen();
}

// Toggles between the split layout and one enlarged video by way of the window state. While the
// window is in system full screen, the call only leaves that and changes nothing else.
void KQViewVideoAreaCtrl::modifyStateWhenEnterOrExitFullScreen() {
  auto window = host.lock();
  if (!window) return;
  if (window->isMainframeFullScreen()) {
    window->exitFullScreen();
    return;
  }
  auto current = window->mainframeWndState();
  if (!current) return;
  auto tile = changeVideoItem.lock();
  const bool single = !isSingleVideoFullScreen;
  // Nothing to enlarge: a state naming no video would not show one.
  if (single && (!tile || tile->userID == 0)) return;
  // Flipped only after the checks above, so a refused call leaves the mode as it was, and before
  // the hand-over below, so code the window runs already sees the new mode.
  isSingleVideoFullScreen = single;
  auto state = std::make_shared<RoomWndStateObj>();
  state->copy(*current);
  // For user 7 with media 2 and poll id 0 the block becomes dataID 7, userData 2, pollStateID 0
  // and dataType 6. On leaving, all four go to 0, and the tile is not read, so it may be gone by
  // then.
  auto& block = *state->fullDataBlock;
  block.dataID = single ? static_cast<uint64_t>(tile->userID) : 0;
  block.userData = single ? static_cast<uint32_t>(tile->mediaID) : 0;
  block.pollStateID = single ? static_cast<uint64_t>(tile->pollStateID) : 0;
  block.dataType = single ? 6 : 0;
  window->meetingRoomWndStateChanged(state);
}

// All three ids must match, because one camera can sit in an ordinary tile and in a polled one,
// and only the poll id tells them apart. User 0 is refused, or the first empty tile could match.
std::shared_ptr<KQViewVideoItem> KQViewVideoAreaCtrl::tileShowing(uint64_t userId, uint64_t mediaId,
                                                                 uint64_t pollStateId) const {
  if (userId == 0) return nullptr;
  for (const auto& tile : viewContainer_VideoItems)
    if (static_cast<uint64_t>(tile->userID) == userId && static_cast<uint64_t>(tile->mediaID) == mediaId &&
        static_cast<uint64_t>(tile->pollStateID) == pollStateId)
      return tile;
  return nullptr;
}

void KQViewVideoAreaCtrl::enterSinglVideoOnly(uint64_t userId, uint64_t mediaId, uint64_t pollStateId) {
  view();
  bDragging = false;
  auto& single = view_SinglVideoWidget;
  RoomUserInfoObj user;
  if (single->userID != 0) {
    if (static_cast<uint64_t>(single->userID) == userId) return;
    auto origin = tileShowing(static_cast<uint64_t>(single->userID), static_cast<uint64_t>(single->mediaID),
                              static_cast<uint64_t>(single->pollStateID));
    // Both tiles are looked up before anything moves: if either is missing, the enlarged video
    // stays as it is.
    auto requested = tileShowing(userId, mediaId, pollStateId);
    if (!origin || !requested) return;
    // The origin takes its picture back before the next one is borrowed: the single
    // view holds one tile's render view at a time.
    origin->setVideoViewWithOther(single);
    origin->setVideoInfoCallBackFromOther(origin);
    origin->updateViewArea();
    if (!stripReadUser(userId, user)) return;
    single->setVideoViewWithOther(requested);
    single->setVideoInfoCallBackFromOther(requested);
    single->setUserName(stripUserName(user), stripChannelCount(user));
    single->startVideoWithOutRecvMedia();
    single->setFrame(single->frame());
    return;
  }
  auto tile = tileShowing(userId, mediaId, pollStateId);
  // Stored before the check, so a failed lookup also clears the tile remembered from an earlier
  // double click.
  changeVideoItem = tile;
  if (!tile) return;
  auto* container = ConfDataContainerAdaptor::getInstance();
  const bool local = container && container->userMgr && container->userMgr->getLocalUserID() == userId;
  // Only these two pairs act: a remote tile in state 3 is paused and the local user's tile in
  // state 4 is started. Without a container the user counts as remote.
  if (!local && tile->state == 3) tile->pauseVideo();
  else if (local && tile->state == 4) tile->startVideo();
  view_MultiVideoWidget->setHidden(true);
  single->setHidden(false);
  single->setVideoViewWithOther(tile);
  single->startVideoWithOutRecvMedia();
  if (!stripReadUser(userId, user)) return;
  single->setUserName(stripUserName(user), stripChannelCount(user));
  single->setVideoInfoCallBackFromOther(tile);
  single->setHiddenVideoInfo(tile->isHideVideoInfo);
  single->updateViewArea();
  single->setFrame(single->frame());
}

// Undoes the enlargement. With no user in the single-video view it only sets which of the two
// views is visible, so a repeated call does no harm.
void KQViewVideoAreaCtrl::enterVideoAreaOnly() {
  view();
  auto& single = view_SinglVideoWidget;
  view_MultiVideoWidget->setHidden(false);
  single->setHidden(true);
  if (single->userID == 0) return;
  if (auto origin = tileShowing(static_cast<uint64_t>(single->userID), static_cast<uint64_t>(single->mediaID),
                                static_cast<uint64_t>(single->pollStateID))) {
    // Carries the setting back, so a change made while the video was enlarged is kept in the tile.
    origin->setHiddenVideoInfo(single->isHideVideoInfo);
    origin->setVideoViewWithOther(single);
    origin->setVideoInfoCallBackFromOther(origin);
    origin->updateViewArea();
    origin->setFrame(origin->frame());
  }
  // Must follow the hand-back above, which still needs the single view's ids and render view.
  // Reception is left running for the tile that now shows the video.
  single->removeVideoWithOutStopRecvMedia();
  disableExcessiveness(data_SplitScreenModel->getSplitScreenCount());
}

// Unlike tileShowing this ignores the poll id: if tiles 1 and 4 both show the camera, tile 1 is
// the answer even when the picture was borrowed from tile 4.
std::shared_ptr<KQViewVideoItem> KQViewVideoAreaCtrl::theOriginVideoItem() const {
  if (!view_SinglVideoWidget || view_SinglVideoWidget->userID == 0) return nullptr;
  for (const auto& tile : viewContainer_VideoItems)
    if (tile->userID == view_SinglVideoWidget->userID && tile->mediaID == view_SinglVideoWidget->mediaID) return tile;
  return nullptr;
}
