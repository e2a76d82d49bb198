// Rights-driven controls: each update asks the permission helpers and the local user
// anew (nothing is cached), the toolbar dispatcher turns a click into its action or into
// the apply window or the no-permission panel, and the main menu's meeting entries are
// pointed at the window while it exists.
#include "ui/app/login/KQWndLoginCtrl.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/ConfRecorderAdaptor.h"
#include "ui/bridges/adaptors/MeetingRoomStateAdaptor.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/bridges/adaptors/VideoChannelMgrAdaptor.h"
#include "ui/bridges/objects/ConfigObjects.h"
#include "ui/bridges/permissions/PermissionHelpers.h"
#include "ui/bridges/permissions/RolePermissionManager.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/widgets/KQMenuController.h"
#include "ui/foundation/windows/NSAlertAdditions.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"
#include "platform/appkit/NSMenu.h"
#include "platform/foundation/NSValue.h"

namespace {

// Falls back to the key itself when there is no text for it.
std::string RightsText(const std::string& key) {
  auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : key;
}

// Fills a new object at each call and does not return null; without a user manager the caller gets
// a default-constructed user. The callers below dereference the result unchecked and rely on this.
std::shared_ptr<RoomUserInfoObj> RightsLocalUser() {
  auto local = std::make_shared<RoomUserInfoObj>();
  auto* data = ConfDataContainerAdaptor::getInstance();
  if (data->userMgr) data->userMgr->getLocalUser(local.get());
  return local;
}

// The state of the local user's first camera; 0 without one.
uint8_t FirstCameraState(const RoomUserInfoObj& user) {
  auto channels = user.vclMgr ? user.vclMgr->getChannelMap() : nullptr;
  auto first = KQWndMainFrameCtrl::lowestCamera(channels.get());
  return first ? first->bState : 0;
}

void ShowItem(const std::weak_ptr<KQWidgetToolBarItem>& weak, const std::vector<NSImageRef>& images,
          const std::string& textKey, bool enabled) {
  auto item = weak.lock();
  if (!item) return;
  // Any number of images other than four leaves the present images alone; the text and the enabled
  // state are still set.
  if (images.size() == 4) item->setItemImages(images[0], images[1], images[2], images[3]);
  item->setText(RightsText(textKey));
  item->setEnable(enabled);
}

}  // namespace

void KQWndMainFrameCtrl::updateUserRightData() {
  if (m_destroyed) return;
  auto local = RightsLocalUser();
  if (viewCtrl_StatusBar) viewCtrl_StatusBar->OnUserUpdateInfo(local);
  // Has to run before the menu update below: the speaker entry copies the enabled state that this
  // call has just set on the toolbar's speak item.
  updateUIWithPermission();
  if (playRecordItem) playRecordItem->setText(RightsText("record_Pause"), RightsText("record_Stop"), RightsText("record_Restore"));
  auto presenter = RolePermissionManager::shared().presenterHelper();
  if (ctrl_MainMenu) {
    ctrl_MainMenu->updateChairMenuItem(presenter && presenter->applyAdmin(), local->bUserRight == 3);
    auto speak = toolbarItem_Speak.lock();
    // A user without an audio channel is passed on as state 0, the same fallback
    // updateUIWithAudioPermission uses.
    ctrl_MainMenu->updateSpeakerMenuItem(speak && speak->enable(), local->audioChannel ? local->audioChannel->bState : 0);
    ctrl_MainMenu->updateDesktopShareMenuItem(local->bVNCState);
  }
  if (viewCtrl_MeetingDataArea) viewCtrl_MeetingDataArea->UpdateWBBtnPage(local->bDataState == 2);
}

// Refreshes each group of controls in turn. Every one of these methods fetches its own helper or
// user and checks m_destroyed itself, so they can also be called singly.
void KQWndMainFrameCtrl::updateUIWithPermission() {
  updateUIWithSharePermission();
  updateUIWithLocalPermission();
  updateUIWithAudioPermission();
  updateUIWithVideoPermission();
  updateUIWithPresenterPermission();
}

void KQWndMainFrameCtrl::updateUIWithSharePermission() {
  if (m_destroyed) return;
  auto share = RolePermissionManager::shared().shareHelper();
  const bool enabled = share && share->enable();
  if (auto item = toolbarItem_Share.lock()) item->setEnable(enabled);
  // Losing the share right also ends what the local user is sharing; disabling the button alone
  // would leave running shares open.
  if (!enabled && viewCtrl_MeetingDataArea) viewCtrl_MeetingDataArea->autoCloseAllSelfShareItem(false);
  // A share menu that is open is closed before its update is requested, so it does not stay on
  // show with entries from the earlier rights. The isWindowLoaded test comes first, so a menu
  // window that has not been loaded is not asked for.
  if (shareMenu && shareMenu->isWindowLoaded() && shareMenu->window()->isVisible()) shareMenu->close();
  performAction("permissionUpdateShareMenu", nullptr);
  if (ctrl_MainMenu) ctrl_MainMenu->updateShareMenu();
  // Voting has its own right within the share helper: the vote button can be off while the share
  // button is on.
  if (auto item = toolbarItem_Vote.lock()) item->setEnable(share && share->voteShare());
}

void KQWndMainFrameCtrl::updateUIWithLocalPermission() {
  if (m_destroyed) return;
  auto local = RolePermissionManager::shared().localHelper();
  const bool allowed = local && local->meetingRecord();
  auto item = toolbarItem_Recording.lock();
  // A permission granted later does not lift the room's ban.
  if (item) item->setEnable(allowed && roomAllowsRecord);
  // Tests the permission alone, as OnSetRoomRecord stops a running recording itself when the ban
  // arrives. With the permission granted and the ban in force, allowed is true, the button is off
  // and nothing is stopped here.
  if (!allowed && confRecorder && confRecorder->isRecording() && playRecordItem) playRecordItem->stopRecord();
  if (item) item->setText(RightsText("mainmenu_MenuItem_Record"));
}

void KQWndMainFrameCtrl::updateUIWithAudioPermission() {
  if (m_destroyed) return;
  auto local = RightsLocalUser();
  auto audio = RolePermissionManager::shared().audioHelper();
  const auto& set = images();
  // The channel's state picks images, label and the right to ask for: 1 and 2 each need the
  // matching stop right, and anything else, a missing channel included, takes the idle look. In
  // the idle look a broadcastOwnAudio() of 2 changes only the label; whether the button is enabled
  // comes from enable().
  switch (local->audioChannel ? local->audioChannel->bState : 0) {
    case 1:
      return ShowItem(toolbarItem_Speak, set.speakApplying, "mainframeWnd_toolbarItem_ApplySpeaking",
                  audio && audio->stopBroadcastOwnApply());
    case 2:
      return ShowItem(toolbarItem_Speak, set.speaking, "mainframeWnd_toolbarItem_GiveupSpeak",
                  audio && audio->stopBroadcastOwnAudio());
    default:
      return ShowItem(toolbarItem_Speak, set.speakIdle,
                  audio && audio->broadcastOwnAudio() == 2 ? "UserHandsUp" : "mainframeWnd_toolbarItem_ApplySpeak",
                  audio && audio->enable());
  }
}

void KQWndMainFrameCtrl::updateUIWithVideoPermission() {
  if (m_destroyed) return;
  auto local = RightsLocalUser();
  auto video = RolePermissionManager::shared().videoHelper();
  const auto& set = images();
  // Follows the same pattern as the speak button, but judges by the first camera only: with a
  // lowest camera in state 0 and another in state 2, the button still shows the closed look. The
  // label for state 1 is the one the speak button uses.
  switch (FirstCameraState(*local)) {
    case 1:
      return ShowItem(toolbarItem_Video, set.camApplying, "mainframeWnd_toolbarItem_ApplySpeaking",
                  video && video->stopBroadcastOwnApply());
    case 2:
      return ShowItem(toolbarItem_Video, set.camOpen, "UserStopBroadVideo", video && video->stopBroadcastOwnVideo());
    default:
      return ShowItem(toolbarItem_Video, set.camClosed,
                  video && video->broadcastOwnVideo() == 2 ? "UserHandsUp" : "UserBroadVideo",
                  video && video->enable());
  }
}

void KQWndMainFrameCtrl::updateUIWithPresenterPermission() {
  if (m_destroyed) return;
  auto local = RightsLocalUser();
  auto presenter = RolePermissionManager::shared().presenterHelper();
  const auto& set = images();
  // States 1 and 2 differ in images and label but need the same right, quitPresenter(). In any
  // other state applyPresenter() returns a number, and every value but 0 enables the button.
  switch (local->bDataState) {
    case 1:
      return ShowItem(toolbarItem_Main, set.presenterApplying, "mainframeWnd_toolbarItem_ApplyMaining",
                  presenter && presenter->quitPresenter());
    case 2:
      return ShowItem(toolbarItem_Main, set.presenterActive, "mainframeWnd_toolbarItem_GiveupMain",
                  presenter && presenter->quitPresenter());
    default:
      return ShowItem(toolbarItem_Main, set.presenterIdle, "mainframeWnd_toolbarItem_ApplyMain",
                  presenter && presenter->applyPresenter() != 0);
  }
}

// Handles a click on any toolbar item by comparing it with the window's weak item pointers. Every
// path returns false, so the result does not tell the caller whether an action ran.
bool KQWndMainFrameCtrl::onToolBarItemChange(const std::shared_ptr<KQWidgetToolBarItem>& item) {
  // Recorded before any check, so it names the last item clicked even when the click is then
  // refused, and it becomes null for a null item.
  lastToolBarItem = item;
  if (!item || m_destroyed) return false;
  auto local = RightsLocalUser();
  auto is = [&item](const std::weak_ptr<KQWidgetToolBarItem>& weak) { return weak.lock() == item; };
  // Without an audio device, a click on speak is dropped silently. This has to stay ahead of the
  // enabled test, which would otherwise answer the click with a window about rights.
  if (is(toolbarItem_Speak) && !(local->audioChannel && local->audioChannel->bHasAudio)) return false;
  // Clicks on disabled items do reach this method; they are answered with an explanation rather
  // than an action. A user whose bUserRight is 3 gets the no-permission sheet, everyone else the
  // window for applying.
  if (!item->enable()) {
    if (local->bUserRight != 3)
      showApplyManagerAlert();
    else
      showNoPermissionSheet();
    return false;
  }
  if (is(toolbarItem_Main)) {
    onApplyMain();
  } else if (is(toolbarItem_Speak)) {
    onApplySpeak();
  } else if (is(toolbarItem_Video)) {
    onChangeBroadcastVideoState();
  } else if (is(toolbarItem_Chat)) {
    // Outside full screen a click on chat does nothing here, and the notice count is kept; in full
    // screen the count is set to 0 before the chat window is asked for.
    if (!isMainframeFullScreen()) return false;
    item->setInt_Notice(0);
    item->setNeedsDisplay(true);
    performAction("showChatWindow", nullptr);
  } else if (is(toolbarItem_Share)) {
    if (wndCtrl_Share) wndCtrl_Share->showKQWindow();
  } else if (is(toolbarItem_WndLayout)) {
    if (wndCtrl_LayoutSet) wndCtrl_LayoutSet->showKQWindow();
  } else if (is(toolbarItem_Recording)) {
    performAction("startRecord", nullptr);
  } else if (is(toolbarItem_Vote)) {
    IMultipleVoteManage* votes = voteManager();
    if (!votes || !m_adaptor) return false;
    // An empty string means that the vote was created; any other text is the error to show.
    const std::string error = votes->createNewVote(m_adaptor->voteID());
    if (!error.empty()) NSAlertBLAdd::showAlertWithMessage(error);
  } else if (is(toolbarItem_Invitation)) {
    if (wndCtrl_Invitation) wndCtrl_Invitation->showKQWindow();
  } else if (is(toolbarItem_CloudRecording)) {
    performAction("onCloudRecordItemClicked", nullptr);
  } else if (is(toolbarItem_Translation)) {
    performAction("showTranslationMenu", nullptr);
  } else if (is(toolbarItem_More)) {
    performAction("showMoreMenu", nullptr);
  } else if (is(toolbarItem_Exit)) {
    windowCloseAction();
  }
  return false;
}

void KQWndMainFrameCtrl::onChangeBroadcastVideoState() { performAction("changeBroadcastVideoStateWithLocalUser", nullptr); }

void KQWndMainFrameCtrl::enableMainMenu() {
  if (!ctrl_MainMenu) return;
  ctrl_MainMenu->setEnabledMeetingMenu(true);
  ctrl_MainMenu->setEnabledLayoutMenu(true);
  // The same object is the target of every entry; the strings in the table are the names of the
  // window's methods to call.
  const auto me = std::static_pointer_cast<NSResponder>(NSObject::shared_from_this());
  const std::pair<IMainMenu::Item, const char*> entries[] = {
      {IMainMenu::Item::Quit, "onQuit"},
      {IMainMenu::Item::ApplyChair, "onApplyChair"},
      {IMainMenu::Item::ApplyMain, "onApplyMain"},
      {IMainMenu::Item::ApplySpeak, "onApplySpeak"},
      {IMainMenu::Item::AVSet, "onAVSettingButtonClicked"},
      {IMainMenu::Item::MeetingInfo, "onMeetingInfoButtonClicked"},
      {IMainMenu::Item::Share, "onDesktopShare"},
      {IMainMenu::Item::WhiteBoard, "createWB"},
      {IMainMenu::Item::Doucment, "onDocumentShare"},
  };
  for (const auto& [which, action] : entries) {
    auto entry = ctrl_MainMenu->menuItem(which);
    // A menu without one of these entries is accepted, and the rest are still connected.
    if (!entry) continue;
    entry->setTarget(me);
    entry->setAction(action);
  }
  ctrl_MainMenu->initSplitScreenMenu();
  ctrl_MainMenu->updateShareMenu();
  // The menu stores the callbacks, so they hold the window weakly: they neither keep it alive nor
  // call into it once it is gone. disEnableMainMenu replaces them with null.
  std::weak_ptr<KQWndMainFrameCtrl> weak = self();
  ctrl_MainMenu->setSplitScreenMenuAction([weak](int64_t tag) {
    // The tag is wrapped in an NSNumber because performAction takes an object as its argument; the
    // two layout actions have nothing to pass and send null.
    if (auto ctrl = weak.lock()) ctrl->performAction("onSplitScreenMenu", NSNumber::numberWithInteger(tag));
  });
  ctrl_MainMenu->setStandardLayoutMenuAction([weak] {
    if (auto ctrl = weak.lock()) ctrl->performAction("onStandardLayoutMenu", nullptr);
  });
  ctrl_MainMenu->setTrainLayoutMenuAction([weak] {
    if (auto ctrl = weak.lock()) ctrl->performAction("onTrainLayoutMenu", nullptr);
  });
}

// Undoes the connections that enableMainMenu made, so that the menu no longer sends these entries
// to the window.
void KQWndMainFrameCtrl::disEnableMainMenu() {
  if (!ctrl_MainMenu) return;
  ctrl_MainMenu->setEnabledMeetingMenu(false);
  ctrl_MainMenu->setEnabledLayoutMenu(false);
  ctrl_MainMenu->setEnabledShareMenu(false);
  // Quit is handled on its own and not in the loop below, which leaves an entry with no target and
  // an empty action.
  ctrl_MainMenu->resetQuitAction();
  for (IMainMenu::Item which : {IMainMenu::Item::ApplyChair, IMainMenu::Item::ApplyMain, IMainMenu::Item::ApplySpeak,
                                IMainMenu::Item::Share}) {
    auto entry = ctrl_MainMenu->menuItem(which);
    if (!entry) continue;
    entry->setTarget(nullptr);
    entry->setAction("");
  }
  ctrl_MainMenu->setSplitScreenMenuAction(nullptr);
  ctrl_MainMenu->setStandardLayoutMenuAction(nullptr);
  ctrl_MainMenu->setTrainLayoutMenuAction(nullptr);
}

void KQWndMainFrameCtrl::showApplyManagerAlert() {
  // A second refused click while the window is on show leaves it where it is instead of attaching
  // and centring it again.
  if (!wnd_ApplyManager || wnd_ApplyManager->isVisible() || !isWindowLoaded()) return;
  KQWindowController::window()->addChildWindow(wnd_ApplyManager, NSWindowOrderingMode::kAbove);
  wnd_ApplyManager->makeKeyAndOrderFront();
  wnd_ApplyManager->center();
}

void KQWndMainFrameCtrl::showNoPermissionSheet() {
  const std::string button = RightsText("mainframeWnd_btn_IKnow");
  // The target and action are the ones sheetMsg would choose by itself. The label is passed by
  // pointer to a local string, which is enough because sheetMsg reads it during the call. Repeated
  // refusals leave a sheet already showing this text untouched.
  sheetMsg(RightsText("MeetingInsideNotPermissionTip"), &button, std::static_pointer_cast<NSResponder>(NSObject::shared_from_this()),
           "onIKnow");
}
