// Role requests (chair with its password, presenter, speaker) and the server's answers:
// role changes, the chair request's reply, permission, sharer and manager changes, and
// the answers to exclusive operate-rights requests. A request changes nothing on screen
// by itself; the answers do. The chair password goes to the room and nowhere else.
#include "ui/app/cache/KQDataManager.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/MeetingRoomStateAdaptor.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/bridges/permissions/PermissionHelpers.h"
#include "ui/bridges/permissions/RolePermissionManager.h"
#include "ui/bridges/window/MediaAuthorization.h"
#include "ui/foundation/models/ChatFileRightsObjects.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/foundation/widgets/KQMenuCell.h"
#include "ui/foundation/widgets/KQMenuController.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"

namespace {

// A key with no string in the table is returned as it is, so a missing text shows up on screen as
// its key instead of as an empty label.
std::string RoleText(const std::string& key) {
  auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : key;
}

// Returns a record in every case, so callers read its fields without a null test. With no user
// manager the record keeps the values it was constructed with.
std::shared_ptr<RoomUserInfoObj> RolesLocalUser() {
  auto local = std::make_shared<RoomUserInfoObj>();
  auto* data = ConfDataContainerAdaptor::getInstance();
  if (data->userMgr) data->userMgr->getLocalUser(local.get());
  return local;
}

void CloseIfShown(const std::shared_ptr<NSWindow>& window) {
  if (window && window->isVisible()) window->close();
}

// The text key of an operate-rights failure; null for a result the user is not told of.
const char* OperateRightsKey(long long result) {
  // Results outside this list, 0 included, give null, and that null is what keeps OnOperateRights
  // from putting up a sheet.
  switch (result) {
    case 4103: return "UserNotAuthorizedAccess";
    case 4104: return "ArgumentsError";
    case 8478: return "Tips_whiteBoardCount";
    case 8486: return "OnlyOnePersonCanShareTips";
    default: return nullptr;
  }
}

}  // namespace

// Works as a toggle on the right held at the moment of the click. A user with right 3 gives the
// chair up at once, without a password, while anyone else is taken to the password sheet.
void KQWndMainFrameCtrl::onApplyChair() {
  auto local = RolesLocalUser();
  if (local->bUserRight == 3) {
    if (m_adaptor) m_adaptor->ManagerStateWithUserId(static_cast<NSInteger>(local->dwUserID), 0);
  } else {
    applyManager();
  }
  // isWindowLoaded is asked first, so a menu that was not opened yet is not loaded just to be
  // closed.
  if (moreMenu && moreMenu->isWindowLoaded() && moreMenu->window()->isVisible()) moreMenu->close();
}

void KQWndMainFrameCtrl::applyManager() {
  KQWindowController::window();  // the sheet's outlets load with the window
  CloseIfShown(wnd_ApplyManager);
  edit_Psd->setStringValue("");
  lab_PsdErrorMsg->setHidden(true);
  // The field and the error line are reset before this test, so a second call while the sheet is
  // up empties it but does not begin the same sheet twice.
  if (wnd_ChairPsd->isVisible()) return;
  KQWindowController::window()->beginSheet(wnd_ChairPsd, [] {});
}

// A rejected entry leaves the sheet open with the reason shown. An accepted one is copied, wiped
// from the field, and sent after the sheet has closed; the reply comes back through
// OnReqChairRightRet.
void KQWndMainFrameCtrl::onChairPsdOK() {
  const size_t units = edit_Psd->string().length();
  // The limit is inclusive: a password of exactly kMaxChairPasswordUnits is sent, one unit more is
  // refused. Zero is tested as well so that the two cases can show different texts.
  if (units == 0 || units > kMaxChairPasswordUnits) {
    lab_PsdErrorMsg->setStringValue(
        RoleText(units == 0 ? "mainframeWnd_Msg_ChairPsdIsEmpty" : "mainframeWnd_Msg_ChairPsdIsTooLong"));
    lab_PsdErrorMsg->setHidden(false);
    return;
  }
  auto password = NSMutableString::make(edit_Psd->stringValue());
  // The password does not stay in the field once it is sent.
  edit_Psd->setStringValue("");
  if (auto parent = wnd_ChairPsd->sheetParent()) parent->endSheet(wnd_ChairPsd);
  if (!m_adaptor) return;
  // Raised before the call, so a reply delivered while the request is still being made is accepted
  // too. Without an adaptor it stays as it was, since no reply can be expected.
  m_chairRequestPending = true;
  m_adaptor->ReqChairRight(1, password.get());
}

void KQWndMainFrameCtrl::onChairPsdCancel() {
  if (!wnd_ChairPsd) return;
  edit_Psd->setStringValue("");
  // sheetParent is null when the sheet is not attached to a window, and then there is nothing to
  // end.
  if (auto parent = wnd_ChairPsd->sheetParent()) parent->endSheet(wnd_ChairPsd);
}

void KQWndMainFrameCtrl::cancel() { CloseIfShown(wnd_ApplyManager); }

// The window closes whatever onApplyMain decided, including when it put up the no-permission
// sheet.
void KQWndMainFrameCtrl::applyMain() {
  onApplyMain();
  CloseIfShown(wnd_ApplyManager);
}

// Uses the same test as onApplyChair, so the title names what a click will do. It reads the right
// afresh and has to be called again after a role change.
void KQWndMainFrameCtrl::updateChairItemTitle() {
  if (!applyAdmin) return;
  applyAdmin->setCellTitle(RoleText(RolesLocalUser()->bUserRight == 3 ? "MainToolMoreGiveupChair" : "mainmenu_MenuItem_ApplyChair"));
}

// Any non-zero data state, 1 as well as 2, takes the release path and sends 0. Only state 0 goes
// on to ask for the presenter role.
void KQWndMainFrameCtrl::onApplyMain() {
  auto local = RolesLocalUser();
  auto presenter = RolePermissionManager::shared().presenterHelper();
  auto& manager = RolePermissionManager::shared();
  if (local->bDataState != 0) {
    if (!presenter || !presenter->quitPresenter()) return showNoPermissionSheet();
    // Set only once the helper has agreed, and before the state is sent, so the flag is already
    // right when the answer arrives. The apply path clears it in the same way.
    manager.isGiveHost = true;
    if (m_adaptor) m_adaptor->UserDataState(local->dwUserID, 0);
    return;
  }
  manager.isGiveHost = false;
  // The helper's result and the state sent are crossed: result 1 sends state 2, result 2 sends
  // state 1. A missing helper counts as 0 and is refused.
  switch (presenter ? presenter->applyPresenter() : 0) {
    case 1:
      if (m_adaptor) m_adaptor->UserDataState(local->dwUserID, 2);
      return;
    case 2:
      if (m_adaptor) m_adaptor->UserDataState(local->dwUserID, 1);
      return;
    default:
      return showNoPermissionSheet();
  }
}

void KQWndMainFrameCtrl::onApplySpeak() {
  if (!MediaAuthorization::audioAuthorizationCheck()) return;  // it showed its own sheet
  auto local = RolesLocalUser();
  auto audio = RolePermissionManager::shared().audioHelper();
  // A user without an audio channel is handled as channel 0 in state 0, so the click is taken as a
  // request to speak, not to stop.
  const uint8_t id = local->audioChannel ? local->audioChannel->bID : 0;
  const uint8_t state = local->audioChannel ? local->audioChannel->bState : 0;
  if (state != 0) {
    if (audio && audio->stopBroadcastOwnAudio()) {
      if (m_adaptor) m_adaptor->UserAudioState(local->dwUserID, id, 0);
      return;
    }
    showNoPermissionSheet();
    UiLogLine("无停止广播音频权限");
    return;
  }
  // Crossed as for the presenter role: result 1 sends state 2 and result 2 sends state 1, both for
  // the channel read above.
  switch (audio ? audio->broadcastOwnAudio() : 0) {
    case 1:
      if (m_adaptor) m_adaptor->UserAudioState(local->dwUserID, id, 2);
      return;
    case 2:
      if (m_adaptor) m_adaptor->UserAudioState(local->dwUserID, id, 1);
      return;
    default:
      UiLogLine("无广播音频权限");
      showNoPermissionSheet();
      return;
  }
}

// A change of anyone's right refreshes the permissions and that user's row. Only a change of the
// local user's own right brings the sheet and the chair menu item up to date.
void KQWndMainFrameCtrl::OnUserRight(UInt userId, uint8_t bUserRight) {
  if (m_destroyed) return;
  RolePermissionManager::shared().postPermissionChangeNotify();
  auto* data = ConfDataContainerAdaptor::getInstance();
  if (data->userMgr && userId == data->userMgr->getLocalUserID()) {
    updateUserRightData();
    const std::string button = RoleText("mainframeWnd_btn_IKnow");
    // Every right other than 3 is announced with the attender text.
    sheetMsg(RoleText(bUserRight == 3 ? "mainframeWnd_lab_ApplyMsg_BecomeChair" : "mainframeWnd_lab_ApplyMsg_BecomeAttender"),
             &button, std::static_pointer_cast<NSResponder>(NSObject::shared_from_this()), "onIKnow");
    auto presenter = RolePermissionManager::shared().presenterHelper();
    if (ctrl_MainMenu) ctrl_MainMenu->updateChairMenuItem(presenter && presenter->applyAdmin(), bUserRight == 3);
  }
  // The record is read from the user manager, not built from the arguments. An id it does not know
  // leaves the list untouched.
  auto user = std::make_shared<RoomUserInfoObj>();
  if (data->userMgr && data->userMgr->getUser(userId, user.get()) && viewCtrl_MeetingUser)
    viewCtrl_MeetingUser->UpdateUserInfo(user);
}

void KQWndMainFrameCtrl::OnReqChairRightRet(UInt chairRight, Int nResult) {
  // Only the first reply to a request this window sent is shown.
  if (m_destroyed || !m_chairRequestPending) return;
  // Cleared before the result is looked at, so a success uses up the request too and a later stray
  // reply shows nothing.
  m_chairRequestPending = false;
  if (chairRight == 0 || nResult == 0) return;
  // Only failures get this far; a granted chair is announced by OnUserRight. A code without a text
  // is shown as its bare number, so 77 would read "77".
  auto text = KQCommonString::getErrorMsgStringByErrorCode(false, nResult);
  const std::string button = RoleText("mainframeWnd_btn_IKnow");
  sheetMsg(text ? text->utf8() : std::to_string(nResult), &button,
           std::static_pointer_cast<NSResponder>(NSObject::shared_from_this()), "onIKnow");
}

void KQWndMainFrameCtrl::OnRolePermissionNotify(const Text&, const Text& permission, bool) {
  if (m_destroyed) return;
  RolePermissionManager::shared().postNotifyWithPermission(permission ? permission->utf8() : "");
}

void KQWndMainFrameCtrl::OnUserPermissionNotify(UInt, const Text& permission, Int) {
  if (m_destroyed) return;
  RolePermissionManager::shared().postNotifyWithPermission(permission ? permission->utf8() : "");
}

void KQWndMainFrameCtrl::OnUserSharerState(Int userId, Int state) {
  if (m_destroyed) return;
  // State 0 for the local user closes the user's own shared items before the permission notice
  // goes out. Other users' changes only post the notice.
  if (state == 0 && KQDataManager::shared().userId() == userId && viewCtrl_MeetingDataArea)
    viewCtrl_MeetingDataArea->autoCloseAllSelfShareItem(false);
  RolePermissionManager::shared().postPermissionChangeNotify();
}

void KQWndMainFrameCtrl::OnUserManagerState(Int, Int) {
  if (m_destroyed) return;
  RolePermissionManager::shared().postPermissionChangeNotify();
}

void KQWndMainFrameCtrl::OnOperateRights(Int result, Obj<OperateRightsDataObj> rights) {
  const char* key = OperateRightsKey(result);
  const bool sharedItem = rights && (rights->rights == 4 || rights->rights == 5 || rights->rights == 6);
  // A failed release of rights 4, 5 or 6 is kept quiet. For example, result 4103 with rights 5 on
  // a release shows no sheet, while the same result with rights 2 does. With null rights both
  // flags are false, so a known result is shown.
  const bool failedRelease = rights && rights->operate == RolePermissionManager::kRelease && result != 0;
  if (key && !(sharedItem && failedRelease) && !m_destroyed) {
    const std::string button = RoleText("mainframeWnd_btn_Ok");
    sheetMsg(RoleText(key), &button, std::static_pointer_cast<NSResponder>(NSObject::shared_from_this()), "onIKnow");
  }
  // Runs for success, failure and null rights alike, and even after the window's teardown began:
  // only the sheet depends on the window.
  RolePermissionManager::shared().OnOperateRightsWithResult(result, rights);
}

// Turns an action name, such as the "kickedFunction" handed to an alert, into a method call. A
// name outside the table runs nothing and returns false, which tells the caller it was not handled
// here.
bool KQWndMainFrameCtrl::performSessionAndRightsAction(const std::string& action) {
  using Handler = void (KQWndMainFrameCtrl::*)();
  static const std::pair<const char*, Handler> kActions[] = {
      {"onQuit", &KQWndMainFrameCtrl::onQuit},
      {"onQuitOk", &KQWndMainFrameCtrl::onQuitOk},
      {"kickedFunction", &KQWndMainFrameCtrl::kickedFunction},
      {"reConnect", &KQWndMainFrameCtrl::reConnect},
      {"kickUser", &KQWndMainFrameCtrl::kickUser},
      {"onApplyChair", &KQWndMainFrameCtrl::onApplyChair},
      {"applyManager", &KQWndMainFrameCtrl::applyManager},
      {"applyMain", &KQWndMainFrameCtrl::applyMain},
      {"cancel", &KQWndMainFrameCtrl::cancel},
      {"onApplyMain", &KQWndMainFrameCtrl::onApplyMain},
      {"onApplySpeak", &KQWndMainFrameCtrl::onApplySpeak},
      {"onAVSettingButtonClicked", &KQWndMainFrameCtrl::onAVSettingButtonClicked},
      {"onMeetingInfoButtonClicked", &KQWndMainFrameCtrl::onMeetingInfoButtonClicked},
  };
  for (const auto& [name, handler] : kActions) {
    if (action != name) continue;
    (this->*handler)();
    // No member is touched after the handler, because one that quits the meeting can drop the last
    // reference to the window.
    return true;
  }
  return false;
}
