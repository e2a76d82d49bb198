// The share, more and translation pop-up menus and the shares behind them: desktop
// hosting and its window moves, a new whiteboard, a picture or document, a new vote,
// and the chat pop-out of the full-screen layout.
#include <filesystem>
#include <system_error>

#include "platform/appkit/NSAlert.h"
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSOpenPanel.h"
#include "ui/app/GlobalMethods.h"
#include "ui/app/KQMediaAuthorizationManager.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/MeetingRoomStateAdaptor.h"
#include "ui/bridges/adaptors/TranslateEngineAdaptor.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/bridges/objects/TranslateObjects.h"
#include "ui/bridges/permissions/PermissionHelpers.h"
#include "ui/bridges/permissions/RolePermissionManager.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/models/WndStateObjects.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/foundation/widgets/KQMenuCell.h"
#include "ui/foundation/widgets/KQMenuController.h"
#include "ui/foundation/widgets/KQSelMenuCell.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"

namespace {

// The terminal whose screen share the window hosts for it.
constexpr int32_t kHostedTerminalType = 16;
// Passed to sharedWithLayoutRights as the rights asked for: shareScreen asks with the first,
// createWB and the picture branch of sharePickedFile with the second.
constexpr int32_t kDesktopRights = 4, kWhiteboardRights = 6;

// A key without a string comes back as the key itself, so a caller gets a text to show in either
// case.
std::string ShareText(const char* key) {
  auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : key;
}

// A null image name leaves that image out, as in the more menu's cells. The cell does nothing
// until cellWithTarget gives it a target and an action name.
std::shared_ptr<KQMenuCell> ShareCell(const char* key, const char* normal, const char* hot) {
  return KQMenuCell::make(ShareText(key), normal ? NSImage::imageNamed(normal) : nullptr,
                          hot ? NSImage::imageNamed(hot) : nullptr);
}

// Takes null, so the result of locking an expired weak pointer can be passed straight in.
void CloseMenuWindow(const std::shared_ptr<KQMenuController>& menu) {
  if (!menu) return;
  if (auto w = menu->window(); w && w->isVisible()) menu->close();
}

// Never returns null: without a user manager the object keeps its default values. Each call makes
// a new object, so a caller holds the values of that moment.
std::shared_ptr<RoomUserInfoObj> ShareLocalUser() {
  auto local = std::make_shared<RoomUserInfoObj>();
  auto* data = ConfDataContainerAdaptor::getInstance();
  if (data->userMgr) data->userMgr->getLocalUser(local.get());
  return local;
}

std::shared_ptr<SharePermissionHelper> SharePermissions() { return RolePermissionManager::shared().shareHelper(); }

}  // namespace

// The whiteboard and desktop cells are made even when the right is missing and only their adding
// depends on it, so both members are set once this has run. The three action names given here are
// among those performShareAction knows.
void KQWndMainFrameCtrl::initShareMenuController() {
  shareMenu = KQMenuController::make();
  auto target = std::static_pointer_cast<NSResponder>(NSObject::shared_from_this());
  auto share = SharePermissions();
  wbShare = ShareCell("mainmenu_MenuItem_WhiteBoard", "sharemenu_whiteboard", "sharemenu_whiteboard_sel");
  wbShare->cellWithTarget(target, "createWB");
  if (share && share->whiteBoard()) shareMenu->addMenuItem(wbShare);
  // Cleared first, so that a rebuild after the document right went does not keep the cell of the
  // earlier menu.
  docShare = nullptr;
  if (share && share->document()) {
    // The title follows the same test as the picker's file types in documentShareImp: documents
    // for a public login, pictures otherwise.
    docShare = ShareCell(GlobalMethods::isPublicLogin() ? "mainmenu_MenuItem_document" : "mainmenu_MenuItem_pictures",
                    "sharemenu_doc", "sharemenu_doc_sel");
    docShare->cellWithTarget(target, "onDocumentShare");
    shareMenu->addMenuItem(docShare);
  }
  vncShare = ShareCell("mainmenu_MenuItem_DesktopShare", "sharemenu_screen", "sharemenu_screen_sel");
  vncShare->cellWithTarget(target, "onDesktopShare");
  if (share && share->screen()) shareMenu->addMenuItem(vncShare);
}

// Runs at each opening from showMoreMenu, so the rights are those of that moment. Ending the
// meeting and voting need a right, the other two cells are always added.
void KQWndMainFrameCtrl::initMoreMenuController() {
  moreMenu = KQMenuController::make();
  auto target = std::static_pointer_cast<NSResponder>(NSObject::shared_from_this());
  auto end = ShareCell("EndMeeting", nullptr, nullptr);
  end->cellWithTarget(target, "endMeeting");
  auto vote = ShareCell("ElectronicVoting", nullptr, nullptr);
  vote->cellWithTarget(target, "createNewVote");
  applyAdmin = ShareCell("mainmenu_MenuItem_ApplyChair", nullptr, nullptr);
  applyAdmin->cellWithTarget(target, "onApplyChair:");
  updateChairItemTitle();
  auto settings = ShareCell("mainmenu_MenuItem_SystemSet", nullptr, nullptr);
  settings->cellWithTarget(target, "showPreferences");
  auto participant = RolePermissionManager::shared().participantHelper();
  auto share = SharePermissions();
  if (participant && participant->isCloseMeeting()) moreMenu->addMenuItem(end);
  if (share && share->isVoteShare()) moreMenu->addMenuItem(vote);
  moreMenu->addMenuItem(applyAdmin);
  moreMenu->addMenuItem(settings);
}

// Returns early without a current room or with its languages switched off. If no menu was built
// before, TranslationMenu is still null then and showMenu shows nothing.
void KQWndMainFrameCtrl::initTranslationMenuController() {
  RoomInfoObj room;
  if (!ConfDataContainerAdaptor::getInstance()->getCurrentRoomInfo(&room) || !room.bEnableMultiLanguage) return;
  if (!TranslationMenu) TranslationMenu = KQMenuController::make();
  // The controller is reused from one opening to the next; without this the languages would be
  // listed again below the old ones.
  TranslationMenu->delAllMenuItem();
  auto local = ShareLocalUser();
  // A user with no language set gives an empty code, so no listed language that has a code is
  // ticked.
  const std::string current = local->strLanguage ? local->strLanguage->utf8() : "";
  auto engine = translateEngine ? translateEngine : TranslateEngineAdaptor::shared();
  auto languages = engine ? engine->getTranslateLanguageList() : nullptr;
  if (!languages) return;
  // The menu holds its cells and each cell its handler: a strong pointer in the handler would
  // close that ring and keep the menu alive for good.
  std::weak_ptr<KQMenuController> menu = TranslationMenu;
  const uint64_t userId = local->dwUserID;
  for (const Id& item : languages->items()) {
    auto language = std::dynamic_pointer_cast<TranslateLanguageObj>(item);
    if (!language) continue;
    const std::string code = language->lan_code->utf8();
    auto cell = KQSelMenuCell::make(language->lan_desc->utf8(), NSImage::imageNamed("menu_sel"));
    cell->setSelect(code == current);
    // The choice goes to the engine the list came from, even if translateEngine has been replaced
    // while the menu was open.
    cell->setSelectHandle([engine, menu, userId, code](const std::shared_ptr<KQSelMenuCell>&) {
      engine->writeSetReceiveLanguageWithUserID(userId, code);
      CloseMenuWindow(menu.lock());
    });
    TranslationMenu->addMenuItem(cell);
  }
}

// The titles passed in are only stored. The text on the cells is read again through ShareText, so
// the string table must already be in the new language when this is called.
void KQWndMainFrameCtrl::shareMenuLanguageChanged(const std::vector<std::string>& titles) {
  shareMenuTitles = titles;
  // Each cell by its own key: which cells the menu holds depends on the rights, the
  // titles' order does not.
  if (wbShare) wbShare->setCellTitle(ShareText("mainmenu_MenuItem_WhiteBoard"));
  if (docShare)
    docShare->setCellTitle(ShareText(GlobalMethods::isPublicLogin() ? "mainmenu_MenuItem_document" : "mainmenu_MenuItem_pictures"));
  if (vncShare) vncShare->setCellTitle(ShareText("mainmenu_MenuItem_DesktopShare"));
}

void KQWndMainFrameCtrl::permissionUpdateShareMenu() {
  if (!wbShare || !docShare || !vncShare || !shareMenu) return;
  auto share = SharePermissions();
  auto keep = [this](const std::shared_ptr<KQMenuCell>& cell, bool wanted) {
    if (wanted) shareMenu->addMenuItem(cell);
    else shareMenu->delMenuItem(cell);
  };
  // A missing helper counts as a missing right and takes the cell out.
  keep(wbShare, share && share->whiteBoard());
  // Outside a public login the document cell is left as initShareMenuController placed it.
  if (GlobalMethods::isPublicLogin()) keep(docShare, share && share->document());
  keep(vncShare, share && share->screen());
}

// Places the menu in screen coordinates, where y grows upwards. With the item at (100, 800) and a
// menu 120 wide and 150 high, the plain case gives (100, 650): the menu's top edge meets the
// item's bottom edge. The more menu moves left to 100 - 60 - 6 = 34 and, unless it hangs below,
// up: with three cells to 800 + 75 = 875, with two cells and a height of 100 to 800 + 80 = 880.
void KQWndMainFrameCtrl::showMenu(const std::shared_ptr<KQMenuController>& menu,
                                  const std::weak_ptr<KQWidgetToolBarItem>& anchor, bool more) {
  if (!menu || !isWindowLoaded()) return;
  menu->showWindow(nullptr);
  auto w = window();
  auto menuWindow = menu->window();
  if (!menuWindow) return;
  // As a child the menu stays above the main window and moves along with it.
  w->addChildWindow(menuWindow, NSWindowOrderingMode::kAbove);
  auto item = anchor.lock();
  // With the toolbar item gone the menu is already on screen and simply stays where it opened.
  if (!item || !toolBar_Main) return;
  // A null view means the window's own coordinates; the next step takes them on to the screen's.
  const NSRect inWindow = toolBar_Main->convertRectToView(item->frame(), nullptr);
  const NSRect r = w->convertRectToScreen(inWindow);
  const double width = menuWindow->frame().size.width, height = menuWindow->frame().size.height;
  NSPoint origin{r.origin.x, r.origin.y - height};
  if (more) {
    origin.x = r.origin.x - width * 0.5 - 6;
    // True when the full-screen toolbar starts exactly where the main area ends, at the area's top
    // edge. The menu then keeps the downward position worked out above.
    const bool hangsBelow = isMainframeFullScreen() && view_MainFrameArea &&
                            toolBar_Main->frame().origin.y == view_MainFrameArea->frame().size.height;
    if (!hangsBelow) origin.y = r.origin.y + height * (menu->menuCells().size() > 2 ? 0.5 : 0.8);
  }
  menuWindow->setFrameOrigin(origin);
}

// Unlike the translation and more menus, this one is not rebuilt on opening; changes in the rights
// reach it through permissionUpdateShareMenu.
void KQWndMainFrameCtrl::showShareMenu() { showMenu(shareMenu, toolbarItem_Share, false); }

void KQWndMainFrameCtrl::showTranslationMenu() {
  initTranslationMenuController();
  showMenu(TranslationMenu, toolbarItem_Translation, false);
}

void KQWndMainFrameCtrl::showMoreMenu() {
  initMoreMenuController();
  showMenu(moreMenu, toolbarItem_More, true);
}

// The share right is tested before the system's screen recording permission, so a user without the
// right gets the sheet and the permission check does not run.
void KQWndMainFrameCtrl::onDesktopShare() {
  auto share = SharePermissions();
  if (!share || !share->screenShare()) return showNoPermissionSheet();
  const bool allowed = KQMediaAuthorizationManager::screenRecordAuthorizationCheck(1);
  // Closed before the result is looked at, so the menu also goes when screen recording is refused.
  CloseMenuWindow(shareMenu);
  if (!allowed) return;
  // The picker is modeless here: a share of the desktop takes its place.
  if (docPanel && docPanel->isVisible()) docPanel->cancel();
  shareScreen();
}

// Only asks for the rights; hosting begins in the answer. The sharing state is read before the
// request, so a user who was sharing already is not made to start hosting a second time.
void KQWndMainFrameCtrl::shareScreen() {
  auto snapshot = ShareLocalUser();
  // Held weakly: an answer that comes after the window went must not report a hosting.
  std::weak_ptr<KQWndMainFrameCtrl> weak = self();
  RolePermissionManager::shared().sharedWithLayoutRights(
      RolePermissionManager::kApply, kDesktopRights, int32_t(snapshot->dwUserID), 0,
      [weak, wasSharing = snapshot->bVNCState](bool granted, const std::shared_ptr<OperateRightsDataObj>&) {
        auto ctrl = weak.lock();
        if (ctrl && granted && wasSharing == 0) ctrl->startVncHost();
      });
}

// The order matters: the shown data is cleared first, then the window gets out of the way, then
// the menu, the data area and the adaptor hear of state 2, and the hosting layout comes last.
// Without a loaded window only the window's move is skipped.
void KQWndMainFrameCtrl::startVncHost() {
  auto w = isWindowLoaded() ? window() : nullptr;
  // The cleared state is applied from a copy of its own: an application later in the
  // loop must not see the hosting layout set below.
  if (MainframeWndState && MainframeWndState->fullDataBlock->dataID != 0) {
    auto cleared = std::make_shared<RoomWndStateObj>();
    cleared->copy(*MainframeWndState);
    cleared->fullDataBlock->dataType = 0;
    cleared->fullDataBlock->dataID = 0;
    cleared->fullDataBlock->userData = 0;
    // Written back to the held state as well, because vncHostWndstateChange starts from a copy of
    // it and would otherwise bring the old data block back.
    MainframeWndState->fullDataBlock->copy(*cleared->fullDataBlock);
    meetingRoomWndStateChanged(cleared);
  }
  if (w) {
    // macOS does not miniaturize a window in full screen, so such a window leaves full screen
    // instead, and the flag records that it did.
    if (isMainframeFullScreen()) {
      w->performAction("toggleFullScreen:", nullptr);
      vncAllWindowExitFullScreen = true;
    } else {
      w->performAction("performMiniaturize:", nullptr);
    }
  }
  isVncHostMiniaturize = true;
  didVncHost = true;
  if (auto* menu = MeetingServices::mainMenu()) menu->updateDesktopShareMenuItem(2);
  const uint64_t own = ShareLocalUser()->dwUserID;
  if (viewCtrl_MeetingDataArea) viewCtrl_MeetingDataArea->UserVNCState(own, 2);
  if (m_adaptor) m_adaptor->UserVNCState(own, 2);
  vncHostWndstateChange();
}

void KQWndMainFrameCtrl::vncHostWndstateChange() {
  if (!MainframeWndState) return;
  auto state = std::make_shared<RoomWndStateObj>();
  state->copy(*MainframeWndState);
  // Mode 2 is kept and every other becomes 1: 0 and 3 both turn into 1.
  if (state->layoutMode != 2) state->layoutMode = 1;
  state->fullArea->style = 0;
  // Emptied first, so that 1 is the only id in the full area.
  state->fullArea->idSet->removeAllObjects();
  state->fullArea->idSet->addObject(NSNumber::numberWithInteger(1));
  onWndStateChanged(state);
}

// For a virtual user this client's own hosting flag, menu item and data area stay untouched, since
// its own share may still be running. Both paths then report state 0 to the adaptor and apply the
// window state again.
void KQWndMainFrameCtrl::stopVncHost(uint64_t userId, bool isVirtual) {
  if (isVirtual) {
    // Only the share of a terminal the window hosts for is stopped on its behalf.
    RoomUserInfoObj user;
    auto* data = ConfDataContainerAdaptor::getInstance();
    const bool found = data->userMgr && data->userMgr->getUser(userId, &user);
    if (!found || user.TerminalType != kHostedTerminalType) {
      UiLogLine("stopVncHost: user %llu is no hosted terminal; nothing stopped", static_cast<unsigned long long>(userId));
      return;
    }
  } else {
    didVncHost = false;
    if (auto* menu = MeetingServices::mainMenu()) menu->updateDesktopShareMenuItem(0);
    if (viewCtrl_MeetingDataArea) viewCtrl_MeetingDataArea->UserVNCState(userId, 0);
  }
  if (m_adaptor) m_adaptor->UserVNCState(userId, 0);
  onWndStateChanged(MainframeWndState);
}

void KQWndMainFrameCtrl::shareScreenShowDesktop() {
  if (auto w = isWindowLoaded() ? window() : nullptr) {
    // A window still on its way into full screen is miniaturized too; only one that has settled
    // there is toggled out.
    if (!isMainframeFullScreen() || isWorkingToFullScreen) w->performAction("performMiniaturize:", nullptr);
    else w->performAction("toggleFullScreen:", nullptr);
  }
  isVncHostMiniaturize = true;
}

// The menu closes without waiting for the answer. A refusal ends quietly, a grant passes its
// record on to the new board.
void KQWndMainFrameCtrl::createWB() {
  std::weak_ptr<KQWndMainFrameCtrl> weak = self();
  RolePermissionManager::shared().sharedWithLayoutRights(
      RolePermissionManager::kApply, kWhiteboardRights, int32_t(ShareLocalUser()->dwUserID), 0,
      [weak](bool granted, const std::shared_ptr<OperateRightsDataObj>& record) {
        if (auto ctrl = weak.lock(); ctrl && granted) ctrl->createWBImpWithOperateRightsData(record);
      });
  CloseMenuWindow(shareMenu);
}

// Runs when the rights are granted, so the local permission is tested at that moment and not when
// the menu cell was clicked.
void KQWndMainFrameCtrl::createWBImpWithOperateRightsData(const std::shared_ptr<OperateRightsDataObj>& record) {
  auto share = SharePermissions();
  if (!share || !share->whiteBoardShare()) return showNoPermissionSheet();
  auto w = isWindowLoaded() ? window() : nullptr;
  if (w && !w->isVisible()) {
    w->center();
    showWindow(nullptr);
    if (MainframeWndState) {
      auto& tab = *MainframeWndState->tabArea;
      // Here userData is the index of a tab. The sign is tested before the cast, as -1 would turn
      // into a huge size_t; with two blocks, 0 and 1 pass and 2 is skipped.
      if (tab.userData >= 0 && size_t(tab.userData) < tab.dataBlockList->count())
        if (auto block = std::dynamic_pointer_cast<DataBlockObj>(tab.dataBlockList->objectAtIndex(size_t(tab.userData))))
          block->dataType = 1;
    }
  }
  if (viewCtrl_MeetingDataArea) viewCtrl_MeetingDataArea->newWBWithOperateRightsData(record);
}

// The picker opens without blocking, so the menu closes while the user is still choosing.
void KQWndMainFrameCtrl::onDocumentShare() {
  documentShareImp();
  CloseMenuWindow(shareMenu);
}

void KQWndMainFrameCtrl::documentShareImp() {
  auto share = SharePermissions();
  if (!share || !share->whiteBoardShare()) return showNoPermissionSheet();
  IFileModel* files = MeetingServices::fileModel();
  // Kept in a member so that onDesktopShare can find an open picker and cancel it.
  docPanel = NSOpenPanel::openPanel();
  // Without a file model no type list is set on the panel.
  if (files) docPanel->setAllowedFileTypes(GlobalMethods::isPublicLogin() ? files->allowedFiles() : files->allowedImg());
  // A file outside the list can therefore come through; sharePickedFile judges it by its extension
  // and only logs one it cannot place.
  docPanel->setAllowsOtherFileTypes(true);
  std::weak_ptr<KQWndMainFrameCtrl> weak = self();
  // The panel holds this handler, so a strong pointer to the panel inside it would keep the panel
  // alive through itself.
  std::weak_ptr<NSOpenPanel> weakPanel = docPanel;
  const bool begun = docPanel->beginWithCompletionHandler([weak, weakPanel](long response) {
    auto ctrl = weak.lock();
    auto panel = weakPanel.lock();
    // A cancelled picker, also one cancelled by onDesktopShare, answers with something other than
    // kOK and shares nothing.
    if (!ctrl || !panel || response != NSOpenPanel::kOK) return;
    ctrl->sharePickedFile(panel->URL());
  });
  if (!begun) UiLogLine("documentShareImp: the file picker did not start");
}

void KQWndMainFrameCtrl::sharePickedFile(const std::string& path) {
  // A path typed into the chooser may name nothing: say so and open nothing, rather than
  // an empty board titled with the path.
  std::error_code failed;
  // The form with an error code does not throw: a missing path, a directory or an unreadable
  // parent folder all give false.
  if (!std::filesystem::is_regular_file(path, failed)) {
    UiLogLine("sharePickedFile: %s is not a readable file", path.c_str());
    std::string message = ShareText("shareFileNotFound");
    // Only the file's name goes into the text: /tmp/a.png is shown as a.png. A text without the
    // placeholder is shown as it is.
    const size_t slot = message.find("%@");
    if (slot != std::string::npos) message.replace(slot, 2, std::filesystem::path(path).filename().string());
    const std::string button = ShareText("mainframeWnd_btn_IKnow");
    return sheetMsg(message, &button, std::static_pointer_cast<NSResponder>(NSObject::shared_from_this()), "onIKnow");
  }
  IFileModel* files = MeetingServices::fileModel();
  // A dot counts only after the last slash: "/a.b/file" has its dot at 2 and its slash at 4 and so
  // no extension, while "/tmp/x.tar.gz" gives "gz".
  const size_t slash = path.find_last_of('/'), dot = path.find_last_of('.');
  const std::string extension =
      dot == std::string::npos || (slash != std::string::npos && dot < slash) ? "" : path.substr(dot + 1);
  // Kind 1 needs whiteboard rights and opens in the answer, which is why the path is copied into
  // the callback. Kind 2 goes to conversion without such a request. A missing file model gives 0
  // and ends in the log line.
  const int kind = files ? files->isSupportFile(extension) : 0;
  if (kind == 1) {
    std::weak_ptr<KQWndMainFrameCtrl> weak = self();
    RolePermissionManager::shared().sharedWithLayoutRights(
        RolePermissionManager::kApply, kWhiteboardRights, int32_t(ShareLocalUser()->dwUserID), 0,
        [weak, path](bool granted, const std::shared_ptr<OperateRightsDataObj>& record) {
          auto ctrl = weak.lock();
          if (ctrl && granted && ctrl->viewCtrl_MeetingDataArea)
            ctrl->viewCtrl_MeetingDataArea->newPictureWithOperateRightsData(record, path);
        });
  } else if (kind == 2) {
    if (viewCtrl_MeetingDataArea) viewCtrl_MeetingDataArea->convertWithFilePath(path, nullptr);
  } else {
    UiLogLine("sharePickedFile: \"%s\" is neither a picture nor a document the room converts", extension.c_str());
  }
}

void KQWndMainFrameCtrl::createNewVote() {
  createVote();
  CloseMenuWindow(moreMenu);
}

void KQWndMainFrameCtrl::createVote() {
  // The more menu may have been built before the right was taken away.
  auto share = SharePermissions();
  if (!share || !share->isVoteShare()) return showNoPermissionSheet();
  // Without an adaptor the vote is created with the id 0.
  const uint64_t voteId = m_adaptor ? m_adaptor->voteID() : 0;
  IMultipleVoteManage* votes = viewCtrl_MeetingDataArea ? viewCtrl_MeetingDataArea->voteManager() : nullptr;
  if (!votes) return;
  // An empty text means the vote was created; anything else is the message for the user.
  const std::string error = votes->createNewVote(voteId);
  if (error.empty()) return;
  // Held in a member because the sheet is still open when this method returns.
  voteAlert = NSAlert::make();
  voteAlert->setMessageText(error);
  voteAlert->addButtonWithTitle(ShareText("mainframeWnd_btn_Ok"));
  voteAlert->beginSheetModalForWindow(isWindowLoaded() ? window() : nullptr, nullptr);
}

// Moves the one chat view into the pop-out window instead of making a second one;
// restoreChatWindow brings it back.
void KQWndMainFrameCtrl::makePopupChatWindow() {
  auto area = viewCtrl_Chat ? viewCtrl_Chat->chatAreaView() : nullptr;
  if (!area || !wnd_ChatPopWindow) return;
  auto content = wnd_ChatPopWindow->contentView();
  // A second call would otherwise record the pop-out's own content view as the place to return to.
  if (area->window() == wnd_ChatPopWindow) return;
  // Both values must be read before the view is moved: removal clears its superview, and setFrame
  // overwrites its old frame.
  chatAreaHome = area->superview();
  chatAreaHomeFrame = area->frame();
  const NSRect frame = wnd_ChatPopWindow->frame();
  // A window of 400 by 522 gives the area 400 by 500, set at the lower left corner.
  area->setFrame(NSMakeRect(0, 0, frame.size.width, frame.size.height - 22));
  area->removeFromSuperview();
  content->addSubview(area);
}

// Does nothing unless the chat area is in the pop-out now, so repeated calls do no harm.
void KQWndMainFrameCtrl::restoreChatWindow() {
  auto area = viewCtrl_Chat ? viewCtrl_Chat->chatAreaView() : nullptr;
  if (!area || !wnd_ChatPopWindow || area->window() != wnd_ChatPopWindow) return;
  if (wnd_ChatPopWindow->isVisible()) wnd_ChatPopWindow->close();
  viewCtrl_Chat->restoreFromPopWindow();
  // A panel that does not take its area back itself gets it where it was.
  auto home = chatAreaHome.lock();
  // If the old parent no longer exists, the area stays wherever restoreFromPopWindow left it.
  if (home && area->superview() != home) {
    area->removeFromSuperview();
    home->addSubview(area);
    area->setFrame(chatAreaHomeFrame);
  }
}

// Only shows the window. The chat area gets there through makePopupChatWindow, which has to run
// first for the window to hold it.
void KQWndMainFrameCtrl::showChatWindow() {
  if (!wnd_ChatPopWindow || wnd_ChatPopWindow->isVisible() || !isWindowLoaded()) return;
  window()->addChildWindow(wnd_ChatPopWindow, NSWindowOrderingMode::kAbove);
  wnd_ChatPopWindow->makeKeyAndOrderFront();
}

// Names must match to the letter, the closing colon included. True means the name was known, not
// that a share began: the method called may still refuse for lack of a right.
bool KQWndMainFrameCtrl::performShareAction(const std::string& action) {
  if (action == "createWB") createWB();
  else if (action == "onDocumentShare") onDocumentShare();
  else if (action == "onDesktopShare") onDesktopShare();
  else if (action == "createNewVote") createNewVote();
  else if (action == "showPreferences") showPreferences();
  else if (action == "openRecordFile:") openRecordFile();
  else if (action == "recordCanle:") recordCanle();
  else if (action == "onRecordOkButtnClicked:") onRecordOkButtnClicked();
  else return false;
  return true;
}
