// Window states, layouts and full screen: the state in force is recorded at once and
// reaches the panels one turn of the main queue later; a local change is broadcast when
// the local user holds the layout right; a received state is adapted to this window,
// applied and recorded, and waits while a full-screen transition runs.
#include <algorithm>
#include <initializer_list>

#include "platform/appkit/NSEvent.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/MeetingRoomStateAdaptor.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/bridges/adaptors/VideoChannelMgrAdaptor.h"
#include "ui/bridges/permissions/PermissionHelpers.h"
#include "ui/bridges/permissions/RolePermissionManager.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/models/WndStateObjects.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/KQObjectAdditions.h"
#include "ui/foundation/support/UiServices.h"
#include "ui/foundation/widgets/KQMenuController.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"
#include "ui/meeting/services/MeetingServices.h"
#include "ui/meeting/services/WhiteboardServices.h"

namespace {

// Local layout choices and received states meet in one pending slot, from which a posted task
// hands the newest state to the panels and may toggle full screen. MainframeWndState is the
// separate record of what is in force: menus edit a copy of it, and answers to peers are built
// from it. The window's delegate events set and clear isWorkingToFullScreen; while it is set,
// received states are queued, and the newest is replayed when the transition ends. Leaving full
// screen produces a new state with nothing full, so that the record and the window agree.
constexpr double kToolBarHeight = 58;
constexpr int kDataArea = 1, kVideoArea = 2;

// Never returns null: without a source the caller gets a freshly constructed state.
std::shared_ptr<RoomWndStateObj> copyOf(const std::shared_ptr<RoomWndStateObj>& state) {
  auto copy = std::make_shared<RoomWndStateObj>();
  if (state) copy->copy(*state);
  return copy;
}

// Entries that are not numbers are skipped, so the result can be shorter than the set's own count;
// the order is kept.
std::vector<int> areaIds(const FullAreaObj& area) {
  std::vector<int> ids;
  for (size_t i = 0; i < area.idSet->count(); ++i)
    if (auto number = std::dynamic_pointer_cast<NSNumber>(area.idSet->objectAtIndex(i))) ids.push_back(number->intValue());
  return ids;
}

bool hasArea(const FullAreaObj& area, int id) {
  const auto ids = areaIds(area);
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The comparison is exact, including order and repeats: {2} matches only a set holding the video
// area alone, and {1, 2} does not match {2, 1}.
bool areasAre(const FullAreaObj& area, std::initializer_list<int> expected) {
  return areaIds(area) == std::vector<int>(expected);
}

void setAreas(FullAreaObj& area, std::initializer_list<int> ids) {
  area.idSet->removeAllObjects();
  for (int id : ids) area.idSet->addObject(NSNumber::numberWithInteger(id));
}

void clearFullArea(FullAreaObj& area) {
  area.idSet->removeAllObjects();
  area.style = 0;
}

// pollStateID is left as it was; with dataID 0 the block no longer counts as a full video.
void clearFullVideo(DataBlockObj& block) {
  block.dataType = 0;
  block.dataID = 0;
  block.userData = 0;
}

// Type 7 blocks do not count here; OnWndState first turns them into type 6 with a real user and
// media id.
bool hasFullVideo(const RoomWndStateObj& state) {
  return state.fullDataBlock->dataType == 6 && state.fullDataBlock->dataID != 0;
}

std::shared_ptr<UserMgrAdaptor> roomUsers() {
  auto* container = ConfDataContainerAdaptor::getInstance();
  return container ? container->userMgr : nullptr;
}

// The id 0 stands for nobody. The local user is read through its own call, and in both cases the
// id that comes back must match the one asked for, so a successful call with another user's data
// is still a failure.
bool readRoomUser(uint64_t userId, RoomUserInfoObj& user) {
  auto users = roomUsers();
  if (!users || userId == 0) return false;
  if (userId == users->getLocalUserID()) return users->getLocalUser(&user) && user.dwUserID == userId;
  return users->getUser(userId, &user) && user.dwUserID == userId;
}

// The window's delegate: full-screen and resize events to the controller, sheets as
// every controller places them.
class WindowStateDelegate final : public NSWindowDelegate {
 public:
  // The controller owns this delegate, so the reference back is weak to avoid a circle.
  explicit WindowStateDelegate(const std::shared_ptr<KQWndMainFrameCtrl>& owner) : m_owner(owner) {}
  NSRect windowWillPositionSheet(NSWindow& window, NSWindow& sheet, NSRect rect) override {
    auto owner = m_owner.lock();
    return owner ? owner->windowWillPositionSheet(window, sheet, rect) : rect;
  }
  void windowWillEnterFullScreen(NSWindow&) override { Run(&KQWndMainFrameCtrl::windowWillEnterFullScreen); }
  void windowDidEnterFullScreen(NSWindow&) override { Run(&KQWndMainFrameCtrl::windowDidEnterFullScreen); }
  void windowDidFailToEnterFullScreen(NSWindow&) override {
    Run(&KQWndMainFrameCtrl::windowDidFailToEnterFullScreen);
  }
  void windowWillExitFullScreen(NSWindow&) override { Run(&KQWndMainFrameCtrl::windowWillExitFullScreen); }
  void windowDidExitFullScreen(NSWindow&) override { Run(&KQWndMainFrameCtrl::windowDidExitFullScreen); }
  void windowDidFailToExitFullScreen(NSWindow&) override { Run(&KQWndMainFrameCtrl::windowDidFailToExitFullScreen); }
  void windowDidResize(NSWindow&) override { Run(&KQWndMainFrameCtrl::windowDidResize); }

 private:
  // Locking keeps the controller alive for the length of the handler; events that arrive after it
  // is gone are dropped.
  void Run(void (KQWndMainFrameCtrl::*event)()) {
    if (auto owner = m_owner.lock()) ((*owner).*event)();
  }
  std::weak_ptr<KQWndMainFrameCtrl> m_owner;
};

}  // namespace

// Needs a window: before there is one this does nothing and has to be called again. The member
// keeps the delegate alive along with the controller.
void KQWndMainFrameCtrl::installWindowStateDelegate() {
  auto w = window();
  if (!w) return;
  windowStateDelegate = std::make_shared<WindowStateDelegate>(self());
  w->setDelegate(windowStateDelegate);
}

// ---- Recording, applying and broadcasting ----

void KQWndMainFrameCtrl::meetingRoomWndStateChanged(const std::shared_ptr<RoomWndStateObj>& state) {
  if (!state || !bExistInstance() || instance().get() != this) return;
  // This only queues the state for the panels, while the next line records it immediately, so code
  // that runs before the next turn already reads the new state from MainframeWndState.
  setMeetingRoomWndState(state, false, true);
  onWndStateChanged(state);
}

void KQWndMainFrameCtrl::onWndStateChanged(const std::shared_ptr<RoomWndStateObj>& state) { recordWndState(state, true); }

void KQWndMainFrameCtrl::recordWndState(const std::shared_ptr<RoomWndStateObj>& state, bool broadcast) {
  if (!state) return;
  // The record object is created once and then overwritten in place. The test below avoids copying
  // it onto itself when the state in force is passed in.
  if (!MainframeWndState) MainframeWndState = std::make_shared<RoomWndStateObj>();
  if (state != MainframeWndState) MainframeWndState->copy(*state);
  auto& recorded = *MainframeWndState;
  // The tabs in the record come from what the data area shows now, not from the given state: the
  // call fills the list and returns the selected position.
  if (auto* tabBar = viewCtrl_MeetingDataArea ? viewCtrl_MeetingDataArea->viewCtrl_TabBar() : nullptr) {
    std::vector<std::shared_ptr<DataBlockObj>> tabs;
    recorded.tabArea->userData = static_cast<int32_t>(tabBar->getTabAreaDataBlockListAndSelectItemPos(&tabs));
    auto list = NSMutableArray::make();
    for (const auto& tab : tabs) list->addObject(tab);
    recorded.tabArea->dataBlockList = list;
  }
  // Split layout without a count falls back to four: mode 3 with 0 is recorded as mode 3 with 4.
  // Mode 1 with nothing full has its count reset to 0.
  if (recorded.layoutMode == 3 && recorded.splitArea->userData == 0) recorded.splitArea->userData = 4;
  if (recorded.layoutMode == 1 && !recorded.IsHaveFullArea()) recorded.splitArea->userData = 0;
  if (viewCtrl_VideoArea) {
    // The area rebuilds the same array on every call: the state keeps its own.
    if (auto built = viewCtrl_VideoArea->resetVideoListByList(recorded.splitArea->dataBlockList)) {
      auto list = NSMutableArray::make();
      list->addObjectsFromArray(*built);
      recorded.splitArea->dataBlockList = list;
    }
  }
  // The applying flag stops an echo: a panel that reports a change while a state is being applied
  // to it gets that change recorded but not sent.
  if (broadcast && !applyingWndState && RolePermissionManager::shared().isCanAutoLayout && m_adaptor) {
    auto sent = filterFullStateForLocalRecvVideo();
    m_adaptor->OnWndState(sent.get(), true, true);
  }
}

void KQWndMainFrameCtrl::setMeetingRoomWndState(const std::shared_ptr<RoomWndStateObj>& state, bool isValidFullMode,
                                                bool isNewProtocol) {
  // Three calls in one turn with states A, B and C post a single task, which applies C with C's
  // two flags; A and B never reach the panels.
  if (!state) return;
  // A flood of states within one turn reaches the panels once, with the newest.
  const bool queued = pendingWndState != nullptr;
  pendingWndState = state;
  pendingValidFullMode = isValidFullMode;
  pendingIsNewProtocol = isNewProtocol;
  if (queued) return;
  std::weak_ptr<KQWndMainFrameCtrl> weak = self();
  NSRunLoop::post([weak] {
    auto ctrl = weak.lock();
    if (!ctrl || !ctrl->pendingWndState) return;
    // The slot is emptied before applying, so a state set from within the apply finds it free and
    // posts a turn of its own.
    auto next = std::move(ctrl->pendingWndState);
    ctrl->pendingWndState = nullptr;
    if (ctrl->m_destroyed) return;
    ctrl->applyWndStateNow(next, ctrl->pendingValidFullMode, ctrl->pendingIsNewProtocol);
  });
}

void KQWndMainFrameCtrl::applyWndStateNow(const std::shared_ptr<RoomWndStateObj>& state, bool isValidFullMode,
                                          bool isNewProtocol) {
  // Puts the flag back to its earlier value on every way out. In a nested apply that value is
  // true, so the inner one ends without lifting the outer one's protection.
  struct Applying {
    bool& flag;
    const bool was = flag;
    ~Applying() { flag = was; }
  } applying{applyingWndState};
  applyingWndState = true;
  // Full screen is decided before the panels get the state, and a toggle started here can set
  // isWorkingToFullScreen while they are being updated.
  modifyStateWhenEnterOrExitFullScreen(state, isValidFullMode);
  if (auto* menu = ctrl_MainMenu ? ctrl_MainMenu : MeetingServices::mainMenu()) menu->setWndState(state);
  if (viewCtrl_MeetingUser) viewCtrl_MeetingUser->setWndState(state);
  if (viewCtrl_Chat) viewCtrl_Chat->setWndState(state);
  if (viewCtrl_MeetingDataArea) viewCtrl_MeetingDataArea->setWndState(state, isNewProtocol);
  if (viewCtrl_StatusBar) viewCtrl_StatusBar->setWndState(state);
  if (viewCtrl_VideoArea) viewCtrl_VideoArea->setSplit(state->splitArea->userData);
  setCenterAreaLayout(state);
  if (viewCtrl_VideoArea) {
    viewCtrl_VideoArea->setWndState(state);
    viewCtrl_VideoArea->setVideoPositionList(state->splitArea->dataBlockList);
    // The tiles moved to the list: the state in force lists them where they are now.
    if (state->splitArea->dataBlockList->count() > 0 && MainframeWndState) {
      if (auto built = viewCtrl_VideoArea->resetVideoListByList(MainframeWndState->splitArea->dataBlockList)) {
        auto list = NSMutableArray::make();
        list->addObjectsFromArray(*built);
        MainframeWndState->splitArea->dataBlockList = list;
      }
    }
  }
  // Comes last because it lifts the video or data view out of the centre layout into the window's
  // content view, over what the steps above arranged.
  setFullScreenWndState(state, isValidFullMode);
}

// Only the layout mode counts; a different split count or full area is no change here, and a
// missing state on either side gives false.
bool KQWndMainFrameCtrl::wndStateModelChanged(const std::shared_ptr<RoomWndStateObj>& state) const {
  return state && MainframeWndState && state->layoutMode != MainframeWndState->layoutMode;
}

// Works on a copy, so the record keeps its full video even when peers are told there is none. If
// no tile shows that user and media, or the user cannot be read, the copy goes out unchanged.
std::shared_ptr<RoomWndStateObj> KQWndMainFrameCtrl::filterFullStateForLocalRecvVideo() {
  auto copy = copyOf(MainframeWndState);
  auto& full = *copy->fullDataBlock;
  const int64_t at = viewCtrl_VideoArea ? viewCtrl_VideoArea->searchItem(full.dataID, full.userData)
                                        : IVideoAreaPanel::kNotFound;
  RoomUserInfoObj user;
  if (at == IVideoAreaPanel::kNotFound || !readRoomUser(full.dataID, user) || user.dwUserID == 0) return copy;
  const auto tile = viewCtrl_VideoArea->tileAt(at);
  VideoChannelObj channel;
  const bool found = user.vclMgr && user.vclMgr->getChannel(static_cast<uint8_t>(tile.mediaID), &channel);
  // A video only this client receives is not imposed full on the others.
  if (!found || (channel.bRecvVideo && channel.bState != 2)) {
    // Clearing the id is enough: dataType may stay 6, since hasFullVideo also asks for a dataID
    // other than 0.
    full.userData = 0;
    full.dataID = 0;
  }
  return copy;
}

// ---- Receiving ----

void KQWndMainFrameCtrl::OnWndState(Obj<RoomWndStateObj> state, bool isValidFullMode, bool isNewProtocol) {
  // Posted ahead of the null test, so observers are told even when no state came with the call.
  NSNotificationCenter::defaultCenter().postNotification(kNotificationWndStateChange, nullptr);
  if (!state) return;
  // Kept before the right checks below, so a state refused there can be replayed by syncWndState
  // once the rights have changed.
  preInitState = state;
  bPreInitValidFullMode = isValidFullMode;
  bPreInitIsNewProtocol = isNewProtocol;
  auto share = RolePermissionManager::shared().shareHelper();
  const bool screens = isShareDesktop || (share && share->screenShareOther());
  const bool media = isShareMedia || (share && share->meidaShareOther());
  if (!screens || !media) return;
  if (isWorkingToFullScreen) {
    // Only the newest is applied after the transition: a peer's flood keeps no more.
    if (tempQueueWndState.size() >= kMaxQueuedWndStates) tempQueueWndState.erase(tempQueueWndState.begin());
    tempQueueWndState.push_back({state, isValidFullMode, isNewProtocol});
    return;
  }
  auto& S = *state;
  // When the sender's full mode is not valid, the areas that are full here stay as they are and
  // the received ones are ignored.
  if (!isValidFullMode && MainframeWndState) S.fullArea->copy(*MainframeWndState->fullArea);
  if (S.layoutMode == 3) {
    // Split layout cannot have a full data area: {1, 2} becomes {2}, and {1} becomes empty. The
    // ids are read out first because the set is emptied before it is refilled.
    const auto ids = areaIds(*S.fullArea);
    S.fullArea->idSet->removeAllObjects();
    for (int id : ids)
      if (id != kDataArea) S.fullArea->idSet->addObject(NSNumber::numberWithInteger(id));
  }
  // Counts above this window's limit are cut to it, with 64 as the limit when there is no video
  // area. With a limit of 64, 100 becomes 64, while 1001 and above becomes 6.
  const int64_t maxSplit = viewCtrl_VideoArea ? viewCtrl_VideoArea->maxVideoSplitCount() : 64;
  if (S.splitArea->userData > maxSplit)
    S.splitArea->userData = S.splitArea->userData >= 1001 ? 6 : static_cast<int32_t>(maxSplit);
  // This product type knows a single layout, so whatever mode and count arrived are replaced.
  if (m_productType == 1) {
    S.layoutMode = 2;
    S.splitArea->userData = 3;
  }
  // Two full areas at once are reduced to the data area alone.
  if (areaIds(*S.fullArea).size() == 2) {
    S.fullArea->style = 0;
    setAreas(*S.fullArea, {kDataArea});
  }
  RoomUserInfoObj fullUser;
  // A full video of a user who cannot be read is dropped. A type 7 block can still receive its
  // user further down.
  if (S.fullDataBlock->dataID != 0 && !readRoomUser(S.fullDataBlock->dataID, fullUser)) S.fullDataBlock->dataID = 0;
  // recordWndState applies the same defaults, but only to its own copy; the panels receive this
  // object, so it has to be corrected as well.
  if (S.layoutMode == 3 && S.splitArea->userData == 0) S.splitArea->userData = 4;
  if (S.layoutMode == 1 && S.fullArea->idSet->count() == 0) S.splitArea->userData = 0;
  auto users = roomUsers();
  // While remoteVncHostUserInfo is set and nobody counts as data user, mode 1 wins over every
  // choice made above.
  if (!(users && users->hasDataUser()) && remoteVncHostUserInfo) {
    S.splitArea->userData = 0;
    S.layoutMode = 1;
  }
  auto& full = *S.fullDataBlock;
  // Type 7 names a block of the split list instead of a user. For example, userData 12 finds the
  // list block with userData 12; if its dataID is 3, the tile with poll state 3 is looked up, and
  // when that tile shows user 40 with media 1 the block becomes type 6, dataID 40, userData 1.
  if (full.dataType == 7 && full.userData != 0 && S.splitArea->dataBlockList->count() > 0) {
    std::shared_ptr<DataBlockObj> named;
    for (size_t i = 0; i < S.splitArea->dataBlockList->count() && !named; ++i) {
      auto block = std::dynamic_pointer_cast<DataBlockObj>(S.splitArea->dataBlockList->objectAtIndex(i));
      if (block && block->userData == full.userData) named = block;
    }
    // A block that leads to no tile ends the handling: the state is neither applied nor recorded,
    // but stays in preInitState for a later replay.
    if (!named || !viewCtrl_VideoArea) return;
    const int64_t at = viewCtrl_VideoArea->searchItemPollStateID(named->dataID);
    if (at == IVideoAreaPanel::kNotFound) return;
    const auto tile = viewCtrl_VideoArea->tileAt(at);
    full.userData = static_cast<uint32_t>(tile.mediaID);
    full.dataID = tile.userID;
    full.dataType = 6;
    full.pollStateID = tile.pollStateID;
  }
  setMeetingRoomWndState(state, isValidFullMode, isNewProtocol);
  if (wndCtrl_LayoutSet) wndCtrl_LayoutSet->setWndState(state);
  // Recorded, not sent on: the room returns a layout to its sender too, and the holder of
  // the layout right would send its own state back for ever.
  recordWndState(state, false);
}

void KQWndMainFrameCtrl::syncWndState() {
  // The replay passes through all the checks of OnWndState again, including the wait for a
  // transition. Nothing happens before the first state has arrived.
  if (preInitState) OnWndState(preInitState, bPreInitValidFullMode, bPreInitIsNewProtocol);
}

void KQWndMainFrameCtrl::RestoreNotWorking() {
  // Cleared before the replay; otherwise OnWndState would put the state straight back into the
  // queue.
  isWorkingToFullScreen = false;
  if (tempQueueWndState.empty()) return;
  // Taken by value, because clearing the queue would destroy the entry a reference points to.
  const QueuedWndState newest = tempQueueWndState.back();
  tempQueueWndState.clear();
  OnWndState(newest.state, newest.bValidFullMode, newest.isNewProtocol);
}

void KQWndMainFrameCtrl::OnGetWndStateReq(UInt srcUserId, UInt) {
  if (!m_adaptor) return;
  // The answer goes through the same filter as a broadcast, so a peer that asks and a peer that
  // listens see the same full video.
  auto answer = filterFullStateForLocalRecvVideo();
  m_adaptor->OnTellWndState(answer.get(), srcUserId);
}

// ---- Presentation ----

void KQWndMainFrameCtrl::setCenterAreaLayout(const std::shared_ptr<RoomWndStateObj>& state) {
  if (!state) return;
  auto threeColumns = viewCtrl_LayoutForLCR ? viewCtrl_LayoutForLCR->view_() : nullptr;
  auto leftRight = viewCtrl_LayoutForLR ? viewCtrl_LayoutForLR->view() : nullptr;
  // Any non-zero id hides both layouts, whatever the block's type; setFullScreenWndState then puts
  // the video view in their place.
  if (state->fullDataBlock->dataID != 0) {
    if (threeColumns) threeColumns->setHidden(true);
    if (leftRight) leftRight->setHidden(true);
    return;
  }
  const NSRect bounds = view_MeetingArea ? view_MeetingArea->bounds() : NSRect{};
  // The three-column layout needs both mode 1 and product type 0; every other combination uses the
  // left-right layout.
  if (state->layoutMode == 1 && m_productType == 0) {
    if (threeColumns) threeColumns->setHidden(false);
    if (leftRight) leftRight->setHidden(true);
    if (viewCtrl_LayoutForLCR) viewCtrl_LayoutForLCR->setWndState(state);
    if (threeColumns) threeColumns->setFrame(bounds);
    return;
  }
  if (leftRight) leftRight->setHidden(false);
  if (threeColumns) threeColumns->setHidden(true);
  if (viewCtrl_LayoutForLR) viewCtrl_LayoutForLR->setWndState(state);
  if (leftRight) leftRight->setFrame(bounds);
}

void KQWndMainFrameCtrl::setFullScreenWndState(const std::shared_ptr<RoomWndStateObj>& state, bool) {
  if (!state || !isWindowLoaded()) return;
  const NSRect area = view_MainFrameArea->frame();
  const double W = area.size.width, H = area.size.height;
  auto content = window()->contentView();
  auto chatItem = toolbarItem_Chat.lock();
  auto* data = viewCtrl_MeetingDataArea.get();
  // The video fills the window for a full video block or when {2} is the exact full set. Otherwise
  // the data area does so if its id is present, so {1, 2} shows data. A set with neither result
  // moves no view and only gets the popup chat.
  const bool videoFull = hasFullVideo(*state) || areasAre(*state->fullArea, {kVideoArea});
  const bool dataFull = !videoFull && hasArea(*state->fullArea, kDataArea);
  const bool nothingFull = !videoFull && state->fullArea->idSet->count() == 0;

  if (nothingFull) {
    if (chatItem) chatItem->setHidden(true);
    if (auto layout = toolbarItem_WndLayout.lock()) layout->setHidden(false);
    if (viewCtrl_VideoArea) viewCtrl_VideoArea->setIsfullScreen(false);
    restoreChatWindow();
    if (data) data->viewDidResize();
    toolBar_Main->setFrame(toolBarMainCGRect);
    toolBar_Main->setFrame(NSMakeRect(toolBarMainCGRect.origin.x, toolBarMainCGRect.origin.y, W, kToolBarHeight));
    toolBar_Main->setNeedsDisplay();
    // The whiteboard origin is left alone when the user chose full screen, which also stays on
    // when nothing is full.
    if (!isMaxSizeOnFullScreen && data && data->getActiveDataType() == 1) data->resetWBTopLeft();
  } else {
    if (videoFull || dataFull) {
      auto shown = videoFull ? (viewCtrl_VideoArea ? viewCtrl_VideoArea->videoWidgetArea() : nullptr)
                             : (data ? data->view() : nullptr);
      // Adding the view here takes it out of its layout container, so its frame below is in the
      // content view's coordinates.
      if (shown && content) content->addSubview(shown);
      // H is the height of the main area, not of the window, which leaves room for the bar. With a
      // content height of 800 and the bar normally at y 22, H is 720: the view covers 0 to 720 and
      // the bar 720 to 778.
      toolBar_Main->setFrame(NSMakeRect(0, H, W, kToolBarHeight));
      if (shown) {
        shown->setFrame(NSMakeRect(0, 0, W, H));
        shown->setHidden(false);
      }
      if (videoFull && viewCtrl_VideoArea) viewCtrl_VideoArea->setIsfullScreen(true);
    }
    makePopupChatWindow();
    if (isMainframeFullScreen()) {
      if (viewCtrl_VideoArea) viewCtrl_VideoArea->viewDidResize();
      if (data) data->viewDidResize();
      // The chat button appears here only in full screen that the user asked for;
      // windowDidEnterFullScreen covers the one caused by a state.
      if (isMaxSizeOnFullScreen && chatItem) chatItem->setHidden(false);
    } else if (data && data->getActiveDataType() == 1) {
      data->resetWBTopLeft();
    }
  }
  if (data && data->selectedItemType() == 1) {
    if (auto* markTool = MeetingServices::markToolWhiteBoard()) markTool->resetOriginRect();
  }
  if (chatItem && !(viewCtrl_Chat && viewCtrl_Chat->haveUnreadMessages())) chatItem->setInt_Notice(0);
}

// ---- Full screen ----

bool KQWndMainFrameCtrl::isMainframeFullScreen() const {
  // Read from the window's style mask, so it follows the window itself and not what was last
  // requested.
  auto shown = isWindowLoaded() ? window() : nullptr;
  return shown && (shown->styleMask() & NSWindowStyleMaskFullScreen) != 0;
}

// True tells an event handler to stop: there is no home window, its step is no longer the meeting,
// or this controller can be disposed of.
bool KQWndMainFrameCtrl::signalReturn() const {
  auto* home = UiServices::homeWindow();
  const bool inMeeting = home && home->applicationStep() == IHomeWindow::kStepInMeeting;
  return !inMeeting || isDisposable(*this);
}

void KQWndMainFrameCtrl::modifyStateWhenEnterOrExitFullScreen(const std::shared_ptr<RoomWndStateObj>& state, bool) {
  const bool wantsFullScreen = state->IsHaveFullArea() || hasFullVideo(*state);
  // Full screen chosen by the user survives a state with nothing full; full screen that came from
  // a state ends with it.
  if (wantsFullScreen && !isMainframeFullScreen()) enterMainframeFullScreen();
  else if (!wantsFullScreen && !isMaxSizeOnFullScreen) leaveMainframeFullScreen();
}

void KQWndMainFrameCtrl::enterMainframeFullScreen() {
  // The call below toggles, so the caller must make sure the window is not full screen yet, as
  // modifyStateWhenEnterOrExitFullScreen does.
  if (!isWindowLoaded()) return;
  auto w = window();
  if (!isMainframeFullScreen() && !isWorkingToFullScreen && w->isMiniaturized()) w->deminiaturize();
  w->toggleFullScreen();
}

void KQWndMainFrameCtrl::leaveMainframeFullScreen() {
  if (isMainframeFullScreen() && !isWorkingToFullScreen) window()->toggleFullScreen();
}

void KQWndMainFrameCtrl::willEnterOrExitFullScreen() {
  if (!isWindowLoaded()) return;
  // Must be read before the toggle: it becomes true when the user is about to enter and false when
  // about to leave.
  isMaxSizeOnFullScreen = !isMainframeFullScreen();
  window()->toggleFullScreen();
  if (auto* markTool = MeetingServices::markToolWhiteBoard()) markTool->resetOriginRect();
}

void KQWndMainFrameCtrl::exitFullScreen() {
  // This toggles as well, so it may only be called in full screen; keyDown checks that first.
  willEnterOrExitFullScreen();
  if (viewCtrl_VideoArea) viewCtrl_VideoArea->setIsfullScreen(false);
}

void KQWndMainFrameCtrl::keyDown(const NSEvent& event) {
  if (event.keyCode() == NSEvent::kKeyCodeEscape && isMainframeFullScreen()) exitFullScreen();
}

void KQWndMainFrameCtrl::closeMenusForFullScreen() {
  for (const auto& menu : {shareMenu, moreMenu}) {
    auto shown = menu && menu->isWindowLoaded() ? menu->window() : nullptr;
    if (shown && shown->isVisible()) shown->close();
  }
  if (auto documents = viewCtrl_MeetingUser ? viewCtrl_MeetingUser->documentsVC() : nullptr)
    documents->closeDocumentsMenu();
}

void KQWndMainFrameCtrl::windowWillEnterFullScreen() {
  // From here until the transition ends or fails, OnWndState queues what it receives.
  if (!signalReturn()) isWorkingToFullScreen = true;
}

void KQWndMainFrameCtrl::windowWillExitFullScreen() { isWorkingToFullScreen = true; }

// A failed transition also lets the states that waited for it through: left queued, an
// old one would be replayed over newer ones at the next transition.
void KQWndMainFrameCtrl::windowDidFailToEnterFullScreen() { RestoreNotWorking(); }
void KQWndMainFrameCtrl::windowDidFailToExitFullScreen() { RestoreNotWorking(); }

void KQWndMainFrameCtrl::windowDidEnterFullScreen() {
  if (signalReturn()) return;
  // Makes the controller the first receiver of key events, so that Escape reaches keyDown.
  window()->makeFirstResponder(std::static_pointer_cast<NSResponder>(NSObject::shared_from_this()));
  isWorkingToFullScreen = false;
  auto chatItem = toolbarItem_Chat.lock();
  if (chatItem && !(viewCtrl_Chat && viewCtrl_Chat->haveUnreadMessages())) chatItem->setInt_Notice(0);
  closeMenusForFullScreen();
  if (chatItem && MainframeWndState && (MainframeWndState->IsHaveFullArea() || MainframeWndState->fullDataBlock->dataID != 0))
    chatItem->setHidden(false);
  if (auto chooser = wndCtrl_LayoutSet ? wndCtrl_LayoutSet->window() : nullptr) {
    if (chooser->isVisible()) {
      chooser->close();
      wndCtrl_LayoutSet->showKQWindow();
    }
  }
  // Replays the waiting state only after the menus, the chat button and the layout chooser have
  // been brought up to date.
  RestoreNotWorking();
  toolBar_Main->setFrame(toolBar_Main->frame());
}

void KQWndMainFrameCtrl::windowDidExitFullScreen() {
  isWorkingToFullScreen = false;
  // Done after the exit because a window cannot be miniaturized while it is full screen.
  if (didVncHost && isVncHostMiniaturize) window()->miniaturize();
  closeMenusForFullScreen();
  // With this flag set, the record keeps its full area and nothing is sent to the others;
  // vncHostWindowDeminiaturize clears the flag and can apply the recorded state again.
  if (vncAllWindowExitFullScreen) return;
  toolBar_Main->setFrame(toolBarMainCGRect);
  toolBar_Main->setNeedsDisplay();
  if (auto chatItem = toolbarItem_Chat.lock()) chatItem->setHidden(true);
  if (viewCtrl_VideoArea) viewCtrl_VideoArea->setIsfullScreen(false);
  // Builds the state in force without anything full. If the old one stayed recorded, the next time
  // it was applied it would send the window back into full screen.
  auto left = copyOf(MainframeWndState);
  if (left->layoutMode == 1) left->splitArea->userData = 0;
  clearFullArea(*left->fullArea);
  clearFullVideo(*left->fullDataBlock);
  if (viewCtrl_Chat) viewCtrl_Chat->setHaveUnreadMessages(true);
  meetingRoomWndStateChanged(left);
  if (viewCtrl_Chat) viewCtrl_Chat->scrollMessagesToEnd();
  std::weak_ptr<KQWndMainFrameCtrl> weak = self();
  // Posted behind the state set above. Replayed at once, a waiting state would overwrite that one
  // in the pending slot and the panels would never see it.
  NSRunLoop::post([weak] {
    if (auto ctrl = weak.lock()) ctrl->RestoreNotWorking();
  });
}

// The toolbar, the main area and the centre follow the window's size (full screen and
// back), and a full area is framed again to the new size.
void KQWndMainFrameCtrl::layOutWindowAreas() {
  auto content = window()->contentView();
  if (!content || !view_MainFrameArea) return;
  const NSRect bounds = content->bounds();
  const double W = bounds.size.width, H = bounds.size.height;
  // Only the width follows the window; the saved origin and height are what the bar returns to
  // after full screen.
  toolBarMainCGRect.size.width = W;
  const double below = toolBarMainCGRect.origin.y + kToolBarHeight;  // the status bar and the toolbar
  if (view_StatusBar) view_StatusBar->setFrame(NSMakeRect(0, 0, W, toolBarMainCGRect.origin.y));
  // With a content height of 800 and the bar at y 22, the area starts at 80 and is 720 high. A
  // window lower than 80 gives height 0 instead of a negative one.
  view_MainFrameArea->setFrame(NSMakeRect(0, below, W, std::max(0.0, H - below)));
  if (view_MeetingArea) view_MeetingArea->setFrame(view_MainFrameArea->bounds());
  if (!MainframeWndState) return;
  const bool somethingFull = MainframeWndState->IsHaveFullArea() || hasFullVideo(*MainframeWndState);
  // While something is full, setFullScreenWndState places the bar, so it is not moved here.
  if (!somethingFull) toolBar_Main->setFrame(toolBarMainCGRect);
  setCenterAreaLayout(MainframeWndState);
  // Called directly and not through applyWndStateNow, so a resize never toggles full screen.
  if (somethingFull) setFullScreenWndState(MainframeWndState, false);
}

void KQWndMainFrameCtrl::windowDidResize() {
  if (!isWindowLoaded()) return;
  // The areas get their new frames first, because the video and data panels lay themselves out
  // again right after.
  layOutWindowAreas();
  if (viewCtrl_VideoArea && viewCtrl_VideoArea->splitType() <= 64) viewCtrl_VideoArea->viewDidResize();
  if (viewCtrl_MeetingDataArea) viewCtrl_MeetingDataArea->viewDidResize();
}

void KQWndMainFrameCtrl::vncHostWindowDeminiaturize() {
  if (signalReturn()) return;
  if (isVncHostMiniaturize && MainframeWndState) {
    const int32_t mode = MainframeWndState->layoutMode;
    if (wndCtrl_LayoutSet && mode == 2) wndCtrl_LayoutSet->itemChange(2, 3);
    if (wndCtrl_LayoutSet && mode == 1) wndCtrl_LayoutSet->itemChange(1, 0);
    // Applies the state in force once more without recording or sending it, as the layout itself
    // has not changed.
    setMeetingRoomWndState(MainframeWndState, false, true);
  }
  // Cleared only after the test above has used it. Resetting the second flag lets the next exit
  // from full screen restore the layout again.
  isVncHostMiniaturize = false;
  vncAllWindowExitFullScreen = false;
}

// ---- Layout menu ----

void KQWndMainFrameCtrl::onSplitScreenMenu(int64_t tag) {
  if (!MainframeWndState) return;
  // Edits a copy, so the state in force stays intact until meetingRoomWndStateChanged records the
  // new one.
  auto state = copyOf(MainframeWndState);
  // A full area is dropped only when coming from another layout; a new split count within mode 3
  // keeps it. The full video is cleared in both cases.
  if (state->layoutMode != 3) {
    state->layoutMode = 3;
    clearFullArea(*state->fullArea);
  }
  state->splitArea->userData = static_cast<int32_t>(tag);
  clearFullVideo(*state->fullDataBlock);
  meetingRoomWndStateChanged(state);
  if (wndCtrl_LayoutSet) wndCtrl_LayoutSet->itemChange(3, static_cast<int32_t>(tag));
}

// The chooser's standard and train items carry these states; the window builds them so
// that the menu works whatever the chooser does with the mark.
void KQWndMainFrameCtrl::onStandardLayoutMenu() {
  if (!MainframeWndState) return;
  if (wndCtrl_LayoutSet) wndCtrl_LayoutSet->itemChange(1, 0);
  auto state = copyOf(MainframeWndState);
  // Choosing the layout that is already active keeps its full area, and a full video block is kept
  // in either case, unlike in the split menu.
  if (state->layoutMode != 1) clearFullArea(*state->fullArea);
  state->layoutMode = 1;
  state->splitArea->userData = 0;
  meetingRoomWndStateChanged(state);
}

void KQWndMainFrameCtrl::onTrainLayoutMenu() {
  if (!MainframeWndState) return;
  if (wndCtrl_LayoutSet) wndCtrl_LayoutSet->itemChange(2, 3);
  auto state = copyOf(MainframeWndState);
  if (state->layoutMode != 2) clearFullArea(*state->fullArea);
  state->layoutMode = 2;
  // The same mode and count that OnWndState forces for product type 1.
  state->splitArea->userData = 3;
  meetingRoomWndStateChanged(state);
}
