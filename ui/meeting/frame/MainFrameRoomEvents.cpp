// Room events from the in-meeting adaptor, passed on to the panels that need them in the
// order the panels rely on. The events the window does not act on keep the protocol's
// empty bodies; those of the other features are in their own sources.
#include <charconv>

#include "platform/foundation/NSNotificationCenter.h"
#include "ui/app/KQMediaAuthorizationManager.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/bridges/adaptors/VideoChannelMgrAdaptor.h"
#include "ui/bridges/permissions/RolePermissionManager.h"
#include "ui/bridges/window/MediaAuthorization.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/models/WndStateObjects.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"

namespace {

// The terminal whose screen share the window hosts as a virtual desktop share.
constexpr int32_t kVncHostTerminal = 16;
// The audio-share id of a desktop share that carries its sound.
constexpr uint8_t kVncAudioShareId = 253;

// Null when the data container has no user manager, so each caller tests the result before using
// it.
UserMgrAdaptor* RoomUsers() { return ConfDataContainerAdaptor::getInstance()->userMgr.get(); }

// Reads as 0 while there is no user manager.
uint64_t RoomLocalUserId() {
  auto* users = RoomUsers();
  return users ? users->getLocalUserID() : 0;
}

// The participant's record; an unknown id reads as an empty one.
std::shared_ptr<RoomUserInfoObj> ReadRoomUser(uint64_t userId) {
  auto user = std::make_shared<RoomUserInfoObj>();
  if (auto* users = RoomUsers()) users->getUser(userId, user.get());
  return user;
}

// Like ReadRoomUser, it returns a record in every case; without a user manager the fields keep
// their constructed values.
std::shared_ptr<RoomUserInfoObj> ReadRoomLocalUser() {
  auto user = std::make_shared<RoomUserInfoObj>();
  if (auto* users = RoomUsers()) users->getLocalUser(user.get());
  return user;
}

std::string EventText(const MeetingRoomStateDelegate::Text& text) { return text ? text->utf8() : std::string(); }

}  // namespace

int64_t KQWndMainFrameCtrl::inviteCodeFromText(const std::string& text) {
  // Only a plain decimal number is a code: signs, spaces, trailing letters and values
  // beyond the range give no code rather than a part of one or a clipped one.
  int64_t code = 0;
  // The digit test has to come first because from_chars alone would accept a leading minus and
  // would stop quietly at the first other character. "-5", "12 " and "12a" all give 0 here.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return 0;
  // "007" gives 7 and "9223372036854775807" is the largest code accepted; one more is reported as
  // out of range and gives 0. A caller cannot tell a code of 0 from no code.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), code);
  return error == std::errc() && end == text.data() + text.size() ? code : 0;
}

// The member panel gets the same OnUserEnter call as for a user entering the room, but no share,
// camera or layout is touched here.
void KQWndMainFrameCtrl::OnUserOnline(Obj<RoomUserInfoObj> user) {
  if (!user) return;
  if (viewCtrl_MeetingUser) viewCtrl_MeetingUser->OnUserEnter(user);
  if (viewCtrl_Chat) viewCtrl_Chat->OnUserOnline(user);
  if (viewCtrl_StatusBar) viewCtrl_StatusBar->updateInlineCount();
}

// Someone who enters may already be sharing or sending video. After the panels know the user, the
// states held in the record are replayed to the data and video areas as if each had just been
// reported.
void KQWndMainFrameCtrl::OnUserEnter(Obj<RoomUserInfoObj> user) {
  if (!user) return;
  const uint64_t id = user->dwUserID;
  if (viewCtrl_MeetingUser) viewCtrl_MeetingUser->OnUserEnter(user);
  if (viewCtrl_Chat) viewCtrl_Chat->OnUserEnter(user);
  if (viewCtrl_StatusBar) viewCtrl_StatusBar->updateInlineCount();
  // The desktop share is announced before its sound, which follows further down once the layout
  // has been settled.
  if (user->bVNCState == 2 && viewCtrl_MeetingDataArea) viewCtrl_MeetingDataArea->OnUserVNCState(id, 2);

  auto* users = RoomUsers();
  const bool hasDataUser = users && users->hasDataUser();
  // The layout is taken over only when all of this holds: the terminal type matches, nobody holds
  // the data role, window layout is enabled and a current state exists. With a presenter in the
  // room the layout is left as it is.
  if (user->TerminalType == kVncHostTerminal && !hasDataUser && isEnableWndLayout && MainframeWndState) {
    remoteVncHostUserInfo = user;
    // The change is made on a second state object, and that one object is then handed both to the
    // window and to the layout settings, so the two show the same layout.
    auto state = std::make_shared<RoomWndStateObj>();
    state->copy(*MainframeWndState);
    state->splitArea->userData = 0;
    state->layoutMode = 1;
    meetingRoomWndStateChanged(state);
    if (wndCtrl_LayoutSet) wndCtrl_LayoutSet->setWndState(state);
  }

  if (viewCtrl_MeetingDataArea) {
    // The sound is passed on only while the desktop share itself is in state 2; the audio id alone
    // is not enough.
    if (user->bVNCAudioID == kVncAudioShareId && user->bVNCState == 2)
      viewCtrl_MeetingDataArea->OnUserVNCAudioState(id, kVncAudioShareId);
    // One non-zero id is enough, so a share with sound but no picture, or a picture but no sound,
    // is still opened.
    if (user->bAudioShareID != 0 || user->bVideoShareID != 0)
      viewCtrl_MeetingDataArea->OnUserMediaShare(id, user->bAudioShareID, user->bVideoShareID, user->bMediaShareState);
  }

  auto channels = user->vclMgr ? user->vclMgr->getChannelMap() : nullptr;
  if (!channels || !viewCtrl_VideoArea) return;
  for (const auto& entry : channels->entries()) {
    auto channel = std::dynamic_pointer_cast<VideoChannelObj>(entry.second);
    // Only cameras in state 2 are opened. With camera 1 in state 2 and camera 2 in state 0, just
    // camera 1 is added; an entry of another type fails the cast and is skipped.
    if (channel && channel->bState == 2) viewCtrl_VideoArea->addUserVideo(id, channel->bID);
  }
}

// Undoes what OnUserEnter set up. It relies on the id alone, so it works without looking the user
// up in the user manager.
void KQWndMainFrameCtrl::OnUserLeave(UInt userId) {
  // Cleared first: the panels may ask the window about the layout while they hear of it.
  if (remoteVncHostUserInfo && remoteVncHostUserInfo->dwUserID == userId) remoteVncHostUserInfo.reset();
  if (viewCtrl_VideoArea) viewCtrl_VideoArea->OnUserLeave(userId);
  if (viewCtrl_MeetingUser) viewCtrl_MeetingUser->OnUserLeave(userId);
  if (viewCtrl_Chat) viewCtrl_Chat->OnUserLeave(userId);
  if (viewCtrl_StatusBar) viewCtrl_StatusBar->updateInlineCount();
  if (!viewCtrl_MeetingDataArea) return;
  // Both kinds of share are closed by user id, so a sharer who drops out does not depend on
  // separate stop events to have the share removed.
  viewCtrl_MeetingDataArea->closeUserVNC(userId);
  viewCtrl_MeetingDataArea->closeUserMediaShare(userId);
}

void KQWndMainFrameCtrl::OnUserAVInfoState(UInt userId) {
  if (viewCtrl_MeetingUser) viewCtrl_MeetingUser->OnUserUpdateByUserID(userId);
}

// The row in the member panel is refreshed for any user; the rights and the chat are told only of
// the local user's own state.
void KQWndMainFrameCtrl::OnUserAudioState(UInt userId, uint8_t /*bMediaID*/, uint8_t bAudioState) {
  if (userId == RoomLocalUserId()) {
    // The check is made here too because state 2 can arrive without a click on onApplySpeak. Its
    // result is not used, so the steps below run either way.
    if (bAudioState == 2) MediaAuthorization::audioAuthorizationCheck();
    updateUserRightData();
    // A request to speak is the local user's own doing: nothing to say in the chat.
    if (bAudioState != 1 && viewCtrl_Chat) viewCtrl_Chat->OnUserAudioState(userId, bAudioState);
  }
  if (viewCtrl_MeetingUser) viewCtrl_MeetingUser->OnUserUpdateByUserID(userId);
}

// Permissions are announced first, then the local user's own change is worked through, then the
// member row is refreshed. The closing notification carries a flag, so it has to come after every
// step that can set it.
void KQWndMainFrameCtrl::OnUserDataState(UInt userId, uint8_t bDataState) {
  RolePermissionManager::shared().postPermissionChangeNotify();
  auto local = ReadRoomLocalUser();
  // Applies whoever became presenter, the local user included. A local user with right 3 keeps the
  // received videos.
  if (bDataState == 2 && local->bUserRight != 3 && viewCtrl_VideoArea) viewCtrl_VideoArea->removeRecvVideoWhenHaveMain();

  // True in two cases: the local user has just become presenter, or the room has no presenter. If
  // another user takes the role it stays false; if the local user gives it up and nobody else
  // holds it, it becomes true.
  bool notice = false;
  if (userId == local->dwUserID) {
    updateUserRightData();
    if (viewCtrl_MeetingDataArea) viewCtrl_MeetingDataArea->OnUserDataState(userId, bDataState);
    if (bDataState == 2) {
      // The record read at the top of the method is passed on, so the camera choice rests on the
      // same reading as the id comparison.
      takeDataRight(userId, *local);
      notice = true;
    }
    if (bDataState != 1 && viewCtrl_Chat) viewCtrl_Chat->OnUserDataState(userId, bDataState);
  }
  if (viewCtrl_MeetingUser) viewCtrl_MeetingUser->OnUserUpdateByUserID(userId);

  RoomUserInfoObj dataUser;
  // An id of 0 from a successful read means nobody holds the role. A failed read is not taken as
  // proof of that and leaves the flag alone.
  if (auto* users = RoomUsers(); users && users->getDataUser(&dataUser) && dataUser.dwUserID == 0) notice = true;
  NSNotificationCenter::defaultCenter().postNotification("userRightChangeNotification", NSNumber::numberWithBool(notice));
}

// The local user has just become presenter: its own camera first, the position list
// taken anew, and the selected whiteboard made active.
void KQWndMainFrameCtrl::takeDataRight(uint64_t userId, const RoomUserInfoObj& local) {
  if (viewCtrl_VideoArea) {
    auto channels = local.vclMgr ? local.vclMgr->getChannelMap() : nullptr;
    // With no camera found the video order stays as it was.
    if (auto first = lowestCamera(channels.get())) viewCtrl_VideoArea->makeUserVideoToFirst(userId, first->bID);
  }
  if (!MainframeWndState) return;
  if (viewCtrl_VideoArea) {
    // Taken after the own camera was moved, so the stored list already has the new order. A null
    // result keeps the previous list in the state.
    if (auto blocks = viewCtrl_VideoArea->resetVideoListByList(nullptr)) MainframeWndState->splitArea->dataBlockList = blocks;
  }
  onWndStateChanged(MainframeWndState);
  const auto& tabs = MainframeWndState->tabArea;
  // userData is used as the index of the selected tab and may be negative, which ends the method
  // here. With three tabs, 0 to 2 pass and 3 does not.
  if (!tabs || !tabs->dataBlockList || tabs->userData < 0 || size_t(tabs->userData) >= tabs->dataBlockList->count()) return;
  auto block = std::dynamic_pointer_cast<DataBlockObj>(tabs->dataBlockList->objectAtIndex(size_t(tabs->userData)));
  // Only a block of type 1 is activated as a whiteboard; another kind of tab is left for the
  // layout change above.
  if (block && block->dataType == 1 && viewCtrl_MeetingDataArea) viewCtrl_MeetingDataArea->activeWB(block->dataID);
}

// The state comes before the camera id here, while OnUserAudioState takes the media id first. Both
// are uint8_t, so swapping them would still compile.
void KQWndMainFrameCtrl::OnUserVideoState(UInt userId, uint8_t bState, uint8_t bID) {
  if (userId == RoomLocalUserId()) {
    // Like the microphone check, this is made when the camera goes on, and its result does not
    // hold back the rest.
    if (bState == 2) KQMediaAuthorizationManager::videoAuthorizationCheck();
    updateUserRightData();
  }
  // A change the video area does not know (no such user or camera) leaves the row alone.
  if (!viewCtrl_VideoArea || !viewCtrl_VideoArea->onUserVideoState(userId, bState, bID)) return;
  if (viewCtrl_MeetingUser) viewCtrl_MeetingUser->OnUserUpdateByUserID(userId);
}

// The flag follows the latest event, whichever user it is about. A share hosted here is stopped
// before the data area hears of the terminal's one, so the area is not given the new share while
// the old one runs.
void KQWndMainFrameCtrl::OnUserVNCState(UInt userId, uint8_t bVNCState) {
  isShareDesktop = bVNCState != 0;
  // A terminal's share replaces the one this window hosts.
  if (ReadRoomUser(userId)->TerminalType == kVncHostTerminal && bVNCState == 2 && didVncHost)
    stopVncHost(RoomLocalUserId(), false);
  if (viewCtrl_MeetingDataArea) viewCtrl_MeetingDataArea->OnUserVNCState(userId, bVNCState);
}

void KQWndMainFrameCtrl::OnUserVNCAudioState(UInt userId, uint8_t bAudioShareID) {
  if (viewCtrl_MeetingDataArea) viewCtrl_MeetingDataArea->OnUserVNCAudioState(userId, bAudioShareID);
}

void KQWndMainFrameCtrl::OnUserMediaShare(UInt userId, uint8_t bAudioShareID, uint8_t bVideoShareID,
                                          uint8_t bMediaShareState) {
  // Set from the latest event of any user, and set even when there is no data area to show the
  // share.
  isShareMedia = bMediaShareState != 0;
  if (viewCtrl_MeetingDataArea)
    viewCtrl_MeetingDataArea->OnUserMediaShare(userId, bAudioShareID, bVideoShareID, bMediaShareState);
}

// The count in the status bar is redone on an update as well as on entering and leaving, after the
// bar has taken in the new record.
void KQWndMainFrameCtrl::OnUserUpdateInfo(Obj<RoomUserInfoObj> user) {
  if (!user) return;
  if (viewCtrl_MeetingUser) viewCtrl_MeetingUser->UpdateUserInfo(user);
  if (viewCtrl_Chat) viewCtrl_Chat->OnUserUpdateInfo(user);
  if (viewCtrl_VideoArea) viewCtrl_VideoArea->OnUserUpdateInfo(user);
  if (!viewCtrl_StatusBar) return;
  viewCtrl_StatusBar->OnUserUpdateInfo(user);
  viewCtrl_StatusBar->updateInlineCount();
}

void KQWndMainFrameCtrl::OnUserWBMarkState(UInt userId, uint8_t bWBMarkState) {
  if (viewCtrl_MeetingDataArea) viewCtrl_MeetingDataArea->OnUserWBMarkState(userId, bWBMarkState);
}

void KQWndMainFrameCtrl::OnChatMsg(Obj<ChatMsgInfoObj> message) {
  // In full screen the chat column is gone: the toolbar item counts what has not been seen.
  if (isMainframeFullScreen()) {
    // Held weakly, so the item may be gone; then only the count is skipped.
    if (auto item = toolbarItem_Chat.lock()) {
      const bool seen = wnd_ChatPopWindow && wnd_ChatPopWindow->isVisible();
      // With 2 on the item and the pop-up hidden, the next message makes it 3. With the pop-up
      // visible it goes back to 0, which also clears what had been counted before.
      item->setInt_Notice(seen ? 0 : item->int_Notice() + 1);
      item->setNeedsDisplay(true);
    }
  }
  // The chat panel gets each message, in full screen or not, and after the toolbar count is
  // settled.
  if (viewCtrl_Chat) viewCtrl_Chat->OnChatMsg(message);
}

// The answer matters only to the remote settings window; if that is not there, the answer is
// dropped.
void KQWndMainFrameCtrl::OnAudioParamRep(UInt srcUserId, UInt dstUserId, Obj<RemoteAudioParamObj> param) {
  if (wndCtrl_RemoteSystemSet) wndCtrl_RemoteSystemSet->OnAudioParamRep(srcUserId, dstUserId, param);
}

void KQWndMainFrameCtrl::OnVideoParamRep(UInt srcUserId, UInt dstUserId, Obj<RemoteVideoParamObj> param) {
  if (wndCtrl_RemoteSystemSet) wndCtrl_RemoteSystemSet->OnVideoParamRep(srcUserId, dstUserId, param);
}

void KQWndMainFrameCtrl::OnRoomEnableChat(bool enable) {
  if (viewCtrl_Chat) viewCtrl_Chat->OnRoomEnableChat(enable);
}

void KQWndMainFrameCtrl::OnRoomEnableP2PChat(bool enable) {
  // The per-user menus offer private chat: any open one closes first.
  if (viewCtrl_MeetingUser) viewCtrl_MeetingUser->hideMenu(RoomLocalUserId());
  if (viewCtrl_Chat) viewCtrl_Chat->OnRoomEnableP2PChat(enable);
}

void KQWndMainFrameCtrl::OnRoomEnablePubChat(bool enable) {
  if (viewCtrl_Chat) viewCtrl_Chat->OnRoomEnablePubChat(enable);
}

void KQWndMainFrameCtrl::OnUserEnableChat(UInt userId, bool bEnableChat) {
  if (viewCtrl_Chat) viewCtrl_Chat->OnUserEnableChat(userId, bEnableChat);
}

// The votes belong to the data area, so without one this is null and the vote handlers below drop
// their events.
IMultipleVoteManage* KQWndMainFrameCtrl::voteManager() const {
  return viewCtrl_MeetingDataArea ? viewCtrl_MeetingDataArea->voteManager() : nullptr;
}

void KQWndMainFrameCtrl::OnStartVote(UInt srcUserId, Obj<VoteInfoObj> info) {
  if (auto* votes = voteManager()) votes->OnStartVote(srcUserId, info);
}

void KQWndMainFrameCtrl::OnStopVote(UInt srcUserId, UInt dwVoteID) {
  if (auto* votes = voteManager()) votes->OnStopVote(srcUserId, dwVoteID);
}

void KQWndMainFrameCtrl::OnCloseVote(UInt srcUserId, UInt dwVoteID) {
  if (auto* votes = voteManager()) votes->OnCloseVote(srcUserId, dwVoteID);
}

void KQWndMainFrameCtrl::OnBrdVoteResult(UInt srcUserId, Obj<VoteInfoObj> info) {
  if (auto* votes = voteManager()) votes->OnBrdVoteResult(srcUserId, info);
}

void KQWndMainFrameCtrl::OnVoteResult(UInt srcUserId, UInt dwVoteID, bool bGiveup, Obj<NSMutableArray> result) {
  if (auto* votes = voteManager()) votes->OnVoteResult(srcUserId, dwVoteID, bGiveup, result);
}

// The list is owned by the member panel and is asked for on each use, so no stale pointer is kept
// here.
std::shared_ptr<IDocumentsViewCtrl> KQWndMainFrameCtrl::documentsVC() const {
  return viewCtrl_MeetingUser ? viewCtrl_MeetingUser->documentsVC() : nullptr;
}

// The member panel's list and the share window's open picker both show the room's files,
// so each file-list event reaches both.
void KQWndMainFrameCtrl::eachDocumentsList(const std::function<void(IDocumentsViewCtrl&)>& apply) const {
  auto panel = documentsVC();
  if (panel) apply(*panel);
  auto picker = wndCtrl_Share ? wndCtrl_Share->documentsVC() : nullptr;
  // Both windows may hand out the same list. Without the comparison it would get the event twice,
  // and a new file could be added twice.
  if (picker && picker != panel) apply(*picker);
}

void KQWndMainFrameCtrl::OnAddFile(Obj<FileListItemObj> item) {
  // The flag tells the lists what the item is: false for a file, true for a directory. Deleting
  // uses the same flag.
  eachDocumentsList([&](IDocumentsViewCtrl& documents) { documents.addDocument(item, false); });
}

void KQWndMainFrameCtrl::OnDelFile(const Text& fileGuid) {
  // Converted once, outside the lambda, because the lambda may run for two lists. A null id
  // becomes an empty string.
  const std::string fileId = EventText(fileGuid);
  eachDocumentsList([&](IDocumentsViewCtrl& documents) { documents.deleteDocument(fileId, false); });
}

void KQWndMainFrameCtrl::OnAddDir(Obj<FileListItemObj> item) {
  eachDocumentsList([&](IDocumentsViewCtrl& documents) { documents.addDocument(item, true); });
}

void KQWndMainFrameCtrl::OnDelDir(const Text& fileGuid) {
  const std::string fileId = EventText(fileGuid);
  eachDocumentsList([&](IDocumentsViewCtrl& documents) { documents.deleteDocument(fileId, true); });
}

void KQWndMainFrameCtrl::OnRenameRep(const Text& fileGuid, const Text& wszFileDisaplayName, uint16_t /*wResult*/) {
  // The lists show the name the room now reports, whatever the result of the request.
  const std::string fileId = EventText(fileGuid), name = EventText(wszFileDisaplayName);
  eachDocumentsList([&](IDocumentsViewCtrl& documents) { documents.renameRep(fileId, name); });
}

void KQWndMainFrameCtrl::OnUserGroupStateMsg(UInt userId, uint8_t bState) {
  if (viewCtrl_Chat) viewCtrl_Chat->OnUserGroupStateMsg(userId, bState);
}

// Each event replaces the stored code, so a text that is not a plain number sets it back to 0
// instead of keeping the earlier one.
void KQWndMainFrameCtrl::OnInvitationCodeReq(const Text& code) { m_inviteCode = inviteCodeFromText(EventText(code)); }

// Handles only the local user's own setting; the same event about another user changes nothing.
void KQWndMainFrameCtrl::OnEnableOnlineInvitation(UInt userId, bool enableOnlineInvitation) {
  auto* users = RoomUsers();
  RoomUserInfoObj local;
  if (!users || !users->getLocalUser(&local) || userId != local.dwUserID) return;
  local.bEnableOnlineInvitation = enableOnlineInvitation ? 1 : 0;
  // modifyUser is given a whole record, so the current one is read first and only one field is
  // changed. A record built from scratch would carry blank values for the rest.
  users->modifyUser(local.dwUserID, &local);
}

void KQWndMainFrameCtrl::OnVideoPollingStateNotify(Obj<VideoPollingStateObj> state) {
  if (viewCtrl_VideoArea) viewCtrl_VideoArea->OnVideoPollingStateNotify(state);
}
