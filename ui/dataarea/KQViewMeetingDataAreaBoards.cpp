// The data area's whiteboard tabs: the whiteboard controller it makes and the three tab
// callbacks it gives it, the delayed selection of an activated board, the openings of
// boards, pictures and documents with the alert for their errors, the boards' colour,
// zoom and page requests, the unsupported-picture alert and the operations forwarded to
// every whiteboard tab.
#include "ui/dataarea/KQViewMeetingDataAreaCtrl.h"

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSValue.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/dataarea/KQWndLayoutSetCtrl.h"
#include "ui/foundation/models/ChatFileRightsObjects.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/models/WndStateObjects.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"
#include "ui/whiteboard/tabs/KQViewWhiteBoardItemCtrl.h"

namespace {

constexpr int32_t kSupportedDocType = 1;
constexpr uint32_t kActivateExistingMs = 200, kActivateWithDataRightMs = 500;

// A key without a text is returned as it is, so the alert shows the key instead of nothing.
std::string BoardText(const char* key) {
  auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : key;
}

std::shared_ptr<KQWndMainFrameCtrl> MeetingWindow() {
  return KQWndMainFrameCtrl::bExistInstance() ? KQWndMainFrameCtrl::instance() : nullptr;
}

// A data state of 2 means holding the right. A missing container, user manager or local user
// counts as not holding it.
bool LocalHoldsDataRight() {
  auto* data = ConfDataContainerAdaptor::getInstance();
  RoomUserInfoObj local;
  return data && data->userMgr && data->userMgr->getLocalUser(&local) && local.bDataState == 2;
}

uint64_t LocalUserId() {
  auto* data = ConfDataContainerAdaptor::getInstance();
  RoomUserInfoObj local;
  if (!data || !data->userMgr || !data->userMgr->getLocalUser(&local)) return 0;
  return local.dwUserID;
}

}  // namespace

// The callbacks capture a weak pointer because the data area owns the controller and the
// controller holds the callbacks: a strong one would keep both alive. Each also checks
// m_destroyed, since the object can outlive destroy().
void KQViewMeetingDataAreaCtrl::InstallWhiteBoardController() {
  std::weak_ptr<KQViewMeetingDataAreaCtrl> weak = std::static_pointer_cast<KQViewMeetingDataAreaCtrl>(NSObject::shared_from_this());
  wbCtrl = MutiWBCtrl::make();
  // wbCtrl stays null then, which is why the other methods test it before using it.
  if (!wbCtrl) return;
  wbCtrl->init();
  wbCtrl->addWBBlock = [weak](const std::shared_ptr<KQViewWhiteBoardItemCtrl>& tab, uint64_t wbId, const std::string& title,
                              int32_t docType, uint64_t creatorId) {
    auto self = weak.lock();
    if (self && !self->m_destroyed) self->AddBoardTab(tab, wbId, title, docType, creatorId);
  };
  wbCtrl->activeWBBlock = [weak](uint64_t wbId) {
    auto self = weak.lock();
    if (self && !self->m_destroyed) self->ActivateBoard(wbId);
  };
  wbCtrl->closeWBBlock = [weak](uint64_t wbId) {
    auto self = weak.lock();
    if (self && !self->m_destroyed) self->CloseBoardTab(wbId);
  };
}

// Registers the board under its creator, who thereby becomes the tab's user in the strip. When no
// tab could be added nothing else happens. A document type other than 1 still keeps its tab and
// only brings up a message.
void KQViewMeetingDataAreaCtrl::AddBoardTab(const std::shared_ptr<KQViewWhiteBoardItemCtrl>& ctrl, uint64_t wbId,
                                            const std::string& title, int32_t docType, uint64_t creatorId) {
  if (!ctrl) return;
  if (!addMeetingDataItem(ctrl, title, kDataTypeWhiteBoard, wbId, static_cast<int32_t>(creatorId))) return;
  ctrl->languageChanged();
  auto window = MeetingWindow();
  if (!window) return;
  if (docType != kSupportedDocType) window->sheetMsg(BoardText("meetingDataArea_UnSupportWhiteBoard_PPT"), nullptr, nullptr, "");
  if (creatorId == LocalUserId()) {
    // The local user's own board in a split layout: the standard layout shows the data area.
    auto chooser = std::dynamic_pointer_cast<KQWndLayoutSetCtrl>(window->wndCtrl_LayoutSet);
    // Layout mode 3 is the one in which setWndState hides the data area, so a board just opened by
    // the local user would stay out of sight.
    if (chooser && window->MainframeWndState && window->MainframeWndState->layoutMode == 3) {
      chooser->window();
      chooser->itemChange(chooser->item_Standard);
    }
  } else {
    window->syncWndState();
  }
}

// Remembers the board at once but selects its tab later, since the activation can arrive before
// the tab exists. A board that has a tab waits 200 ms, whatever right the user holds; one without
// waits 500 ms for a holder of the data right and is otherwise posted with no delay.
void KQViewMeetingDataAreaCtrl::ActivateBoard(uint64_t wbId) {
  if (wbId == 0) return;
  uint32_t delayMs = LocalHoldsDataRight() ? kActivateWithDataRightMs : 0;
  if (findMeetingDataItem(kItemTypeWhiteBoard, wbId)) delayMs = kActivateExistingMs;
  m_tabBar->setLastSelecteWBItemID(static_cast<int64_t>(wbId));
  // setWndState reads this to find the board to show, so it is set without waiting for the
  // selection.
  int_LastSelectWBItemID = wbId;
  std::weak_ptr<KQViewMeetingDataAreaCtrl> weak = std::static_pointer_cast<KQViewMeetingDataAreaCtrl>(NSObject::shared_from_this());
  auto select = [weak, wbId] {
    if (auto self = weak.lock(); self && !self->m_destroyed) self->SelectActivatedBoard(wbId);
  };
  if (delayMs == 0) NSRunLoop::post(select);
  else NSRunLoop::postAfter(delayMs, select);
}

void KQViewMeetingDataAreaCtrl::SelectActivatedBoard(uint64_t wbId) {
  // The state of now, not of the activation: both may have changed in between.
  auto window = MeetingWindow();
  auto state = window ? window->MainframeWndState : nullptr;
  const int32_t mode = state ? state->layoutMode : 0;
  // A board comes forward when boards are the active type, or when nothing is active yet and the
  // layout is 1, 3, or 2 with 3 in its split area. Without a window the mode is 0, so the split
  // area is not read through a null state.
  const bool show = activeDataType == kDataTypeWhiteBoard ||
                    (activeDataType == 0 && (mode == 1 || mode == 3 || (mode == 2 && state->splitArea->userData == 3)));
  // The tab may have been closed in the meantime; SelectBoardTab ignores a null result.
  if (show) SelectBoardTab(findMeetingDataItem(kItemTypeWhiteBoard, wbId));
}

void KQViewMeetingDataAreaCtrl::SelectBoardTab(const ItemRef& board) {
  // By the board's own tab: a share or vote tab may carry the same number as user data.
  if (auto tab = board ? board->item() : nullptr) m_tabBar->selectItem(tab->itemID());
}

// Removes the tab without the close chain: no right is released and closeWB is not called, as the
// close came from the whiteboard controller itself.
void KQViewMeetingDataAreaCtrl::CloseBoardTab(uint64_t wbId) {
  // Vote and share tabs may carry the same number as their user data.
  if (auto ctrl = findMeetingDataItem(kItemTypeWhiteBoard, wbId)) {
    auto tab = ctrl->item();
    RemoveItem(tab ? tab->itemID() : 0, true);
  } else {
    // A tab can be in the strip with no controller registered. The loop ends after one removal,
    // because RemoveItem changes the list being walked.
    for (const auto& item : m_tabBar->buttonArrayBar()->array_Items())
      if (item->dataType() == kDataTypeWhiteBoard && static_cast<uint64_t>(item->userData()) == wbId &&
          !itemCtrl(item->itemID())) {
        RemoveItem(item->itemID(), true);
        break;
      }
  }
  // After the removal, so that the board just closed no longer counts as an open one.
  closeMarkToolIfNeed();
}

void KQViewMeetingDataAreaCtrl::ObserveBoardRequests() {
  std::weak_ptr<KQViewMeetingDataAreaCtrl> weak = std::static_pointer_cast<KQViewMeetingDataAreaCtrl>(NSObject::shared_from_this());
  // Zoom and colour only while the local user holds the data right; the page always, the
  // whiteboard controller decides.
  struct BoardChoice {
    const char* name;
    const char* key;
    bool needsDataRight;
    void (MutiWBCtrl::*send)(uint64_t, int32_t);
  };
  // Static because the observers keep a reference to their row and run long after this method has
  // returned.
  static const BoardChoice kBoardChoices[] = {
      {"userSetCurPageIndexWBNotification", "nPage", false, &MutiWBCtrl::setWBCurPage},
      {"userSetScaleForWBPageNotification", "nZoom", true, &MutiWBCtrl::setWBScale},
      {"userSetBKColorForWBPageNotification", "nColor", true, &MutiWBCtrl::setWBColor},
  };
  for (const BoardChoice& choice : kBoardChoices) {
    // The tokens are kept so that destroy() or the destructor can unregister the observers.
    m_observerTokens.push_back(NSNotificationCenter::defaultCenter().addObserverForName(
        choice.name, nullptr, nullptr, [weak, &choice](const NSNotification& note) {
          auto self = weak.lock();
          if (!self || self->m_destroyed || !self->wbCtrl) return;
          // The request travels as a dictionary: {dwWBID: 12, nPage: 3} becomes setWBCurPage(12,
          // 3). If either number is missing or of another type, the request is dropped.
          auto info = ns_cast<NSDictionary>(note.object());
          auto board = info ? ns_cast<NSNumber>(info->objectForKey("dwWBID")) : nullptr;
          auto value = info ? ns_cast<NSNumber>(info->objectForKey(choice.key)) : nullptr;
          if (!board || !value) return;
          // Asked at each request, since the right can change hands after the observer was
          // registered.
          if (choice.needsDataRight && !LocalHoldsDataRight()) return;
          (self->wbCtrl.get()->*choice.send)(static_cast<uint32_t>(board->unsignedLongLongValue()),
                                             static_cast<int32_t>(value->integerValue()));
        }));
  }
  m_observerTokens.push_back(NSNotificationCenter::defaultCenter().addObserverForName(
      "DontSupportPictureType", nullptr, nullptr, [weak](const NSNotification&) {
        // Posted, so that the alert opens after the notification has been delivered and not inside
        // the sender's call.
        NSRunLoop::post([weak] {
          if (auto self = weak.lock(); self && !self->m_destroyed) self->ShowUnsupportedPicture();
        });
      }));
}

// Alerts ------------------------------------------------------------------------------------

NSAlert& KQViewMeetingDataAreaCtrl::WBAlert() {
  // Made at first use and shared by the picture alert and the opening errors, so at most one alert
  // is up for both.
  if (!m_alertWBCount) {
    m_alertWBCount = NSAlert::make();
    m_alertWBCount->addButtonWithTitle(BoardText("Common_String_Ok"));
  }
  return *m_alertWBCount;
}

void KQViewMeetingDataAreaCtrl::ShowUnsupportedPicture() {
  NSAlert& alert = WBAlert();
  alert.setMessageText(BoardText("picturewrongfromat"));
  // An alert that is already up is not opened again; it only got the new text.
  if (alert.isSheetRunning() || alert.isRunningModal() || alert.window()->isVisible()) return;
  auto window = MeetingWindow();
  alert.beginSheetModalForWindow(window ? window->window() : nullptr, nullptr);
}

// A null error means success. The active type then becomes whiteboard, which lets
// SelectActivatedBoard bring the new board forward when its activation arrives. On failure the
// type stays as it was.
bool KQViewMeetingDataAreaCtrl::OpeningSucceeded(const std::shared_ptr<NSError>& error) {
  if (!error) {
    activeDataType = kDataTypeWhiteBoard;
    return true;
  }
  NSAlert& alert = WBAlert();
  auto text = ns_cast<NSString>(error->userInfo()->objectForKey("errorInfo"));
  alert.setMessageText(text ? text->utf8() : "");
  UiLogLine("whiteboard opening failed: %s", alert.messageText().c_str());
  if (!alert.isSheetRunning() && !alert.isRunningModal() && !alert.window()->isVisible()) {
    // Held: a modal run outlives a destroy that the alert's own button may start.
    auto keep = m_alertWBCount;
    keep->runModal();
  }
  return false;
}

// Openings ----------------------------------------------------------------------------------

void KQViewMeetingDataAreaCtrl::newWBWithOperateRightsData(const std::shared_ptr<OperateRightsDataObj>& granted) {
  if (!wbCtrl) return UiLogLine("new whiteboard: no whiteboard controller");
  // The call returns just an error; the tab arrives separately through addWBBlock.
  OpeningSucceeded(wbCtrl->newWBWithOperateRightsData(granted));
}

void KQViewMeetingDataAreaCtrl::newPictureWithOperateRightsData(const std::shared_ptr<OperateRightsDataObj>& granted,
                                                                const std::string& filePath) {
  if (!wbCtrl) return UiLogLine("new picture: no whiteboard controller");
  // The grant is read here, unlike in the neighbouring openings, which pass it on as it is.
  if (!granted) return;
  OpeningSucceeded(wbCtrl->newPictureWithUserID(granted->user, granted->rights_index, filePath));
}

void KQViewMeetingDataAreaCtrl::convertWithFilePath(const std::string& filePath,
                                                    const std::shared_ptr<OperateRightsDataObj>& granted) {
  if (!wbCtrl) return UiLogLine("document conversion: no whiteboard controller");
  OpeningSucceeded(wbCtrl->convertWithFilePath(filePath, granted));
}

KQViewMeetingDataAreaCtrl::ItemRef KQViewMeetingDataAreaCtrl::OpenDocumentTab(const std::shared_ptr<FileListItemObj>& file) const {
  const std::string guid = file && file->guidFile ? file->guidFile->utf8() : std::string();
  // Tabs that hold no document have no GUID: a file without one is none of them.
  if (guid.empty()) return nullptr;
  for (const auto& [id, ctrl] : m_ctrls)
    if (ctrl->fileGuid == guid) return ctrl;
  return nullptr;
}

bool KQViewMeetingDataAreaCtrl::isShowWithFileListObj(const std::shared_ptr<FileListItemObj>& file) const {
  return OpenDocumentTab(file) != nullptr;
}

bool KQViewMeetingDataAreaCtrl::newDocumentWithFileListObj(const std::shared_ptr<FileListItemObj>& file,
                                                           const std::shared_ptr<OperateRightsDataObj>& granted) {
  if (!file) return false;
  // An open document is selected instead of opened twice. This needs no whiteboard controller, so
  // it comes before that test, and the grant goes unused.
  if (auto open = OpenDocumentTab(file)) {
    SelectBoardTab(open);
    return true;
  }
  if (!wbCtrl) {
    UiLogLine("open document: no whiteboard controller");
    return false;
  }
  return OpeningSucceeded(wbCtrl->newDocumentWithFileListObj(file, false, granted));
}

void KQViewMeetingDataAreaCtrl::cancelFileConvert(uint32_t fileId) {
  if (wbCtrl) wbCtrl->cancelFileConvert(fileId);
}

// Forwarding ----------------------------------------------------------------------------------

void KQViewMeetingDataAreaCtrl::activeWB(uint64_t whiteboardId) {
  if (wbCtrl) wbCtrl->activeWB(whiteboardId);
  else UiLogLine("activeWB %llu: no whiteboard controller", static_cast<unsigned long long>(whiteboardId));
}

void KQViewMeetingDataAreaCtrl::resetWBTopLeft() {
  // Share and vote tabs fail the cast and are passed over.
  for (const auto& [id, ctrl] : m_ctrls)
    if (auto* board = dynamic_cast<KQViewWhiteBoardItemCtrl*>(ctrl.get())) board->resetWBTopLeft();
}

void KQViewMeetingDataAreaCtrl::UpdateWBBtnPage(bool enabled) {
  for (const auto& [id, ctrl] : m_ctrls)
    if (auto* board = dynamic_cast<KQViewWhiteBoardItemCtrl*>(ctrl.get()); board && board->popBtn_Page)
      board->popBtn_Page->setEnabled(enabled);
}

void KQViewMeetingDataAreaCtrl::SetCurPage(uint64_t wbId, int32_t page) {
  if (auto* board = dynamic_cast<KQViewWhiteBoardItemCtrl*>(findMeetingDataItem(kItemTypeWhiteBoard, wbId).get()))
    board->SetCurPage(page);
}

std::shared_ptr<NSView> KQViewMeetingDataAreaCtrl::GetWndHandle(uint64_t wbId) const {
  auto* board = dynamic_cast<KQViewWhiteBoardItemCtrl*>(findMeetingDataItem(kItemTypeWhiteBoard, wbId).get());
  return board ? board->view_BottomArea : nullptr;
}

// Forgets the remembered board and the active type but leaves the tabs open; with type 0 the
// layout alone decides whether the next activated board is shown.
void KQViewMeetingDataAreaCtrl::ClearWB() {
  int_LastSelectWBItemID = 0;
  activeDataType = 0;
}

int32_t KQViewMeetingDataAreaCtrl::getWBHeight() { return wbCtrl ? wbCtrl->getWBHeight() : 0; }

// The state is reduced to on or off: 1 and 2 both arrive as true.
void KQViewMeetingDataAreaCtrl::OnUserWBMarkState(uint64_t userId, uint8_t markState) {
  if (wbCtrl) wbCtrl->OnUserWBMarkState(userId, markState != 0);
}
