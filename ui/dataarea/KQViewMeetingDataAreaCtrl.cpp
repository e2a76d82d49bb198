/*
 * Runs the data area: a tab strip above and the selected tab's content below. Each tab's
 * controller is kept in a registry under the id the strip gave the tab, and selecting and closing
 * go through that id. A close passes through stages: a question for another user's tab, the
 * release of the matching right, then the teardown. Later stages may run long after the first, so
 * they check again that the area and the tab still exist. Loading the view creates the strip, so
 * several methods call view() before they touch it.
 */
#include "ui/dataarea/KQViewMeetingDataAreaCtrl.h"

#include <utility>

#include "platform/appkit/NSAlert.h"
#include "platform/appkit/NSApplication.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSValue.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/MeetingRoomStateAdaptor.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/bridges/permissions/RolePermissionManager.h"
#include "ui/bridges/window/MeetingDataArea.h"
#include "ui/dataarea/votes/KQEditVoteContentVC.h"
#include "ui/dataarea/votes/MultipleVoteManage.h"
#include "ui/dataarea/KQViewMediaShareCtrl.h"
#include "ui/dataarea/KQViewVNCCtrl.h"
#include "ui/foundation/models/ChatFileRightsObjects.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/models/WndStateObjects.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"
#include "ui/meeting/services/MeetingServices.h"
#include "ui/whiteboard/tabs/KQViewWhiteBoardItemCtrl.h"

namespace {

constexpr double kAreaWidth = 800, kAreaHeight = 600;
// A desktop share of this terminal type is hosted by the meeting window for it.
constexpr int32_t kHostedTerminalType = 16;
constexpr int32_t kRightDesktopShare = 4, kRightMediaShare = 5, kRightWhiteBoard = 6;

std::string Text(const char* key) {
  auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : key;
}

std::shared_ptr<KQWndMainFrameCtrl> Window() {
  return KQWndMainFrameCtrl::bExistInstance() ? KQWndMainFrameCtrl::instance() : nullptr;
}

UserMgrAdaptor* Users() {
  auto* data = ConfDataContainerAdaptor::getInstance();
  return data ? data->userMgr.get() : nullptr;
}

}  // namespace

// Passes each new size on to the tabs' controllers. The owner is a weak pointer set in
// viewDidLoad; before that the frame changes alone.
void KQMeetingDataAreaView::setFrame(NSRect frame) {
  NSView::setFrame(frame);
  if (auto owner = ctrl.lock()) owner->viewDidResize();
}

std::shared_ptr<KQViewMeetingDataAreaCtrl> KQViewMeetingDataAreaCtrl::make() {
  return std::make_shared<KQViewMeetingDataAreaCtrl>();
}

KQViewMeetingDataAreaCtrl::~KQViewMeetingDataAreaCtrl() {
  for (const Id& token : m_observerTokens) NSNotificationCenter::defaultCenter().removeObserver(token.get());
}

void KQViewMeetingDataAreaCtrl::loadView() {
  auto root = std::make_shared<KQMeetingDataAreaView>(NSMakeRect(0, 0, kAreaWidth, kAreaHeight));
  // The meeting window's left column sizes it.
  root->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
  // The strip keeps its height and stays at the top edge: its flexible margin is below it, while
  // the content area under it takes up the change in height.
  view_TopArea = NSView::make(NSMakeRect(0, kAreaHeight - kTabBarHeight, kAreaWidth, kTabBarHeight));
  view_TopArea->setAutoresizingMask(NSViewWidthSizable | NSViewMinYMargin);
  view_BottomArea = NSView::make(NSMakeRect(0, 0, kAreaWidth, kAreaHeight - kTabBarHeight));
  view_BottomArea->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
  root->addSubview(view_BottomArea);
  root->addSubview(view_TopArea);
  setView(root);
}

void KQViewMeetingDataAreaCtrl::viewDidLoad() {
  KQViewController::viewDidLoad();
  if (auto root = std::dynamic_pointer_cast<KQMeetingDataAreaView>(KQViewController::view()))
    root->ctrl = std::static_pointer_cast<KQViewMeetingDataAreaCtrl>(NSObject::shared_from_this());
  initData();
}

// The strip comes first because the whiteboard callbacks installed below use m_tabBar without
// testing it.
void KQViewMeetingDataAreaCtrl::initData() {
  ClearCtrls();
  m_tabBar = KQViewMeetingDataTabBarCtrl::make();
  m_tabBar->setDelegate_Tabbar(std::static_pointer_cast<KQViewMeetingDataAreaCtrl>(NSObject::shared_from_this()));
  auto bar = m_tabBar->view();
  bar->setFrame(view_TopArea->bounds());
  bar->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
  view_TopArea->addSubview(bar);
  int_LastSelectWBItemID = 0;
  activeDataType = 0;

  InstallWhiteBoardController();
  InstallVoteManager();

  auto root = KQViewController::view();
  // Added last, so it covers the content area until a whiteboard count other than 0 hides it.
  emptyView = KQEmptyDataView::make(NSMakeRect(0, 0, kAreaWidth, kAreaHeight - kTabBarHeight));
  emptyView->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
  root->addSubview(emptyView);

  ObserveBoardRequests();

  std::weak_ptr<KQViewMeetingDataAreaCtrl> weak = std::static_pointer_cast<KQViewMeetingDataAreaCtrl>(NSObject::shared_from_this());
  m_observerTokens.push_back(NSNotificationCenter::defaultCenter().addObserverForName(
      kNotificationWhiteBoardChange, nullptr, nullptr, [weak](const NSNotification& note) {
        auto self = weak.lock();
        if (!self || !self->emptyView) return;
        auto counts = ns_cast<NSDictionary>(note.object());
        auto count = counts ? ns_cast<NSNumber>(counts->objectForKey("WhiteBoardCount")) : nullptr;
        self->emptyView->setHidden(count && count->integerValue() != 0);
      }));
}

std::shared_ptr<NSView> KQViewMeetingDataAreaCtrl::view() { return KQViewController::view(); }

// Gives the controller a tab and a place in the registry, in that order because the strip assigns
// the id. Null, with nothing registered, comes back for a null controller, after destroy(), or
// when the strip yields no tab or id 0.
std::shared_ptr<KQTabBarItemButton> KQViewMeetingDataAreaCtrl::addMeetingDataItem(const ItemRef& ctrl, const std::string& title,
                                                                                  int32_t dataType, uint64_t userData,
                                                                                  int32_t userId) {
  if (!ctrl || m_destroyed) return nullptr;
  view();
  auto tab = m_tabBar->addBUttonItem(title, dataType, userData, userId);
  if (!tab || tab->itemID() == 0) return nullptr;
  ctrl->setItem(tab);
  SetCtrl(tab->itemID(), ctrl);
  auto content = ctrl->view();
  content->setFrame(view_BottomArea->bounds());
  content->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
  // Hidden until the strip reports the tab as selected to onTabBarItemDidChanged.
  content->setHidden(true);
  view_BottomArea->addSubview(content);
  return tab;
}

KQViewMeetingDataAreaCtrl::ItemRef KQViewMeetingDataAreaCtrl::findFirstMeetingDataItem(int32_t itemType) const {
  for (const auto& [id, ctrl] : m_ctrls)
    if (ctrl->itemType == itemType) return ctrl;
  return nullptr;
}

// Both values must match, because tabs of different types can carry the same user data.
KQViewMeetingDataAreaCtrl::ItemRef KQViewMeetingDataAreaCtrl::findMeetingDataItem(int32_t itemType, uint64_t userData) const {
  for (const auto& [id, ctrl] : m_ctrls)
    if (ctrl->itemType == itemType && ctrl->int_UserData == userData) return ctrl;
  return nullptr;
}

KQViewMeetingDataAreaCtrl::ItemRef KQViewMeetingDataAreaCtrl::itemCtrl(int64_t itemId) const {
  auto it = m_ctrls.find(itemId);
  return it == m_ctrls.end() ? nullptr : it->second;
}

bool KQViewMeetingDataAreaCtrl::LocalUser(RoomUserInfoObj* user) {
  UserMgrAdaptor* users = Users();
  return users && users->getLocalUser(user);
}

// Asks the strip and not the registry, since a tab can stand there without a controller. The close
// chain uses both to tell whether a tab is still open.
bool KQViewMeetingDataAreaCtrl::StripHoldsTab(int64_t itemId) const {
  if (!m_tabBar) return false;
  for (const auto& item : m_tabBar->buttonArrayBar()->array_Items())
    if (item->itemID() == itemId) return true;
  return false;
}

void KQViewMeetingDataAreaCtrl::SetCtrl(int64_t itemId, const ItemRef& ctrl) {
  // Declared before the guard, so it is destroyed after the unlock. In the other order a
  // controller's destructor would run under m_registryLock and could deadlock if it came back to
  // the registry.
  ItemRef replaced;  // released outside the lock
  std::lock_guard<std::mutex> hold(m_registryLock);
  replaced = std::exchange(m_ctrls[itemId], ctrl);
}

void KQViewMeetingDataAreaCtrl::EraseCtrl(int64_t itemId) {
  ItemRef gone;  // released outside the lock
  std::lock_guard<std::mutex> hold(m_registryLock);
  auto it = m_ctrls.find(itemId);
  if (it == m_ctrls.end()) return;
  gone = std::move(it->second);
  m_ctrls.erase(it);
}

void KQViewMeetingDataAreaCtrl::ClearCtrls() {
  std::map<int64_t, ItemRef> gone;
  std::lock_guard<std::mutex> hold(m_registryLock);
  gone.swap(m_ctrls);
}

// Returns a copy taken under the lock; the caller can walk it while tabs come and go, and the
// copied pointers keep the controllers alive.
std::map<int64_t, std::shared_ptr<NSObject>> KQViewMeetingDataAreaCtrl::dic_MeetingDataCtrls() const {
  std::lock_guard<std::mutex> hold(m_registryLock);
  return {m_ctrls.begin(), m_ctrls.end()};
}

// Plain removal: it neither asks, nor releases a right, nor calls onItemClosed. The local pointer
// keeps the controller alive past the erase so that its view can still be detached; a view not
// loaded yet is not loaded for that.
void KQViewMeetingDataAreaCtrl::RemoveItem(int64_t itemId, bool removeView) {
  auto ctrl = itemCtrl(itemId);
  EraseCtrl(itemId);
  if (ctrl && removeView && ctrl->isViewLoaded()) ctrl->view()->removeFromSuperview();
  if (itemId != 0) m_tabBar->removeButtonItem(itemId);
}

// Selection -----------------------------------------------------------------------------

void KQViewMeetingDataAreaCtrl::onTabBarItemDidChanged(int64_t itemId, int32_t state) {
  auto window = Window();
  if (window) window->itemId = itemId;
  auto ctrl = itemCtrl(itemId);
  if (ctrl) ctrl->view()->setHidden(state == 0);
  if (state != 0 && ctrl) {
    if (window) window->onWndStateChanged(window->MainframeWndState);
    RoomUserInfoObj local;
    // For a holder of the data right (state 2), selecting a board also makes it the active one on
    // the whiteboard controller; for others no activation is sent.
    if (wbCtrl && LocalUser(&local) && local.bDataState == 2 && dynamic_cast<KQViewWhiteBoardItemCtrl*>(ctrl.get()))
      wbCtrl->activeWB(ctrl->int_UserData);
  }
  if (wbCtrl) wbCtrl->updateWBAccessMode();
}

int64_t KQViewMeetingDataAreaCtrl::selectedItemType() {
  view();
  return m_tabBar->buttonArrayBar()->selectedItemType();
}

// The close chain -------------------------------------------------------------------------

bool KQViewMeetingDataAreaCtrl::onTabBarItemWillClosed(const std::shared_ptr<KQTabBarItemButton>& tab) {
  tabBarItemClosed(tab, false, false);
  return true;
}

// First stage of a close. The local user's own tabs and automatic closes go straight on; with
// local user 7, a tab of user 9 brings up a question. A tab without a controller has owner 0 and
// so is asked about too.
void KQViewMeetingDataAreaCtrl::tabBarItemClosed(const std::shared_ptr<KQTabBarItemButton>& tab, bool isAutoClose,
                                                 bool isExitMeeting) {
  if (!tab || m_destroyed) return;
  const int64_t itemId = tab->itemID();
  auto ctrl = itemCtrl(itemId);
  RoomUserInfoObj local;
  LocalUser(&local);
  const uint64_t owner = ctrl ? ctrl->userID : 0;
  if (isAutoClose || owner == local.dwUserID) {
    tabBarItemWillClosed(ctrl, itemId, isAutoClose, isExitMeeting);
    return;
  }
  // Another user's tab: asked first, one question at a time.
  std::weak_ptr<KQViewMeetingDataAreaCtrl> weak = std::static_pointer_cast<KQViewMeetingDataAreaCtrl>(NSObject::shared_from_this());
  // Queued on the main queue, so the question does not open inside the strip's own call. The
  // captured pointer keeps the controller alive until the answer.
  NSOperationQueue::mainQueue()->addOperation([weak, ctrl, itemId, isExitMeeting] {
    auto self = weak.lock();
    if (!self || self->m_destroyed) return;
    if (!self->m_closeOtherShareAlert) {
      // Cancel is button 0 and OK is button 1; languageChanged relabels them by these positions.
      self->m_closeOtherShareAlert = NSAlert::make();
      self->m_closeOtherShareAlert->addButtonWithTitle(Text("mainframeWnd_btn_Cancel"));
      self->m_closeOtherShareAlert->addButtonWithTitle(Text("mainframeWnd_btn_Ok"));
    }
    auto& alert = *self->m_closeOtherShareAlert;
    alert.setMessageText("");
    alert.setInformativeText(Text("MeetingInsideCloseOtherSharedTip"));
    if (alert.isSheetRunning() || alert.window()->isVisible()) return;
    auto window = Window();
    alert.beginSheetModalForWindow(window ? window->window() : nullptr, [weak, ctrl, itemId, isExitMeeting](long code) {
      if (auto area = weak.lock()) area->closeOtherShareAnswered(code, ctrl, itemId, isExitMeeting);
    });
  });
}

void KQViewMeetingDataAreaCtrl::closeOtherShareAnswered(long returnCode, const ItemRef& ctrl, int64_t itemId,
                                                        bool isExitMeeting) {
  if (m_destroyed || returnCode == kCancelReturn) return;
  if (returnCode == kOkReturn) {
    // The share may have ended while the question was up; a new one is not this tab's.
    if (!StripHoldsTab(itemId) && !itemCtrl(itemId)) return;
    // Passed on as a manual close: an automatic one would be refused for another user's tab.
    tabBarItemWillClosed(ctrl, itemId, false, isExitMeeting);
    return;
  }
  UiLogLine("All Other return code %ld", returnCode);
}

// Second stage: gives the right back before the teardown. False means refused, which happens for
// an automatic close of a tab that is not the local user's; true may also mean that the answer to
// the release is still awaited.
bool KQViewMeetingDataAreaCtrl::tabBarItemWillClosed(const ItemRef& ctrl, int64_t itemId, bool isAutoClose,
                                                     bool isExitMeeting) {
  RoomUserInfoObj local;
  LocalUser(&local);
  const uint64_t owner = ctrl ? ctrl->userID : 0;
  if (isAutoClose && owner != local.dwUserID) return false;

  int32_t right = kRightDesktopShare, index = 0;
  if (ctrl && owner != 0) {
    if (ctrl->itemType == kItemTypeWhiteBoard) {
      right = kRightWhiteBoard;
      if (auto* board = dynamic_cast<KQViewWhiteBoardItemCtrl*>(ctrl.get())) index = board->rightsIndex;
    } else if (ctrl->itemType == kItemTypeMediaShare) {
      right = kRightMediaShare;
    }
  }
  auto& rights = RolePermissionManager::shared();
  // Read now, because the flag can have changed by the time the release is answered.
  const bool givingHostAway = rights.isGiveHost;
  auto share = rights.shareHelper();
  const bool enabled = share && share->enable();
  if (!ctrl || owner == 0 || ctrl->itemType == kItemTypeVote || !enabled) {
    tabBarItemWillClosedImp(ctrl, itemId, isAutoClose, isExitMeeting);
    return true;
  }
  std::weak_ptr<KQViewMeetingDataAreaCtrl> weak = std::static_pointer_cast<KQViewMeetingDataAreaCtrl>(NSObject::shared_from_this());
  // Unless the user is leaving the meeting, the tab goes only once the release has succeeded;
  // after a failure it stays open.
  rights.requestOperateRights(
      RolePermissionManager::kRelease, right, static_cast<int32_t>(owner), index,
      [weak, ctrl, itemId, isAutoClose, isExitMeeting, givingHostAway](bool success, const std::shared_ptr<OperateRightsDataObj>&) {
        auto self = weak.lock();
        if (!self || self->m_destroyed || !success) return;
        // A tab torn down already (when leaving) is not torn down again.
        if (!self->StripHoldsTab(itemId) && !self->itemCtrl(itemId)) return;
        self->tabBarItemWillClosedImp(ctrl, itemId, isAutoClose, isExitMeeting);
        // After the teardown: the closed tab no longer counts as one of the user's own.
        if (!givingHostAway) self->releaseAutoLayout();
      });
  // Leaving the meeting does not wait for the answer. When that comes later, the tab is found gone
  // and the callback stops before it tears down again or releases the layout right.
  if (isExitMeeting) tabBarItemWillClosedImp(ctrl, itemId, isAutoClose, isExitMeeting);
  return true;
}

void KQViewMeetingDataAreaCtrl::tabBarItemWillClosedImp(const ItemRef& ctrl, int64_t itemId, bool isAutoClose,
                                                        bool isExitMeeting) {
  // Both flags are needed: an automatic close within a meeting is still a full teardown. When
  // leaving, the views stay in place and onItemClosed is not called.
  const bool leaving = isAutoClose && isExitMeeting;
  auto window = Window();
  auto room = window ? window->meetingRoomActionAdaptor() : nullptr;
  if (ctrl) {
    switch (ctrl->itemType) {
      case kItemTypeDesktopShare: {
        auto* vnc = dynamic_cast<KQViewVNCCtrl*>(ctrl.get());
        const uint64_t host = vnc ? vnc->getVNCHostUserID() : ctrl->userID;
        RoomUserInfoObj record;
        if (UserMgrAdaptor* users = Users()) users->getUser(host, &record);
        if (!leaving) {
          if (window) window->stopVncHost(host, record.TerminalType == kHostedTerminalType);
        } else if (room) {
          room->UserVNCState(host, 0);
        }
        break;
      }
      case kItemTypeWhiteBoard: {
        auto* board = dynamic_cast<KQViewWhiteBoardItemCtrl*>(ctrl.get());
        if (!wbCtrl) {
          UiLogLine("closing whiteboard %llu: no whiteboard controller", static_cast<unsigned long long>(ctrl->int_UserData));
        } else if (!leaving) {
          // A board whose file is still being converted also has its conversion cancelled, except
          // when leaving, where onlyCloseWB is the single call.
          wbCtrl->closeWB(ctrl->int_UserData);
          if (board && board->fileConverting) wbCtrl->cancelFileConvert(ctrl->fileID);
        } else {
          wbCtrl->onlyCloseWB(ctrl->int_UserData);
        }
        break;
      }
      case kItemTypeVote: {
        CloseVoteTab(ctrl, ctrl->int_UserData);
        RoomUserInfoObj local;
        LocalUser(&local);
        // For a vote tab that is still an editor the room is not asked to close anything; for the
        // other vote tabs it is.
        if (!dynamic_cast<KQEditVoteContentVC*>(ctrl.get()) && room) room->CloseVote(local.dwUserID, ctrl->int_UserData);
        break;
      }
      case kItemTypeMediaShare: {
        auto* media = dynamic_cast<KQViewMediaShareCtrl*>(ctrl.get());
        // Must precede the OnUserMediaShare call below, which clears int_ShareUserID: with user 7
        // sharing, the room would otherwise be given user 0.
        if (room) room->UserMediaShare(media ? media->int_ShareUserID : ctrl->userID, 0, 0);
        // The zeros reach this tab; its view goes below unless leaving, which keeps views.
        if (media) media->OnUserMediaShare(0, 0, 0, 0);
        break;
      }
      default:
        break;
    }
    if (!leaving) {
      ctrl->onItemClosed();
      if (ctrl->isViewLoaded()) ctrl->view()->removeFromSuperview();
    }
    EraseCtrl(itemId);
  }
  // After the erase, so that a board being closed no longer counts as open.
  if (!leaving) closeMarkToolIfNeed();
  dataAreaCloseItem(itemId);
}

void KQViewMeetingDataAreaCtrl::dataAreaCloseItem(int64_t itemId) {
  m_tabBar->removeButtonItem(itemId);
  m_tabBar->onTabItemDidClosed(itemId);
}

// Gives the layout right back once the local user has no tab left, does not hold the data right
// and has isCanAutoLayout set.
void KQViewMeetingDataAreaCtrl::releaseAutoLayout() {
  RoomUserInfoObj local;
  LocalUser(&local);
  // The strip is given the user id as a signed 32-bit value: 3000000000 becomes -1294967296. The
  // cast through uint32_t restores it; widening it directly would give a huge number that matches
  // no user.
  for (const auto& item : m_tabBar->buttonArrayBar()->array_Items())
    if (static_cast<uint64_t>(static_cast<uint32_t>(item->userId())) == local.dwUserID) return;
  auto& rights = RolePermissionManager::shared();
  if (local.bDataState == 2 || !rights.isCanAutoLayout) return;
  rights.requestOperateRights(RolePermissionManager::kRelease, RolePermissionManager::kLayoutRights,
                              static_cast<int32_t>(local.dwUserID), 0, [](bool, const std::shared_ptr<OperateRightsDataObj>&) {});
}

void KQViewMeetingDataAreaCtrl::closeMarkToolIfNeed() {
  if (findFirstMeetingDataItem(kItemTypeWhiteBoard)) return;
  if (auto* markTool = MeetingServices::markToolWhiteBoard()) markTool->closeWindow();
}

void KQViewMeetingDataAreaCtrl::autoCloseAllSelfShareItem(bool exit) {
  if (m_destroyed || !m_tabBar) return;
  RoomUserInfoObj local;
  LocalUser(&local);
  // Collected first, because a close can take its button out of the strip's list while that list
  // is being walked.
  std::vector<std::shared_ptr<KQTabBarItemButton>> own;
  for (const auto& item : m_tabBar->buttonArrayBar()->array_Items())
    if (static_cast<uint64_t>(static_cast<uint32_t>(item->userId())) == local.dwUserID)
      if (auto tab = std::dynamic_pointer_cast<KQTabBarItemButton>(item)) own.push_back(tab);
  for (const auto& tab : own) tabBarItemClosed(tab, true, exit);
}

// Data right ------------------------------------------------------------------------------

void KQViewMeetingDataAreaCtrl::OnUserDataState(uint64_t userId, uint8_t dataState) {
  if (m_destroyed) return;
  view();
  m_tabBar->OnUserDataState(userId, dataState);
  // Whoever gained the right, the selected tab's controller is told; a loss is not passed on to
  // it.
  if (dataState == 2)
    if (auto selected = itemCtrl(m_tabBar->getSelectedItemID())) selected->OnUserDataState(userId, 2);
  UserMgrAdaptor* users = Users();
  if (users && userId == users->getLocalUserID() && m_voteManager) m_voteManager->OnUserDataState(userId, dataState);
  // The rest is only for the local user being in a state other than 2, that is, without the right:
  // files still being converted are cancelled and their tabs removed, while finished boards stay.
  if (!users || userId != users->getLocalUserID() || dataState == 2) return;
  // Collected first; each leaves by its tab id, which a retried upload does not change.
  std::vector<std::pair<int64_t, ItemRef>> converting;
  for (const auto& [id, ctrl] : m_ctrls) {
    auto* board = dynamic_cast<KQViewWhiteBoardItemCtrl*>(ctrl.get());
    if (ctrl->itemType == kItemTypeWhiteBoard && board && board->fileConverting) converting.emplace_back(id, ctrl);
  }
  for (const auto& [id, ctrl] : converting) {
    if (wbCtrl) {
      wbCtrl->cancelFileConvert(ctrl->fileID);
      wbCtrl->closeWB(ctrl->int_UserData);
    } else {
      UiLogLine("closing converting whiteboard %llu: no whiteboard controller",
                static_cast<unsigned long long>(ctrl->int_UserData));
    }
    RemoveItem(id, true);
  }
}

// Window states ---------------------------------------------------------------------------

void KQViewMeetingDataAreaCtrl::setWndState(const std::shared_ptr<RoomWndStateObj>& state, bool isNewProtocol) {
  if (!state || m_destroyed) return;
  auto root = view();
  const bool hidden = state->layoutMode == 3;
  // Set both ways on each state, so a hiding by the full area further down lasts only until the
  // next one. In mode 3 the tab selection is skipped, while the buttons and the access mode are
  // still updated.
  root->setHidden(hidden);
  if (!hidden) {
    const AreaDataObj& tabs = *state->tabArea;
    auto selectFirst = [this](int32_t itemType, bool byUserData) {
      auto ctrl = findFirstMeetingDataItem(itemType);
      if (!ctrl) return;
      if (byUserData) m_tabBar->selectItemByUserData(ctrl->int_UserData);
      else m_tabBar->selectItem(static_cast<int64_t>(ctrl->int_UserData));
    };
    // The same field has two meanings. In the new protocol it is an index into the block list: 1
    // with the blocks (whiteboard 12, vote 5) makes votes the active type and selects the tab with
    // user data 5. In the old one it is the data type itself.
    if (isNewProtocol) {
      const int64_t index = tabs.userData;
      auto blocks = tabs.dataBlockList;
      // An index outside the list, such as -1, or 2 with two blocks, leaves the selection and the
      // active type as they were.
      if (index >= 0 && static_cast<uint64_t>(index) < blocks->count()) {
        auto block = ns_cast<DataBlockObj>(blocks->objectAtIndex(static_cast<size_t>(index)));
        if (block) {
          activeDataType = block->dataType;
          switch (block->dataType) {
            case kDataTypeWhiteBoard:
            case kDataTypeVote: m_tabBar->selectItemByUserData(block->dataID); break;
            case kDataTypeDesktopShare: selectFirst(kItemTypeDesktopShare, false); break;
            case kDataTypeMediaShare: selectFirst(kItemTypeMediaShare, false); break;
            default: break;
          }
        }
      }
    } else {
      activeDataType = tabs.userData;
      switch (tabs.userData) {
        case kDataTypeWhiteBoard: {
          // Takes the remembered board if there is one, else the one with the lowest tab id. If
          // the remembered board has no tab any more, autoChangeItem takes over.
          auto board = int_LastSelectWBItemID != 0 ? findMeetingDataItem(kItemTypeWhiteBoard, int_LastSelectWBItemID)
                                                   : findFirstMeetingDataItem(kItemTypeWhiteBoard);
          if (!board) m_tabBar->autoChangeItem();
          else if (int_LastSelectWBItemID != board->int_UserData) m_tabBar->selectItemByUserData(board->int_UserData);
          break;
        }
        case kDataTypeDesktopShare: selectFirst(kItemTypeDesktopShare, false); break;
        case kDataTypeMediaShare: selectFirst(kItemTypeMediaShare, false); break;
        case kDataTypeVote: selectFirst(kItemTypeVote, true); break;
        default: m_tabBar->autoChangeItem(); break;
      }
    }
  }
  const bool full = state->IsHaveFullArea();
  m_tabBar->imgBtn_FullScreen->setHidden(full);
  m_tabBar->imgBtn_ExitFullScreen->setHidden(!full);
  auto ids = state->fullArea->idSet;
  // Comes after the layout's decision and overrides it: a full area holding the single id 2 hides
  // the data area even in a layout that shows it.
  if (ids->count() == 1) {
    auto only = ns_cast<NSNumber>(ids->objectAtIndex(0));
    if (only && only->integerValue() == 2) root->setHidden(true);
  }
  if (wbCtrl) wbCtrl->updateWBAccessMode();
}

// Language, size, end -----------------------------------------------------------------------

void KQViewMeetingDataAreaCtrl::languageChanged() {
  for (const auto& [id, ctrl] : m_ctrls) ctrl->languageChanged();
  if (wbCtrl) wbCtrl->languageChanged();
  if (m_closeOtherShareAlert && m_closeOtherShareAlert->buttons().size() == 2) {
    m_closeOtherShareAlert->buttons()[0]->setTitle(Text("mainframeWnd_btn_Cancel"));
    m_closeOtherShareAlert->buttons()[1]->setTitle(Text("mainframeWnd_btn_Ok"));
  }
}

void KQViewMeetingDataAreaCtrl::viewDidResize() {
  for (const auto& [id, ctrl] : m_ctrls) ctrl->viewDidResize();
}

// The flag goes up first, so that posted work and answers still to come, and the whiteboard
// controller's callbacks during its own destroy, find it set and stop.
void KQViewMeetingDataAreaCtrl::destroy() {
  m_destroyed = true;
  if (m_voteManager)
    for (const auto& ctrl : m_voteManager->voteItems)
      if (auto editor = std::dynamic_pointer_cast<KQEditVoteContentVC>(ctrl)) editor->closeUserListWindow();
  BLGCDTimer::cancelTimer(vncResetTimer);
  vncResetTimer.reset();
  isNeedResetVnc = false;
  ClearCtrls();
  if (wbCtrl) wbCtrl->destroy();
  wbCtrl.reset();
  m_closeOtherShareAlert.reset();
  // A running sheet keeps its alert alive: one the data area showed goes with it.
  if (m_alertWBCount) m_alertWBCount->endSheet(NSApplication::kModalResponseAbort);
  m_alertWBCount.reset();
  // The exchange leaves the member empty, so the destructor has nothing to remove a second time.
  for (const Id& token : std::exchange(m_observerTokens, {})) NSNotificationCenter::defaultCenter().removeObserver(token.get());
}

// False means the tab is unknown or no whiteboard. True can come with an empty GUID, and passing a
// null guid just asks whether the tab is a board.
bool KQViewMeetingDataAreaCtrl::whiteBoardFileGuid(int64_t itemId, std::string* guid) {
  auto board = std::dynamic_pointer_cast<KQViewWhiteBoardItemCtrl>(itemCtrl(itemId));
  if (!board) return false;
  if (guid) *guid = board->fileGuid;
  return true;
}
