/*
 * Runs the video area of a meeting: a pool of tiles, a layout model that gives the tiles their
 * frames, and one extra view that shows a single tile's video over the whole area. Window states
 * choose the layout and whether the area shows; camera, polling and drag events then fill, empty
 * or move tiles. A tile's index is meant to equal its place in the pool, so code that changes
 * indices calls updateVideoItemOrder before using places again. After a change of arrangement the
 * position list is rebuilt from the pool and put into the window state.
 */
#include "ui/meeting/video/KQViewVideoAreaCtrl.h"

#include <algorithm>

#include "platform/appkit/NSColor.h"
#include "platform/appkit/NSImage.h"
#include "platform/foundation/NSRunLoop.h"
#include "ui/bridges/adaptors/ConfConfigAdaptor.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/bridges/adaptors/VideoChannelMgrAdaptor.h"
#include "ui/bridges/objects/ConfigObjects.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/models/WndStateObjects.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"
#include "ui/meeting/services/MeetingServices.h"
#include "ui/meeting/services/WhiteboardServices.h"
#include "ui/meeting/video/KQSplitScreenCatalogue.h"

namespace {

constexpr double kAreaWidth = 800, kAreaHeight = 600;
constexpr unsigned kFollowSize = NSViewWidthSizable | NSViewHeightSizable;
constexpr unsigned kAllMargins = 63;

// Null when there is no data container; the helpers below test for it and report failure or 0.
std::shared_ptr<UserMgrAdaptor> areaUsers() {
  ConfDataContainerAdaptor* container = ConfDataContainerAdaptor::getInstance();
  return container ? container->userMgr : nullptr;
}

// The core keys users by 32 bits: a larger id would read, and fill a tile with, the
// user of its low bits.
bool readUser(uint64_t userId, RoomUserInfoObj& user) {
  auto users = areaUsers();
  return users && userId != 0 && users->getUser(userId, &user) && user.dwUserID == userId;
}

// The local user's record, read anew.
bool readLocalUser(RoomUserInfoObj& user) {
  auto users = areaUsers();
  return users && users->getLocalUser(&user) && user.dwUserID != 0;
}

// Gives 0 without a user manager. That is no valid id here: showsUser matches no tile for it and
// readAnyUser does not take it for the local user.
uint64_t localUserId() {
  auto users = areaUsers();
  return users ? users->getLocalUserID() : 0;
}

// A user's record: the local user's through getLocalUser, any other through getUser.
bool readAnyUser(uint64_t userId, RoomUserInfoObj& user) {
  // The test for 0 comes first because localUserId also gives 0 when it knows nobody; without it
  // two unknowns would match. Id 0 then goes to readUser, which refuses it.
  if (userId != 0 && userId == localUserId()) return readLocalUser(user);
  return readUser(userId, user);
}

// The core names a camera by the low 8 bits of its media id.
uint8_t channelId(uint64_t mediaId) { return static_cast<uint8_t>(mediaId); }

// Channel m of the user's map; false when the map or the channel is missing.
bool findChannel(const RoomUserInfoObj& user, uint64_t mediaId, VideoChannelObj* channel) {
  // A larger id would name the camera of its low bits again, in a second tile whose
  // requests reach that camera's reception.
  if (mediaId > 0xFF) return false;
  // The channels are compared by their own bID, not by the map's key. The caller's channel is
  // filled only on a match and keeps its old content when false is returned; pass null to test for
  // presence alone.
  auto map = user.vclMgr ? user.vclMgr->getChannelMap() : nullptr;
  if (!map) return false;
  for (const auto& entry : map->entries()) {
    auto found = std::dynamic_pointer_cast<VideoChannelObj>(entry.second);
    if (found && found->bID == channelId(mediaId)) {
      if (channel) user.vclMgr->getChannel(found->bID, channel);
      return true;
    }
  }
  return false;
}

// Gives 0 when the user has no channel map. The count goes to the tile together with the user's
// name.
int64_t channelCount(const RoomUserInfoObj& user) {
  auto map = user.vclMgr ? user.vclMgr->getChannelMap() : nullptr;
  return map ? static_cast<int64_t>(map->count()) : 0;
}

// Needs a record whose vclMgr is set, for instance one in which findChannel has just succeeded.
// The channel goes into the record first and the record into the user manager second, so the order
// must stay.
void writeChannelBack(uint64_t userId, RoomUserInfoObj& user, uint64_t mediaId, const VideoChannelObj& channel) {
  user.vclMgr->motifyChannel(channelId(mediaId), &channel);
  if (auto users = areaUsers()) users->modifyUser(userId, &user);
}

// Matches ordinary tiles only: a polling tile has a pollStateID other than 0 and is passed over
// even when it shows the same camera. Adding, removing and restoring a user's own video therefore
// leave polling tiles alone.
bool shows(const KQViewVideoItem& tile, uint64_t userId, uint64_t mediaId) {
  return tile.userID != 0 && static_cast<uint64_t>(tile.userID) == userId &&
         static_cast<uint64_t>(tile.mediaID) == mediaId && tile.pollStateID == 0;
}

// Looser than shows: it ignores the camera and the poll, so it also finds polling tiles and
// further cameras of the user. The test for 0 keeps empty tiles from matching an unknown user.
bool showsUser(const KQViewVideoItem& tile, uint64_t userId) {
  return userId != 0 && static_cast<uint64_t>(tile.userID) == userId;
}

// The left and bottom edges belong to the rectangle, the right and top edges do not, so a point on
// the edge shared by two neighbours falls into one of them.
bool contains(NSRect r, NSPoint p) {
  return p.x >= r.origin.x && p.x < r.origin.x + r.size.width && p.y >= r.origin.y && p.y < r.origin.y + r.size.height;
}

// Stops and starts a view again so that new camera parameters take effect.
void restartVideo(KQViewVideoItem& tile) {
  // Taken before the stop and put back after the start, so the restart leaves the information as
  // hidden or visible as it was.
  const bool hideInfo = tile.isHideVideoInfo;
  tile.stopVideo();
  tile.startVideo();
  tile.setHiddenVideoInfo(hideInfo);
}

}  // namespace

std::shared_ptr<KQViewVideoAreaCtrl> KQViewVideoAreaCtrl::make() { return std::make_shared<KQViewVideoAreaCtrl>(); }

// Builds the views by hand in a start size; the autoresizing masks carry them along when the real
// size comes. The tile area and the title strip are siblings, and viewDidLoad fills the area
// afterwards.
void KQViewVideoAreaCtrl::loadView() {
  auto view = NSView::make(NSMakeRect(0, 0, kAreaWidth, kAreaHeight));
  view->setAutoresizingMask(kFollowSize);
  setView(view);
  view_VideoWidgetArea = NSView::make(NSMakeRect(0, 0, kAreaWidth, kAreaHeight - kTitleHeight));
  view_VideoWidgetArea->setAutoresizingMask(kFollowSize);
  view->addSubview(view_VideoWidgetArea);

  // The strip along the top edge.
  constexpr unsigned kTop = NSViewMinYMargin;
  // y grows upwards, so the strip begins where the tile area ends. Its flexible bottom margin
  // keeps it at the top edge when the view gets taller.
  const double stripY = kAreaHeight - kTitleHeight;
  auto strip = NSView::make(NSMakeRect(0, stripY, kAreaWidth, kTitleHeight));
  strip->setAutoresizingMask(NSViewWidthSizable | kTop);
  setBl_backgroundColor(*strip, NSColor::colorWithRGBA(0x2A / 255.0, 0x31 / 255.0, 0x40 / 255.0, 1));
  view->addSubview(strip);
  lab_Title = NSTextField::make(NSMakeRect(10, 8, 300, 16));
  lab_Title->setEditable(false);
  lab_Title->setBordered(false);
  auto name = NSButton::make(NSMakeRect(10, 6, 200, 20));
  auto detail = KQImageStateButton::make(NSMakeRect(210, 8, 16, 16));
  auto clock = NSTextField::make(NSMakeRect(240, 8, 80, 16));
  clock->setEditable(false);
  clock->setBordered(false);
  auto image = NSImageView::make(NSMakeRect(kAreaWidth - 64, 8, 16, 16));
  image->setAutoresizingMask(NSViewMinXMargin);
  imgBtn_FullScreen = KQImageStateButton::make(NSMakeRect(kAreaWidth - 32, 4, 24, 24));
  imgBtn_FullScreen->setAutoresizingMask(NSViewMinXMargin);
  for (const std::shared_ptr<NSView>& part :
       {std::static_pointer_cast<NSView>(lab_Title), std::static_pointer_cast<NSView>(name),
        std::static_pointer_cast<NSView>(detail), std::static_pointer_cast<NSView>(clock),
        std::static_pointer_cast<NSView>(image), std::static_pointer_cast<NSView>(imgBtn_FullScreen)})
    strip->addSubview(part);
  // The area starts in the standard layout, which shows the title in the name's place;
  // the split layout shows name, details and clock instead.
  for (NSView* part : {static_cast<NSView*>(name.get()), static_cast<NSView*>(detail.get()),
                       static_cast<NSView*>(clock.get())})
    part->setHidden(true);
  m_stripViews = {strip, name, detail, clock, image};
  meetingNameBtn = name;
  meetingDetailBtn = detail;
  meetingTimeLabel = clock;
  view_Imageview = image;
}

// Sets up the state and then the tiles, in an order that matters: initVideoItems makes
// maxVideoSplitCount tiles and puts them into view_MultiVideoWidget, so the count and that view
// must exist first. Tiles take the area as their delegate, hence the controller must already be
// owned by a shared_ptr.
void KQViewVideoAreaCtrl::viewDidLoad() {
  KQViewController::viewDidLoad();
  RoomConfigObj room;
  if (auto* container = ConfDataContainerAdaptor::getInstance()) container->getRoomConfig(&room);
  // The count comes from the server; no layout has more than 64 tiles.
  const int64_t count = static_cast<int64_t>(std::min<uint64_t>(room.dwVideoBrdCount, kMaxTiles));
  maxVideoSplitCount = maxValidVideoCount = count;

  viewContainer_VideoItems.clear();
  data_SplitScreenModel = std::make_shared<KQSplitScreenModel>();
  bDragging = false;
  int_BeginDragIndex = int_EndDragIndex = -1;
  bHideUserName = false;
  titleHeight = kTitleHeight;

  const NSRect region = view_VideoWidgetArea->bounds();
  view_MultiVideoWidget = NSView::make(region);
  view_VideoWidgetArea->addSubview(view_MultiVideoWidget);
  setBl_backgroundColor(*view_VideoWidgetArea, NSColor::blackColor());
  setBl_backgroundColor(*view_MultiVideoWidget, NSColor::blackColor());

  // The index -1 marks a view without a place in the pool: a drag that starts on it yields -1,
  // which swapVideoItemOnDrag refuses. It is added after the multi-tile view and so lies over it.
  view_SinglVideoWidget = makeTile(region, -1);
  view_VideoWidgetArea->addSubview(view_SinglVideoWidget);
  view_SinglVideoWidget->isShowFunctionArea = true;
  view_SinglVideoWidget->isSingleVideoItem = true;
  view_SinglVideoWidget->setHidden(true);
  view_SinglVideoWidget->setAutoresizingMask(kAllMargins);
  isSingleVideoFullScreen = false;
  changeVideoItem.reset();
  videoPosList = NSMutableArray::make();

  imgBtn_FullScreen->setEnabled(true);
  imgBtn_FullScreen->setStateButtonType(1);
  imgBtn_FullScreen->addStateImage(NSImage::imageNamed("img-video-fullscreen"));
  imgBtn_FullScreen->setTarget(std::static_pointer_cast<NSResponder>(shared_from_this()));
  imgBtn_FullScreen->setAction("onVideoAreaFullScreen:");

  initMenu();
  initSplitData();
  initVideoItems();
  setupTopBarViews();
}

// renderManagers and mediaProcessor are handed over here and not again later in this code, so they
// must be set before the view loads. shared_from_this needs an owner such as the one make gives.
std::shared_ptr<KQViewVideoItem> KQViewVideoAreaCtrl::makeTile(NSRect frame, int64_t index) {
  auto tile = KQViewVideoItem::initWithFrame(frame);
  tile->index = index;
  tile->renderManagers = renderManagers;
  tile->mediaProcessor = mediaProcessor;
  tile->viewDelegate = std::dynamic_pointer_cast<KQViewVideoItemDelegate>(shared_from_this());
  // An empty tile stands out from the black region, so the borders between tiles show.
  setBl_backgroundColor(*tile, NSColor::colorWithRGBA(0x1E / 255.0, 0x22 / 255.0, 0x30 / 255.0, 1));
  return tile;
}

// Layouts are looked up in this member, not in the catalogue, so it must be filled before the
// first window state arrives. Clearing it first lets the method run again.
void KQViewVideoAreaCtrl::initSplitData() {
  splitDataDictionary.clear();
  for (const auto& [type, layout] : splitScreenCatalogue()) splitDataDictionary[type] = layout;
}

// At the start a tile's index equals its place. The 10 by 10 frame is a placeholder until
// viewDidResize computes the real one. resetVideoItems adds tiles later if a layout has more than
// these.
void KQViewVideoAreaCtrl::initVideoItems() {
  for (int64_t i = 0; i < maxVideoSplitCount; ++i) {
    auto tile = makeTile(NSMakeRect(0, 0, 10, 10), i);
    viewContainer_VideoItems.push_back(tile);
    view_MultiVideoWidget->addSubview(tile);
  }
}

// ---- Window states and layouts ----

void KQViewVideoAreaCtrl::setWndState(const std::shared_ptr<RoomWndStateObj>& state) {
  if (!state) return;
  view();
  // The area shows in four cases: mode 3; mode 1 unless the full area's set holds 1; picture in
  // picture (mode 2 with split 3) without a full area; or one video enlarged. A video block has
  // data type 6, with the user in dataID and the camera in userData.
  const int32_t mode = state->layoutMode;
  const int32_t split = state->splitArea->userData;
  const bool dataNotFull = mode == 1 && !state->fullArea->idSet->containsObject(NSNumber::numberWithInteger(1).get());
  const bool pictureInPicture = mode == 2 && split == 3 && !state->IsHaveFullArea();
  const bool single = state->fullDataBlock->dataType == 6 && state->fullDataBlock->dataID != 0;
  const bool shown = mode == 3 || dataNotFull || pictureInPicture || single;
  view()->setHidden(!shown);
  view_VideoWidgetArea->setHidden(!shown);
  if (shown && single) {
    isSingleVideoFullScreen = true;
    if (auto* markTool = MeetingServices::markToolWhiteBoard()) markTool->hiddenWindow();
    enterSinglVideoOnly(state->fullDataBlock->dataID, state->fullDataBlock->userData,
                        state->fullDataBlock->pollStateID);
  } else if (shown) {
    isSingleVideoFullScreen = false;
    // In picture in picture the area may sit in another view and is left there. For other layouts
    // it is brought back under this controller's view and sized to leave the title strip free.
    if (!(mode == 2 && split == 3) && view_VideoWidgetArea->superview() != view()) {
      view()->addSubview(view_VideoWidgetArea);
      const NSRect bounds = view()->bounds();
      view_VideoWidgetArea->setFrame(NSMakeRect(0, 0, bounds.size.width, bounds.size.height - kTitleHeight));
    }
    enterVideoAreaOnly();
  }
  // Runs even when the area is hidden, so the layout and the tiles are already right when it is
  // shown again.
  setSplitAndWndState(split, state);
}

void KQViewVideoAreaCtrl::setSplitAndWndState(int32_t splitType, const std::shared_ptr<RoomWndStateObj>& state) {
  view();
  // A new layout can move the tiles, so the index remembered by a drag under way may no longer
  // fit. Clearing the flag makes onVideoItemEndDrag drop that drag.
  bDragging = false;
  auto layout = splitDataDictionary.find(splitType);
  // An unknown split type ends here: the former layout stays and the tiles are not laid out again.
  if (layout == splitDataDictionary.end()) return;
  data_SplitScreenModel->setSplitScreenData(splitType, layout->second);
  auto window = host.lock();
  // When the window reports a changed state and the local user is the presenter (bDataState 2),
  // the local tile is swapped to position 0. Without a host window or a state this step is skipped
  // and only the layout changes.
  if (window && state && window->wndStateModelChanged(state)) {
    RoomUserInfoObj local;
    if (readLocalUser(local) && local.bDataState == 2) {
      // A copy is walked because updateVideoItemOrder sorts the member while this loop runs.
      const auto tiles = viewContainer_VideoItems;
      for (const auto& tile : tiles) {
        if (!showsUser(*tile, local.dwUserID)) continue;
        swapVideoItemOnDrag(tile->index, 0);
        updateVideoItemOrder();
      }
    }
  }
  resetVideoItems();
}

// Changes the model alone. Frames and visibility follow when resetVideoItems or viewDidResize next
// runs, so a caller that wants the layout on screen must see to that. Choosing the type already in
// force does nothing.
void KQViewVideoAreaCtrl::setSplit(int32_t splitType) {
  view();
  if (splitType == data_SplitScreenModel->splitType) return;
  auto layout = splitDataDictionary.find(splitType);
  if (layout != splitDataDictionary.end()) data_SplitScreenModel->setSplitScreenData(splitType, layout->second);
}

// Brings the pool in line with the layout in force: tiles are added if the layout has more than
// the pool, then shown, framed and, past the layout's end, hidden. A shown tile of another user in
// state 3 gets pauseVideo, the local user's in state 4 gets startVideo; other states are left
// alone.
void KQViewVideoAreaCtrl::resetVideoItems() {
  const uint64_t n = data_SplitScreenModel->getSplitScreenCount();
  const uint64_t local = localUserId();
  for (uint64_t i = 0; i < n; ++i) {
    std::shared_ptr<KQViewVideoItem> tile;
    if (i < viewContainer_VideoItems.size()) {
      tile = viewContainer_VideoItems[i];
      const bool isLocal = showsUser(*tile, local);
      if (!isLocal && tile->state == 3) tile->pauseVideo();
      else if (isLocal && tile->state == 4) tile->startVideo();
    } else {
      tile = makeTile(NSMakeRect(0, 0, 10, 10), static_cast<int64_t>(i));
      viewContainer_VideoItems.push_back(tile);
      view_MultiVideoWidget->addSubview(tile);
    }
    // Shows each tile of the layout for now; resetVideoPInP and disableExcessiveness below hide
    // again those that must not be seen, so they have to come after this loop.
    tile->setHidden(false);
  }
  // Must come before the widths below, which are read from the new frames.
  viewDidResize();
  if (data_SplitScreenModel->splitType == 3) {
    for (const auto& tile : viewContainer_VideoItems) tile->removeFromSuperview();
    // Re-added in pool order: the small tile lies over the large one.
    for (const auto& tile : viewContainer_VideoItems) view_MultiVideoWidget->addSubview(tile);
    resetVideoPInP();
    disableExcessiveness(n);
    return;
  }
  if (n > 0 && !viewContainer_VideoItems.empty()) {
    auto& first = viewContainer_VideoItems.front();
    first->resizeFunctionWidth(static_cast<int64_t>(first->frame().size.width));
  }
  disableExcessiveness(n);
}

void KQViewVideoAreaCtrl::disableExcessiveness(uint64_t count) {
  // The room's limit counts as well as the layout's: with a layout of 9 and maxVideoSplitCount 4,
  // tiles 4 to 8 are hidden although resetVideoItems has just shown them. A negative maximum is
  // raised to 0 first, since as unsigned it would be huge.
  const uint64_t visible = std::min<uint64_t>(count, static_cast<uint64_t>(std::max<int64_t>(maxVideoSplitCount, 0)));
  for (uint64_t i = visible; i < viewContainer_VideoItems.size(); ++i) {
    auto& tile = viewContainer_VideoItems[i];
    tile->setHidden(true);
    if (tile->state == 2 || tile->state == 1) tile->pauseVideo();
  }
}

// Fits both tiles to whether the small one has a user. It reads their frames, so viewDidResize
// must have run, and it has to be called again whenever the small tile is filled or emptied.
void KQViewVideoAreaCtrl::resetVideoPInP() {
  if (data_SplitScreenModel->splitType != 3 || viewContainer_VideoItems.size() < 2) return;
  auto& large = viewContainer_VideoItems[0];
  auto& small = viewContainer_VideoItems[1];
  if (small->userID != 0) {
    small->setHidden(false);
    // The large tile's functions keep to the part the small tile leaves free: with widths of 798
    // and 266 they get 532.
    large->resizeFunctionWidth(static_cast<int64_t>(large->frame().size.width - small->frame().size.width));
    small->resizeFunctionWidth(static_cast<int64_t>(small->frame().size.width));
  } else {
    small->setHidden(true);
    large->resizeFunctionWidth(static_cast<int64_t>(large->frame().size.width));
  }
}

void KQViewVideoAreaCtrl::viewDidResize() {
  // Resizes can arrive before the view is built; without the area there is nothing to lay out.
  if (!view_VideoWidgetArea) return;
  const NSRect region = view_VideoWidgetArea->frame();
  // While a single video fills the area the multi-tile view keeps its former box, and the tiles
  // are framed inside that.
  if (!isSingleVideoFullScreen) {
    if (data_SplitScreenModel->splitType == 2) {
      // Two side-by-side tiles keep an exact 2:1 box.
      const double x = region.origin.x, y = region.origin.y, w = region.size.width, h = region.size.height;
      // d is the height left over by a box half as tall as the region is wide. For 800 by 560,
      // half is 400 and d is 160, so the box is moved up by 80. A d of -1 still counts as fitting,
      // with an offset of 0.
      const int64_t half = static_cast<int64_t>(w / 2);
      const int64_t d = static_cast<int64_t>(h - static_cast<double>(half));
      if (d >= -1) {
        view_MultiVideoWidget->setFrame(NSMakeRect(x, y + static_cast<double>(d / 2), w, static_cast<double>(half)));
      } else {
        // Too wide a region: the height decides instead. For 1000 by 400 the box is 800 wide with
        // 100 free on either side.
        const int64_t w2 = static_cast<int64_t>(2 * h);
        const int64_t inset = static_cast<int64_t>(w - static_cast<double>(w2)) / 2;
        view_MultiVideoWidget->setFrame(NSMakeRect(x + static_cast<double>(inset), y, static_cast<double>(w2), h));
      }
    } else {
      view_MultiVideoWidget->setFrame(view_VideoWidgetArea->bounds());
    }
  }
  // The model computes frames inside this rectangle, so it must be set before getVideoItemRect is
  // called. The bounds are used because the tiles are children of this view.
  data_SplitScreenModel->splitScreenRect = view_MultiVideoWidget->bounds();
  const uint64_t n = std::min<uint64_t>(data_SplitScreenModel->getSplitScreenCount(), viewContainer_VideoItems.size());
  for (uint64_t i = 0; i < n; ++i) viewContainer_VideoItems[i]->setFrame(data_SplitScreenModel->getVideoItemRect(i));
  view_SinglVideoWidget->setFrame(region);
}

// Makes the pool follow the indices again after they were changed. The sort is stable, so tiles
// with equal indices keep their order. Removing and re-adding the views gives them the pool's
// stacking order, and resetVideoItems then moves each shown tile to its new frame.
void KQViewVideoAreaCtrl::updateVideoItemOrder() {
  std::stable_sort(viewContainer_VideoItems.begin(), viewContainer_VideoItems.end(),
                   [](const auto& a, const auto& b) { return a->index < b->index; });
  for (const auto& tile : viewContainer_VideoItems) tile->removeFromSuperview();
  for (const auto& tile : viewContainer_VideoItems) view_MultiVideoWidget->addSubview(tile);
  resetVideoItems();
}

// Expects places in the pool and refuses equal or out-of-range ones, such as the -1 of a drop
// outside the tiles. False means nothing changed. The caller must run updateVideoItemOrder after a
// swap.
bool KQViewVideoAreaCtrl::swapVideoItemOnDrag(int64_t from, int64_t to) {
  const auto size = static_cast<int64_t>(viewContainer_VideoItems.size());
  if (from == to || from < 0 || to < 0 || from >= size || to >= size) return false;
  viewContainer_VideoItems[from]->swapWithOther(viewContainer_VideoItems[to]);
  return true;
}

// ---- Drag and drop ----

void KQViewVideoAreaCtrl::onVideoItemBeginDrag(const std::shared_ptr<KQViewVideoItem>& item, NSPoint) {
  int_BeginDragIndex = -1;
  // A tile in state 0 has nothing to carry, and an enlarged video has no place to leave. Both give
  // -1, so the drag does not begin here.
  if (!isSingleVideoFullScreen && item && item->state != 0) int_BeginDragIndex = item->index;
  // The stand-in has no cursors yet: the open hand is not shown.
  if (int_BeginDragIndex != -1) bDragging = true;
}

void KQViewVideoAreaCtrl::onVideoItemDragIng(NSPoint) {}

void KQViewVideoAreaCtrl::onVideoItemEndDrag(const std::shared_ptr<KQViewVideoItem>&, NSPoint pt) {
  // The flag may have been cleared since the drag began, by a new layout, an added video or a
  // received position list. The remembered index could then mean another tile, so the drag ends
  // without a swap.
  if (!bDragging) {
    int_BeginDragIndex = int_EndDragIndex = -1;
    return;
  }
  int_EndDragIndex = -1;
  // The point arrives in window coordinates, which is what the null view means; tile frames are in
  // those of the multi-tile view.
  const NSPoint at = view_MultiVideoWidget->convertPointFromView(pt, nullptr);
  const auto n = static_cast<int64_t>(
      std::min<uint64_t>(data_SplitScreenModel->getSplitScreenCount(), viewContainer_VideoItems.size()));
  // From the last position down: the small picture-in-picture tile before the large one.
  for (int64_t i = n - 1; i >= 0; --i) {
    const auto& tile = viewContainer_VideoItems[i];
    if (!tile->isHidden() && contains(tile->frame(), at)) {
      int_EndDragIndex = tile->index;
      break;
    }
  }
  // The dragged tile emptied meanwhile (its user left): there is nothing to carry, and
  // a swap would move the other tile's video and spread that arrangement.
  const bool carried = int_BeginDragIndex >= 0 &&
                       int_BeginDragIndex < static_cast<int64_t>(viewContainer_VideoItems.size()) &&
                       viewContainer_VideoItems[size_t(int_BeginDragIndex)]->state != 0;
  if (carried) swapVideoItemsAndShare(int_BeginDragIndex, int_EndDragIndex);
  bDragging = false;
}

// Does a swap made by the local user and passes it on. The tiles must be sorted before the list is
// built, because the list takes positions from the pool's order. A refused swap returns early, so
// an unchanged arrangement is not announced.
bool KQViewVideoAreaCtrl::swapVideoItemsAndShare(int64_t from, int64_t to) {
  if (!swapVideoItemOnDrag(from, to)) return false;
  updateVideoItemOrder();
  resetVideoPInP();
  auto list = resetVideoListByList(nullptr);
  auto window = host.lock();
  if (auto state = window ? window->mainframeWndState() : nullptr) {
    if (list) state->splitArea->dataBlockList = list;
    window->onWndStateChanged(state);
  }
  return true;
}

// Ends the area's work: clock and menus first, then the videos, then the remembered state. Members
// are tested for null, so it can run before the view has loaded. The tiles are emptied but stay in
// the pool.
void KQViewVideoAreaCtrl::destroy() {
  if (meetingClock) meetingClock->invalidate();
  // A menu left open would act on this area's tiles after its end.
  for (const auto& menu : {menu_More, menu_SplitScreen, displayModeMenu})
    if (menu) menu->cancelTracking();
  for (const auto& tile : viewContainer_VideoItems)
    if (tile->userID != 0) tile->removeVideo();
  if (view_SinglVideoWidget && view_SinglVideoWidget->userID != 0) view_SinglVideoWidget->removeVideo();
  isSingleVideoFullScreen = false;
  bDragging = false;
  int_BeginDragIndex = int_EndDragIndex = -1;
  changeVideoItem.reset();
  videoPosList = NSMutableArray::make();
  // Timers already posted cannot be called back, but restoreDue finds no entry for their camera
  // and does nothing.
  m_restores.clear();
  menu_UserID = 0;
}

// ---- Participants' videos ----

int64_t KQViewVideoAreaCtrl::searchFirstFreeVideoItemFromIndex(int64_t from) const {
  // The start depends on from: 0 or less searches from place 0 on, while 3 begins at place 4 and
  // so leaves out place 3 itself. A tile is free when it has no user; -1 means none was found.
  const auto size = static_cast<int64_t>(viewContainer_VideoItems.size());
  for (int64_t i = from <= 0 ? 0 : from + 1; i < size; ++i)
    if (viewContainer_VideoItems[i]->userID == 0) return i;
  return -1;
}

// Puts a user's camera into a free tile, at a wanted position if index lies in the layout, else
// into the first free tile. Nothing is shown when no tile is free or the free one lies at
// maxValidVideoCount or beyond.
void KQViewVideoAreaCtrl::addUserVideoInfoAtIndex(const RoomUserInfoObj& user, uint64_t mediaId, int64_t index,
                                                  uint64_t pollStateId) {
  bDragging = false;
  const int64_t free = searchFirstFreeVideoItemFromIndex(index);
  if (free == -1 || free >= maxValidVideoCount) return;
  const auto count = static_cast<int64_t>(data_SplitScreenModel->getSplitScreenCount());
  // An index outside the layout, such as the -1 from addUserVideo, gives the last place of the
  // pool. The free tile cannot lie behind that, so no tile is moved and it is filled where it is.
  const int64_t target =
      index >= 0 && index < count ? index : static_cast<int64_t>(viewContainer_VideoItems.size()) - 1;
  std::shared_ptr<KQViewVideoItem> tile;
  if (target < free) {
    // The free tile goes to the target; the ones between move one position up.
    viewContainer_VideoItems[free]->index = target;
    // With target 2 and free tile 5, tile 5 takes index 2 and tiles 2, 3 and 4 take 3, 4 and 5.
    // Every index still occurs once, and the sort that follows brings the free tile to place 2.
    for (int64_t i = target; i < free; ++i) viewContainer_VideoItems[i]->index = i + 1;
    updateVideoItemOrder();
    tile = viewContainer_VideoItems[target];
  } else {
    tile = viewContainer_VideoItems[free];
  }
  tile->pollStateID = static_cast<int64_t>(pollStateId);
  tile->setUserVideo(static_cast<int64_t>(user.dwUserID), static_cast<int64_t>(mediaId));
  tile->setUserName(user.strNickName ? user.strNickName->utf8() : std::string(), channelCount(user));
  tile->setHiddenUserName(bHideUserName);
  tile->startVideo();

  auto list = resetVideoListByList(nullptr);
  auto window = host.lock();
  auto state = window ? window->mainframeWndState() : nullptr;
  // The state gets the new list, but the window is not told of a change here, unlike in
  // swapVideoItemsAndShare.
  if (state && list) state->splitArea->dataBlockList = list;
  // The state may ask for an enlarged video before a tile has one, which leaves the single view
  // empty. The first video added after that fills it.
  if (state && state->fullDataBlock->dataType == 6 && state->fullDataBlock->dataID != 0 &&
      view_SinglVideoWidget->userID == 0 && view_SinglVideoWidget->mediaID == 0)
    enterSinglVideoOnly(static_cast<uint64_t>(tile->userID), static_cast<uint64_t>(tile->mediaID),
                        static_cast<uint64_t>(tile->pollStateID));
}

void KQViewVideoAreaCtrl::addUserVideo(uint64_t userId, uint64_t mediaId) {
  view();
  RoomUserInfoObj user;
  if (!readAnyUser(userId, user) || !findChannel(user, mediaId, nullptr)) return;
  // A camera that already has an ordinary tile is started there rather than given a second one.
  // This search passes over polling tiles, so a camera seen only in a poll still gets its own
  // tile.
  const int64_t at = searchItem(userId, mediaId);
  if (at != NSNotFound) {
    viewContainer_VideoItems[at]->startVideo();
    return;
  }
  addUserVideoInfoAtIndex(user, mediaId, -1, 0);
  resetVideoPInP();
}

void KQViewVideoAreaCtrl::enableUserVideo(uint64_t userId, uint64_t mediaId, bool enable) {
  // A local list of the pool plus the single view, so one loop serves both and the pool itself is
  // not altered. Being last, the single view is handled after the tile whose video it borrows.
  std::vector<std::shared_ptr<KQViewVideoItem>> views = viewContainer_VideoItems;
  if (view_SinglVideoWidget) views.push_back(view_SinglVideoWidget);
  for (const auto& tile : views) {
    if (!shows(*tile, userId, mediaId)) continue;
    if (enable) {
      tile->startVideo();
      tile->setHiddenUserName(bHideUserName);
    } else {
      tile->removeVideo();
    }
  }
}

// Needs an ordinary tile with this camera; without one the single view and the receive flag stay
// as they are. The record is read after the tiles are emptied, so it contains what they wrote, and
// then gets the flag cleared.
void KQViewVideoAreaCtrl::removeUserVideo(uint64_t userId, uint64_t mediaId) {
  const int64_t at = searchItem(userId, mediaId);
  if (at == NSNotFound) return;
  if (view_SinglVideoWidget && shows(*view_SinglVideoWidget, userId, mediaId)) view_SinglVideoWidget->removeVideo();
  viewContainer_VideoItems[at]->removeVideo();
  resetVideoPInP();
  RoomUserInfoObj user;
  VideoChannelObj channel;
  if (!readAnyUser(userId, user) || !findChannel(user, mediaId, &channel)) return;
  channel.bRecvVideo = 0;
  writeChannelBack(userId, user, mediaId, channel);
}

// Applies a camera's new state: 0 takes its video away, 2 shows it, and other values leave the
// tiles alone. False means the user or the camera is unknown; the receive flag is then not
// written.
bool KQViewVideoAreaCtrl::onUserVideoState(uint64_t userId, uint8_t state, uint64_t mediaId) {
  view();
  RoomUserInfoObj user;
  if (!readAnyUser(userId, user)) return false;
  if (!user.vclMgr || !user.vclMgr->getChannelMap()) return false;
  hideMenu(userId);
  VideoChannelObj channel;
  if (!findChannel(user, mediaId, &channel)) return false;
  if (state == 0) {
    channel.bRecvVideo = 0;
    removeUserVideo(userId, mediaId);
    // removeUserVideo empties the first ordinary tile it finds. This call, with the flag just set
    // to 0, empties whatever other ordinary tile or single view still shows the camera.
    enableUserVideo(userId, mediaId, channel.bRecvVideo != 0);
  } else if (state == 2) {
    // Must come before the search for a tile: those that checkCount empties are free when
    // addUserVideo looks for one.
    checkCount(userId, mediaId);
    channel.bRecvVideo = 1;
    if (searchItem(userId, mediaId) == NSNotFound) addUserVideo(userId, mediaId);
    else enableUserVideo(userId, mediaId, true);
  }
  // Read again: the tiles wrote the receive flag meanwhile.
  RoomUserInfoObj current;
  if (!readAnyUser(userId, current)) return true;
  VideoChannelObj stored;
  findChannel(current, mediaId, &stored);
  stored.bRecvVideo = channel.bRecvVideo;
  writeChannelBack(userId, current, mediaId, stored);
  return true;
}

// Makes room before another user's camera is shown, by stopping or emptying tiles until the limit
// for the local user's role is kept. It returns true on every path, so the result says nothing
// about whether tiles were touched.
bool KQViewVideoAreaCtrl::checkCount(uint64_t userId, uint64_t) {
  auto* container = ConfDataContainerAdaptor::getInstance();
  ClientConfigObj config;
  RoomUserInfoObj local;
  // Without a configuration there is no limit to enforce: nothing is stopped.
  if (!container || !container->config || !container->config->ReadClientConfig(&config)) return true;
  if (!readLocalUser(local)) return true;
  const auto limit = static_cast<int64_t>(local.bUserRight == 3 ? config.config->dwVideoRcvCountChair
                                                                : config.config->dwVideoRcvCountAttender);
  // This is the size of the pool, empty tiles included, not the number of videos playing. A pool
  // smaller than the limit needs no work, and neither does the local user's own camera.
  const auto total = static_cast<int64_t>(viewContainer_VideoItems.size());
  if (total < limit || userId == local.dwUserID) return true;

  // What is known of each tile's user, read once before anything is stopped, so later choices do
  // not depend on what the walks change. Entries stand at the same places as their tiles.
  struct TileUser {
    bool known = false, broadcast = false, local = false, chair = false, presenter = false;
    bool handled = false;  // stopped or emptied by an earlier walk
  };
  std::vector<TileUser> tiles(viewContainer_VideoItems.size());
  int64_t own = 0, others = 0;
  for (size_t i = 0; i < tiles.size(); ++i) {
    const auto& tile = *viewContainer_VideoItems[i];
    RoomUserInfoObj user;
    if (tile.userID == 0 || !readAnyUser(static_cast<uint64_t>(tile.userID), user)) continue;
    VideoChannelObj channel;
    TileUser& t = tiles[i];
    t.known = true;
    t.broadcast = findChannel(user, static_cast<uint64_t>(tile.mediaID), &channel) && channel.bState == 2;
    t.local = user.dwUserID == local.dwUserID;
    t.chair = user.bUserRight == 3;
    t.presenter = user.bDataState == 2;
    if (t.broadcast) (t.local ? own : others) += 1;
  }
  if (total - own < limit) return true;
  // Videos of others are cut to one below the limit, to leave room for the new one: with limit 4
  // and 6 broadcasting, stop is 3 and 3 stay. Exactly at the limit, stop is 0.
  int64_t stop = others > limit ? others - limit + 1 : 0;
  // The second value is the number of tiles without a broadcast, so no more are asked for than
  // exist. With 16 tiles, 1 own, 6 others and limit 4 it is min(11, 9) = 9. Unused tiles count too
  // and use up part of it.
  int64_t empty = std::min(total - own - limit, total - own - others);
  for (int walk = 0; walk < 3 && (stop > 0 || empty > 0); ++walk) {
    for (size_t i = 0; i < tiles.size() && (stop > 0 || empty > 0); ++i) {
      TileUser& t = tiles[i];
      // A tile acts once: stopping or emptying it again in a later walk would count
      // without making room, and spare the tiles the later walk is for.
      if (t.local || t.handled) continue;
      // The first walk spares chair and presenter, the second only the presenter, the third
      // neither. Important users thus lose their video last, and later walks run only while
      // something is left to do. The local user's tiles are passed over in all three.
      const bool spared = (walk == 0 && (t.chair || t.presenter)) || (walk == 1 && t.presenter);
      if (spared) continue;
      auto& tile = viewContainer_VideoItems[i];
      if (stop > 0 && t.broadcast) {
        tile->stopVideo();
        --stop;
        t.handled = true;
      } else if (empty > 0 && !t.broadcast) {
        tile->removeVideo();
        --empty;
        t.handled = true;
      }
    }
  }
  return true;
}

void KQViewVideoAreaCtrl::OnUserLeave(uint64_t userId) {
  hideMenu(userId);
  // The single view borrows its video from a tile, so only its picture is taken away here. Ending
  // the reception is left to the tile in the loop below.
  if (view_SinglVideoWidget && showsUser(*view_SinglVideoWidget, userId))
    view_SinglVideoWidget->removeVideoWithOutStopRecvMedia();
  for (const auto& tile : viewContainer_VideoItems) {
    if (!showsUser(*tile, userId)) continue;
    // A tile that receives nothing has nothing to stop.
    if (tile->state >= 1 && tile->state <= 3) tile->removeVideo();
    else tile->removeVideoWithOutStopRecvMedia();
  }
}

void KQViewVideoAreaCtrl::OnUserUpdateInfo(const std::shared_ptr<RoomUserInfoObj>& user) {
  if (!user) return;
  // Tiles are matched by user alone, so all cameras of the user and polling tiles get the new
  // name. A record without a name gives an empty one.
  for (const auto& tile : viewContainer_VideoItems)
    if (showsUser(*tile, user->dwUserID))
      tile->setUserName(user->strNickName ? user->strNickName->utf8() : std::string(), channelCount(*user));
}

// Empties the tiles of other users whose camera has state 0. The local user's tiles are left
// alone, and so is a tile whose user or camera cannot be read, since nothing is then known of its
// state.
void KQViewVideoAreaCtrl::removeRecvVideoWhenHaveMain() {
  const uint64_t local = localUserId();
  for (const auto& tile : viewContainer_VideoItems) {
    if (tile->userID == 0 || showsUser(*tile, local)) continue;
    RoomUserInfoObj user;
    VideoChannelObj channel;
    if (!readUser(static_cast<uint64_t>(tile->userID), user)) continue;
    if (!findChannel(user, static_cast<uint64_t>(tile->mediaID), &channel)) continue;
    if (channel.bState == 0) tile->removeVideo();
  }
}

// Gives the place of the first ordinary tile with this camera, or NSNotFound. Callers must compare
// with NSNotFound before using the result as an index.
int64_t KQViewVideoAreaCtrl::searchItem(uint64_t userId, uint64_t mediaId) const {
  for (size_t i = 0; i < viewContainer_VideoItems.size(); ++i)
    if (shows(*viewContainer_VideoItems[i], userId, mediaId)) return static_cast<int64_t>(i);
  // The single-video view only borrows a tile's video: it has no position of its own.
  return NSNotFound;
}

std::shared_ptr<KQViewVideoItem> KQViewVideoAreaCtrl::getLocalVideoItem() const {
  RoomConfigObj room;
  if (auto* container = ConfDataContainerAdaptor::getInstance()) container->getRoomConfig(&room);
  // A room with several videos per user has no single tile that stands for the local user, so null
  // is returned even if one shows.
  if (room.bEnableMultiVideo) return nullptr;
  const uint64_t local = localUserId();
  for (const auto& tile : viewContainer_VideoItems)
    if (showsUser(*tile, local)) return tile;
  return nullptr;
}

std::vector<std::shared_ptr<KQViewVideoItem>> KQViewVideoAreaCtrl::getLocalVideos() const {
  std::vector<std::shared_ptr<KQViewVideoItem>> views;
  // The single view is listed while it fills the area, without a look at whose video it has. The
  // local tile comes after it, so the list can be empty or hold one or two views.
  if (isSingleVideoFullScreen && view_SinglVideoWidget) views.push_back(view_SinglVideoWidget);
  if (auto tile = getLocalVideoItem()) views.push_back(tile);
  return views;
}

// Changes the camera id of the user's first tile and no more: playback is not restarted, and
// further tiles of the same user keep theirs.
void KQViewVideoAreaCtrl::updateVideoItem(uint64_t userId, uint64_t mediaId) {
  for (const auto& tile : viewContainer_VideoItems) {
    if (!showsUser(*tile, userId)) continue;
    tile->mediaID = static_cast<int64_t>(mediaId);
    return;
  }
}

void KQViewVideoAreaCtrl::resetLocalVideoItem(uint64_t mediaId) {
  const uint64_t local = localUserId();
  auto matches = [&](const KQViewVideoItem& tile) {
    return showsUser(tile, local) && static_cast<uint64_t>(tile.mediaID) == mediaId;
  };
  // A match in the single view ends the method, so the tile behind it is not restarted. Otherwise
  // each matching tile is, polling tiles included, because the poll id is not compared.
  if (view_SinglVideoWidget && matches(*view_SinglVideoWidget)) {
    restartVideo(*view_SinglVideoWidget);
    return;
  }
  for (const auto& tile : viewContainer_VideoItems)
    if (matches(*tile)) restartVideo(*tile);
}

// ---- Later features ----

// ---- Position lists ----

std::shared_ptr<NSMutableArray> KQViewVideoAreaCtrl::resetVideoListByList(const std::shared_ptr<NSArray>&) {
  // The member itself is refilled and returned, not a copy, so whoever holds the list from an
  // earlier call sees the new entries.
  videoPosList->removeAllObjects();
  const uint64_t n = data_SplitScreenModel ? data_SplitScreenModel->getSplitScreenCount() : 0;
  // Only the layout's positions: a tile past them is hidden, and another client would
  // show it. Each entry keeps its own ordinal, so positions never repeat.
  const uint64_t walk = std::min<uint64_t>(n, viewContainer_VideoItems.size());
  for (uint64_t b = 0; b < walk; ++b) {
    const auto& tile = viewContainer_VideoItems[b];
    // An empty tile leaves a gap in the positions: with tiles 0 and 2 filled, the entries carry 0
    // and 2, not 0 and 1.
    if (!tile->isHaveVideoData()) continue;
    auto entry = std::make_shared<DataBlockObj>();
    entry->dataID = static_cast<uint64_t>(tile->userID);
    entry->userData = static_cast<uint32_t>(tile->mediaID);
    entry->dataType = 6;
    entry->pos = static_cast<uint8_t>(b);
    videoPosList->addObject(entry);
  }
  return videoPosList;
}

namespace {

// Elements of another type are passed over, so the callers need no further type test.
std::vector<std::shared_ptr<DataBlockObj>> blocksOf(const NSArray& list) {
  std::vector<std::shared_ptr<DataBlockObj>> blocks;
  for (size_t i = 0; i < list.count(); ++i)
    if (auto block = std::dynamic_pointer_cast<DataBlockObj>(list.objectAtIndex(i))) blocks.push_back(block);
  return blocks;
}

}  // namespace

// Arranges the tiles as a list demands. An empty list is ignored, and entries whose video has no
// tile here are skipped: the method moves videos but adds none.
void KQViewVideoAreaCtrl::setVideoPositionList(const std::shared_ptr<NSArray>& list) {
  if (!list || list->count() == 0) return;
  bDragging = false;
  const auto blocks = blocksOf(*list);
  auto describes = [&](const KQViewVideoItem& tile) {
    for (const auto& e : blocks)
      if (static_cast<int64_t>(e->pos) == tile.index && e->dataID == static_cast<uint64_t>(tile.userID) &&
          e->userData == static_cast<uint64_t>(tile.mediaID))
        return true;
    return false;
  };
  bool matches = true;
  for (const auto& tile : viewContainer_VideoItems)
    if (tile->userID != 0 && !describes(*tile)) matches = false;
  // Every filled tile already stands where the list puts it. Leaving here saves moving all views
  // out and in again and keeps an open menu.
  if (matches) return;

  hideMenu(localUserId());
  {
    // Held for the exchange alone; the block ends before updateVideoItemOrder lays out the views.
    std::lock_guard<std::mutex> held(lock);
    const size_t size = viewContainer_VideoItems.size();
    for (const auto& e : blocks) {
      // Ends the whole walk, not just this entry. The lists built in this class have rising
      // positions, so nothing usable would follow.
      if (e->pos >= size) break;
      size_t i = size;
      for (size_t at = 0; at < size && i == size; ++at) {
        const auto& tile = *viewContainer_VideoItems[at];
        // An entry of type 7 names a tile by its poll id, any other by user and camera among the
        // ordinary tiles. Ids of 0 are excluded, or an empty tile would match.
        const bool named = e->dataType == 7 ? e->dataID != 0 && static_cast<uint64_t>(tile.pollStateID) == e->dataID
                                            : tile.userID != 0 && static_cast<uint64_t>(tile.userID) == e->dataID &&
                                                  static_cast<uint64_t>(tile.mediaID) == e->userData &&
                                                  tile.pollStateID == 0;
        if (named) i = at;
      }
      if (i == size) continue;
      const size_t k = e->pos;
      auto t = viewContainer_VideoItems[i];
      t->index = static_cast<int64_t>(k);
      if (k == i) continue;
      auto h = viewContainer_VideoItems[k];
      // The indices are set again after the exchange and the two pool entries are swapped, so
      // index and place agree for the next entry's search. An entry for position 0 found at place
      // 3 leaves index 0 at place 0 and index 3 at place 3.
      t->swapWithOther(h);
      t->index = static_cast<int64_t>(k);
      h->index = static_cast<int64_t>(i);
      std::swap(viewContainer_VideoItems[i], viewContainer_VideoItems[k]);
    }
  }
  updateVideoItemOrder();
}

// Appends entries that move the filled tiles among the first count places one position up. Empty
// tiles get no entry. It expects the caller to have listed the video for position 0 already.
void KQViewVideoAreaCtrl::offsetPositionListFromIndex(uint64_t count, const std::shared_ptr<NSMutableArray>& list) {
  if (!list) return;
  const uint64_t end = std::min<uint64_t>(count, viewContainer_VideoItems.size());
  for (uint64_t at = 0; at < end; ++at) {
    const auto& tile = viewContainer_VideoItems[at];
    if (tile->userID == 0) continue;
    auto entry = std::make_shared<DataBlockObj>();
    entry->pos = static_cast<uint8_t>(tile->index + 1);
    entry->dataID = static_cast<uint64_t>(tile->userID);
    entry->userData = static_cast<uint32_t>(tile->mediaID);
    list->addObject(entry);
  }
}

bool KQViewVideoAreaCtrl::makeUserVideoToFirst(uint64_t userId, uint64_t mediaId) {
  if (viewContainer_VideoItems.empty()) return false;
  const int64_t i = searchItem(userId, mediaId);
  if (i == NSNotFound) return false;
  // Compares the user, not the camera: if the first tile shows another camera of the same user,
  // nothing is moved.
  if (showsUser(*viewContainer_VideoItems.front(), userId)) return false;
  const int64_t f = searchFirstFreeVideoItemFromIndex(0);
  // Only tiles before the video's old place or before the first gap, whichever comes first, need
  // to move up. With the video at 4 and a gap at 2, k is 2: tiles 0 and 1 go to 1 and 2, and tile
  // 3 stays.
  const int64_t k = f == -1 ? i : std::min(i, f);
  auto list = NSMutableArray::make();
  auto first = std::make_shared<DataBlockObj>();
  first->dataID = userId;
  first->userData = static_cast<uint32_t>(mediaId);
  first->pos = 0;
  list->addObject(first);
  offsetPositionListFromIndex(static_cast<uint64_t>(k), list);
  setVideoPositionList(list);
  return true;
}

// ---- Polling ----

int64_t KQViewVideoAreaCtrl::searchItemPollStateID(uint64_t pollStateId) const {
  // Every ordinary tile carries 0: it names no poll.
  if (pollStateId == 0) return NSNotFound;
  for (size_t i = 0; i < viewContainer_VideoItems.size(); ++i)
    if (static_cast<uint64_t>(viewContainer_VideoItems[i]->pollStateID) == pollStateId) return static_cast<int64_t>(i);
  // The single-video view only borrows a tile's video: it has no position of its own.
  return NSNotFound;
}

// Carries out one polling step: operation 2 empties the poll's tile, 1 shows the step's user in
// it, others are ignored. The result is false on every path. The step's mediaID is overwritten
// with the user's default camera, so the caller's object changes.
bool KQViewVideoAreaCtrl::OnVideoPollingStateNotify(const std::shared_ptr<VideoPollingStateObj>& step) {
  if (!step || step->id == 0) return false;
  view();
  if (step->operate == 2) {
    removeUserVideoWithPollStateID(step->id);
    return false;
  }
  if (step->operate != 1) return false;
  RoomUserInfoObj user;
  if (step->current_user <= 0 || !readAnyUser(static_cast<uint64_t>(step->current_user), user)) return false;
  // Going through 32 bits keeps a negative device id from being extended to 64 bits: -1 becomes
  // 4294967295.
  step->mediaID = static_cast<uint64_t>(static_cast<uint32_t>(user.nDefVideoDevID));
  // A tile that already carries this poll is used again, wherever it has been moved to. The step's
  // position counts only for a poll without a tile.
  int64_t e = searchItemPollStateID(step->id);
  // A position past the pool has no tile to fill.
  if (e == NSNotFound) e = step->position;
  if (e < 0 || e >= static_cast<int64_t>(viewContainer_VideoItems.size())) return false;
  auto tile = viewContainer_VideoItems[static_cast<size_t>(e)];
  const uint64_t userId = user.dwUserID;
  const bool ours = static_cast<uint64_t>(tile->pollStateID) == step->id;
  const bool empty = tile->pollStateID == 0 && tile->userID == 0;
  // The tile is filled directly if it belongs to this poll or is empty. If something else occupies
  // it, addUserVideoInfoAtIndex makes room by moving tiles instead.
  if (ours || empty) {
    if (userId != localUserId()) {
      const int64_t ordinary = searchItem(userId, step->mediaID);
      // While the poll shows the camera, the user's own tile stops receiving it; the restore
      // scheduled below starts that tile again. The local user's tile is left running.
      if (ordinary != NSNotFound) viewContainer_VideoItems[static_cast<size_t>(ordinary)]->stopRecvMedia();
    }
    const int64_t interval = std::clamp<int64_t>(step->interval, 0, kMaxPollIntervalMs);
    const uint64_t mediaId = step->mediaID;
    // Whole seconds only: an interval of 4500 within the cap gives 4000, and one of 999 gives 0.
    // The clamp above turns a negative interval into 0, which would otherwise become a huge
    // unsigned delay.
    scheduleRestore(userId, mediaId, static_cast<uint64_t>(interval / 1000 * 1000));
    // The camera the tile showed may play in its user's own tile again (restored): the
    // stop takes only this tile's picture, not that stream nor its receive flag.
    if (tile->userID != 0 &&
        playsInOrdinaryTile(static_cast<uint64_t>(tile->userID), static_cast<uint64_t>(tile->mediaID))) {
      tile->stopVideoWithOutStopRecvMedia();
      const bool writesFlag = tile->isModifyRecvFlag;
      tile->isModifyRecvFlag = false;
      tile->stopVideo();
      tile->isModifyRecvFlag = writesFlag;
    } else {
      tile->stopVideo();
    }
    // Set after the stop, which still concerns the former video, and before the start. From here
    // on shows no longer matches this tile, so searches for the user's own tile pass it by.
    tile->pollStateID = static_cast<int64_t>(step->id);
    tile->setUserVideo(static_cast<int64_t>(userId), static_cast<int64_t>(mediaId));
    tile->setUserName(user.strNickName ? user.strNickName->utf8() : std::string(), channelCount(user));
    tile->setHiddenUserName(bHideUserName);
    tile->startVideo();
    auto& single = view_SinglVideoWidget;
    if (isSingleVideoFullScreen && single && static_cast<uint64_t>(single->pollStateID) == step->id) {
      // The single view is showing this poll and has to follow to the next user. It takes the
      // picture from the tile and starts without a reception of its own, since the tile already
      // receives the camera.
      single->setVideoViewWithOther(tile);
      single->startVideoWithOutRecvMedia();
      single->setUserName(user.strNickName ? user.strNickName->utf8() : std::string(), channelCount(user));
      single->setVideoInfoCallBackFromOther(tile);
      single->setHiddenVideoInfo(tile->isHideVideoInfo);
      single->updateViewArea();
      single->setFrame(single->frame());
    }
  } else {
    addUserVideoInfoAtIndex(user, step->mediaID, e, step->id);
  }
  // The user's record is not written back: the tiles wrote its receive flags meanwhile.
  return false;
}

// Keeps one pending restore per camera, and a later call replaces the due time. If a timer is set
// for 5000 and the new due time is 8000, that timer stays and restoreDue waits another 3000.
void KQViewVideoAreaCtrl::scheduleRestore(uint64_t userId, uint64_t mediaId, uint64_t delayMs) {
  const auto camera = std::make_pair(userId, mediaId);
  const uint64_t due = NSRunLoop::nowMs() + delayMs;
  PendingRestore& pending = m_restores[camera];
  pending.dueMs = due;
  // The timer under way fires no later: when it does, it waits on for the rest.
  if (pending.firesAtMs != 0 && pending.firesAtMs <= due) return;
  pending.firesAtMs = due;
  // Reached when no timer is set or the present one would fire too late. The new number makes
  // restoreDue ignore the older timer when it fires.
  const uint64_t generation = ++pending.generation;
  // Held weakly: the restore comes after the interval, maybe after the meeting window went.
  std::weak_ptr<KQViewVideoAreaCtrl> weak = std::static_pointer_cast<KQViewVideoAreaCtrl>(shared_from_this());
  NSRunLoop::postAfter(static_cast<uint32_t>(delayMs), [weak, camera, generation] {
    if (auto area = weak.lock()) area->restoreDue(camera, generation);
  });
}

void KQViewVideoAreaCtrl::restoreDue(std::pair<uint64_t, uint64_t> camera, uint64_t generation) {
  auto found = m_restores.find(camera);
  if (found == m_restores.end() || found->second.generation != generation) return;
  const uint64_t now = NSRunLoop::nowMs();
  // The due time was moved back after this timer was posted. The wait goes on under the same
  // generation, and firesAtMs is updated so that scheduleRestore still knows when the timer fires.
  if (now < found->second.dueMs) {
    found->second.firesAtMs = found->second.dueMs;
    std::weak_ptr<KQViewVideoAreaCtrl> weak = std::static_pointer_cast<KQViewVideoAreaCtrl>(shared_from_this());
    NSRunLoop::postAfter(static_cast<uint32_t>(found->second.dueMs - now), [weak, camera, generation] {
      if (auto area = weak.lock()) area->restoreDue(camera, generation);
    });
    return;
  }
  // Removed before the restore, so a later poll of the same camera begins with a fresh entry and
  // posts its own timer.
  m_restores.erase(found);
  restoreUserVideo(camera.first, camera.second);
}

// Does nothing if the user's own tile has gone meanwhile: a restore starts an existing tile again
// but does not create one.
void KQViewVideoAreaCtrl::restoreUserVideo(uint64_t userId, uint64_t mediaId) {
  const int64_t at = searchItem(userId, mediaId);
  if (at != NSNotFound) viewContainer_VideoItems[static_cast<size_t>(at)]->startVideo();
}

// States 1 to 3 count as receiving, the same range that OnUserLeave uses. A tile that exists but
// is in another state does not keep the stream alive.
bool KQViewVideoAreaCtrl::playsInOrdinaryTile(uint64_t userId, uint64_t mediaId) const {
  const int64_t at = searchItem(userId, mediaId);
  if (at == NSNotFound) return false;
  const auto state = viewContainer_VideoItems[static_cast<size_t>(at)]->state;
  return state >= 1 && state <= 3;
}

void KQViewVideoAreaCtrl::removeUserVideoWithPollStateID(uint64_t pollStateId) {
  const int64_t at = searchItemPollStateID(pollStateId);
  if (at == NSNotFound) return;
  auto tile = viewContainer_VideoItems[static_cast<size_t>(at)];
  // Both ids are copied before the tile is emptied, because the receive flag is written for this
  // camera afterwards.
  const auto userId = static_cast<uint64_t>(tile->userID);
  const auto mediaId = static_cast<uint64_t>(tile->mediaID);
  // The same camera playing in an ordinary tile keeps being received: emptying the
  // polling tile must not stop that stream nor clear its receive flag.
  const bool stillShown = userId != 0 && playsInOrdinaryTile(userId, mediaId);
  auto empty = [stillShown](KQViewVideoItem& view) {
    stillShown ? view.removeVideoWithOutStopRecvMedia() : view.removeVideo();
  };
  if (view_SinglVideoWidget && static_cast<uint64_t>(view_SinglVideoWidget->pollStateID) == pollStateId)
    empty(*view_SinglVideoWidget);
  empty(*tile);
  resetVideoPInP();
  RoomUserInfoObj user;
  VideoChannelObj channel;
  if (userId == 0 || !readAnyUser(userId, user) || !findChannel(user, mediaId, &channel)) return;
  // The flag follows what is still on screen: 1 if the user's own tile goes on playing the camera,
  // else 0. The record was read after the tiles were emptied, so what they wrote is not
  // overwritten with older values.
  channel.bRecvVideo = stillShown ? 1 : 0;
  writeChannelBack(userId, user, mediaId, channel);
}
