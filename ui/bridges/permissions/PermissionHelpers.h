/*
 * Maps fixed permission numbers to yes-or-no questions and builds the interface's answers from
 * them. In each helper the is... methods send one type number through check() to the adaptor, and
 * the methods below them combine those results or pass one on under another name. No answer is
 * read back from a stored value, so it holds only for the moment of the call and must be asked
 * again after permissions change. The NotifyName lists give observers the type numbers to watch
 * for that. Without an adaptor every check answers false.
 */
#pragma once
// The permission helpers: each turns engine checks of the local user into the answer a
// menu entry, toolbar button or member-list action needs. Three-valued answers are 0
// not allowed, 1 allowed directly, 2 allowed after applying. Answers that combine areas
// ask the current helpers of the shared RolePermissionManager; before it has helpers
// they answer false. Main thread only.
#include <memory>
#include <vector>

#include "ui/bridges/permissions/BasePermissionHelper.h"

// Types 1 to 10 belong to audio, and type 1 is the gate that most combined answers test first.
// configOtherAudio() is an exception: it asks type 9 alone, so a caller that also needs audio to
// be enabled must ask enable() too, as ParticipantPermissionHelper::configOtherAudioAndVideo()
// does.
class AudioPermissionHelper final : public BasePermissionHelper {
 public:
  using BasePermissionHelper::BasePermissionHelper;
  bool isAudio() const { return check(1); }
  bool isCanBeBroadcast() const { return check(2); }
  bool isBroadcastOther() const { return check(3); }
  bool isApplyBroadcastOwn() const { return check(4); }
  bool isBroadcastOwn() const { return check(5); }
  bool isStopBroadcastOwn() const { return check(6); }
  bool isAutoBroadcastOwn() const { return check(7); }
  bool isVoicePrivateChat() const { return check(8); }
  bool isConfigOther() const { return check(9); }
  bool isConfigOtherMute() const { return check(10); }

  bool enable() const { return isAudio(); }
  int broadcastOwnAudio() const;
  // Needs type 6 on top of types 1, 2 and 4, which decide whether broadcastOwnAudio() is nonzero.
  bool stopBroadcastOwnAudio() const;
  // Tests the same types 1, 2 and 4 that make broadcastOwnAudio() nonzero, so it is true for a
  // direct broadcaster as well as for one who must apply.
  bool stopBroadcastOwnApply() const;
  bool broadcastOtherAudio() const { return isAudio() && isBroadcastOther(); }
  bool broadcastOtherAudioWithOtherUserId(uint32_t userId) const;
  // Stopping another user's audio rests on the same types as starting it, 1 and 3; only the user's
  // own audio has a separate stop type, 6.
  bool stopBroadcastOtherAudio() const { return broadcastOtherAudio(); }
  // Needs the direct right, type 5. A user with type 4 but not 5 has to apply first, so this stays
  // false even when type 7 is granted.
  bool autoBroadcastWOwnAudio() const { return isAudio() && isBroadcastOwn() && isAutoBroadcastOwn(); }
  bool configOtherAudio() const { return isConfigOther(); }
};

// Types 11 to 21 belong to video. They do not run parallel to the audio numbers: direct
// broadcasting of one's own is 5 for audio but 16 here, while 15 is broadcasting others, so a
// number must not be derived by adding 10.
class VideoPermissionHelper final : public BasePermissionHelper {
 public:
  using BasePermissionHelper::BasePermissionHelper;
  bool isVideo() const { return check(11); }
  bool isCanBeBroadcast() const { return check(12); }
  bool isViewOther() const { return check(13); }
  bool isApplyBroadcastOwn() const { return check(14); }
  bool isBroadcastOther() const { return check(15); }
  bool isBroadcastOwn() const { return check(16); }
  bool isStopBroadcastOwn() const { return check(17); }
  bool isAutoBroadcastOwn() const { return check(18); }
  bool isConfigOther() const { return check(19); }
  bool isConfigVideoSubtitles() const { return check(20); }
  bool isConfigOtherPtzCamera() const { return check(21); }

  bool enable() const { return isVideo(); }
  // Never asks the engine, so it is true even when type 11 is refused or there is no adaptor.
  bool viewOwnVideo() const { return true; }
  // Both types are needed: 13 granted with 11 refused gives false.
  bool viewOtherVideo() const { return isVideo() && isViewOther(); }
  int broadcastOwnVideo() const;
  bool stopBroadcastOwnVideo() const;
  bool stopBroadcastOwnApply() const;
  bool broadcastOtherVideo() const { return isVideo() && isBroadcastOther(); }
  bool broadcastOtherVideoWithOtherUserId(uint32_t userId) const;
  bool stopBroadcastOtherVideo() const { return broadcastOtherVideo(); }
  bool autoBroadcastWOwnVideo() const { return isVideo() && isBroadcastOwn() && isAutoBroadcastOwn(); }
  bool configOtherVideo() const { return isConfigOther(); }
  // This and the three methods after it take the audio half from the shared manager's helper and
  // the video half from this object, so the two halves may use different adaptors if this helper
  // was created apart from the manager.
  bool audioAndVideoEnable() const;
  bool broadcastOwnAudioAndVideo() const;
  bool audioAndVideoWithOtherUserId(uint32_t userId) const;
  bool broadcastOtherAudioAndVideo() const;
};

// Type 66 has two uses: it is the right to configure another presenter, and in applyPresenter() it
// also marks that the user may take the role directly instead of applying.
class PresenterPermissionHelper final : public BasePermissionHelper {
 public:
  using BasePermissionHelper::BasePermissionHelper;
  bool isApplyAdmin() const { return check(63); }
  bool isConfigOtherAdmin() const { return check(64); }
  bool isApplyPresenter() const { return check(65); }
  bool isConfigOtherPresenter() const { return check(66); }

  int applyPresenter() const;
  // Follows the right to apply, type 65. Whether the user is the presenter at present is not
  // looked up here.
  bool quitPresenter() const { return isApplyPresenter(); }
  bool configOtherPresenter() const { return isConfigOtherPresenter(); }
  bool applyAdmin() const { return isApplyAdmin(); }
  bool configOtherAdmin() const { return isConfigOtherAdmin(); }
};

// Types 61, 81 and 85 are reached only through their is... methods; 62 and 82 also have a
// plain-named answer.
class LayoutPermissionHelper final : public BasePermissionHelper {
 public:
  using BasePermissionHelper::BasePermissionHelper;
  bool isConfigFollowLayout() const { return check(61); }
  bool isBroadcastOwnLayout() const { return check(62); }
  bool isConfigBroadcastLayout() const { return check(81); }
  bool isRegainBroadcastLayout() const { return check(82); }
  bool isManualBroadcastOwnLayout() const { return check(85); }

  bool broadcastLayout() const { return isBroadcastOwnLayout(); }
  bool regainBroadcastLayout() const { return isRegainBroadcastLayout(); }
};

// Stored flags of the single questions: a setter and the flag it sets. The share and
// chat helpers never read them; the invitation helper stores its answers in them.
#define KQ_PERMISSION_FLAG(Name)                    \
  void set##Name(bool value) { m_flag##Name = value; } \
  bool m_flag##Name = false;

// Whiteboard, media and screen each have a basic type and a create type: 29 and 30, 35 and 36, 37
// and 38. The whiteboard and screen share answers need both of their pair, so a create right alone
// does not allow sharing.
class SharePermissionHelper final : public BasePermissionHelper {
 public:
  using BasePermissionHelper::BasePermissionHelper;
  bool isWhiteBoard() const { return check(29); }
  bool isCreateWhiteBoardShare() const { return check(30); }
  bool isMarkWhiteBoard() const { return check(31); }
  bool isConfigOtherWhiteBoardMark() const { return check(32); }
  bool isSaveWhiteBoard() const { return check(33); }
  bool isConfigOwnWhiteBoardPage() const { return check(34); }
  bool isMediaShare() const { return check(35); }
  bool isCreateMediaShare() const { return check(36); }
  bool isAppshare() const { return check(37); }
  bool isCreateAppshare() const { return check(38); }
  bool isApplyAppshareControl() const { return check(39); }
  bool isCreateVideoSourceShare() const { return check(22); }
  bool isVoteShare() const { return check(51); }
  bool isConfigCreateWhiteBoardShare() const { return check(75); }
  bool isConfigCreateMediaShare() const { return check(76); }
  bool isConfigCreateAppshare() const { return check(77); }
  bool isCloseOtherWhiteBoard() const { return check(78); }
  bool isCloseOtherMediashare() const { return check(79); }
  bool isCloseOtherAppshare() const { return check(80); }
  bool isWhiteBoardTurnPage() const { return check(83); }
  bool isConfigMultiDataShare() const { return check(88); }

  // Asks only the create types. With 30 granted but 29 and 38 refused this is true, while
  // whiteBoardShare() and screenShare() are both false.
  bool enable() const { return isCreateWhiteBoardShare() || isCreateAppshare(); }
  bool whiteBoard() const { return isWhiteBoard(); }
  // Documents have no type of their own here and follow the whiteboard's type 29, as do
  // whiteBoardMark(), whiteBoardSave() and documentPage().
  bool document() const { return isWhiteBoard(); }
  bool screen() const { return isAppshare(); }
  bool whiteBoardShare() const { return isWhiteBoard() && isCreateWhiteBoardShare(); }
  bool screenShare() const { return isAppshare() && isCreateAppshare(); }
  bool whiteBoardMark() const { return isWhiteBoard() && isMarkWhiteBoard(); }
  bool whiteBoardSave() const { return isWhiteBoard() && isSaveWhiteBoard(); }
  // Page turning uses type 83; type 34, the right over one's own whiteboard pages, plays no part.
  bool documentPage() const { return isWhiteBoard() && isWhiteBoardTurnPage(); }
  // Whether others' media shares and screen shares are shown at all.
  bool meidaShareOther() const { return isMediaShare(); }
  bool screenShareOther() const { return isAppshare(); }
  // The three closeOther answers ask types 78, 80 and 79 alone, without the basic type of the
  // area.
  bool closeOtherWhiteBoard() const { return isCloseOtherWhiteBoard(); }
  bool closeOtherScreen() const { return isCloseOtherAppshare(); }
  bool closeOtherMediashare() const { return isCloseOtherMediashare(); }
  bool voteShare() const { return isVoteShare(); }
  // The permission types observers of each area register.
  static std::vector<Id> mainVCShareNotifyName();
  static std::vector<Id> shareCloseOtherNotifyName();
  static std::vector<Id> shareToolNotifyName();

  // Each use expands to a public setter and a public m_flag member, and brings its own semicolon.
  // Setting a flag changes no answer: after setWhiteBoard(true), isWhiteBoard() still asks for
  // type 29.
  KQ_PERMISSION_FLAG(WhiteBoard)
  KQ_PERMISSION_FLAG(CreateWhiteBoardShare)
  KQ_PERMISSION_FLAG(MarkWhiteBoard)
  KQ_PERMISSION_FLAG(ConfigOtherWhiteBoardMark)
  KQ_PERMISSION_FLAG(SaveWhiteBoard)
  KQ_PERMISSION_FLAG(ConfigOwnWhiteBoardPage)
  KQ_PERMISSION_FLAG(MediaShare)
  KQ_PERMISSION_FLAG(CreateMediaShare)
  KQ_PERMISSION_FLAG(Appshare)
  KQ_PERMISSION_FLAG(CreateAppshare)
  KQ_PERMISSION_FLAG(ApplyAppshareControl)
  KQ_PERMISSION_FLAG(CreateVideoSourceShare)
  KQ_PERMISSION_FLAG(VoteShare)
  KQ_PERMISSION_FLAG(ConfigCreateWhiteBoardShare)
  KQ_PERMISSION_FLAG(ConfigCreateMediaShare)
  KQ_PERMISSION_FLAG(ConfigCreateAppshare)
  KQ_PERMISSION_FLAG(CloseOtherWhiteBoard)
  KQ_PERMISSION_FLAG(CloseOtherMediashare)
  KQ_PERMISSION_FLAG(CloseOtherAppshare)
  KQ_PERMISSION_FLAG(WhiteBoardTurnPage)
  KQ_PERMISSION_FLAG(ConfigMultiDataShare)
};

// Type 44 gates both kinds of chat: with 46 granted and 44 refused, privateChat() is false.
// ParticipantPermissionHelper uses that same answer for the member list.
class ChatPermissionHelper final : public BasePermissionHelper {
 public:
  using BasePermissionHelper::BasePermissionHelper;
  bool isChat() const { return check(44); }
  bool isOperatePublicChat() const { return check(45); }
  bool isOperatePrivateChat() const { return check(46); }
  bool isConfigOtherPublicChat() const { return check(47); }
  bool isConfigOtherPrivateChat() const { return check(48); }
  bool isConfigChatCheck() const { return check(49); }
  bool isCheckChat() const { return check(50); }
  bool isTipChatMessage() const { return check(86); }

  bool enable() const { return isChat(); }
  bool publicChat() const { return isChat() && isOperatePublicChat(); }
  bool privateChat() const { return isChat() && isOperatePrivateChat(); }
  static std::vector<Id> publicChatNotifyName();
  static std::vector<Id> privateChatNotifyName();

  KQ_PERMISSION_FLAG(Chat)
  KQ_PERMISSION_FLAG(OperatePublicChat)
  KQ_PERMISSION_FLAG(OperatePrivateChat)
  KQ_PERMISSION_FLAG(ConfigOtherPublicChat)
  KQ_PERMISSION_FLAG(ConfigOtherPrivateChat)
  KQ_PERMISSION_FLAG(ConfigChatCheck)
  KQ_PERMISSION_FLAG(CheckChat)
  KQ_PERMISSION_FLAG(TipChatMessage)
};

// The two questions are not const because they write their flags. A value given to a setter lasts
// only until the matching question is asked again.
class InvitationPermissionHelper final : public BasePermissionHelper {
 public:
  using BasePermissionHelper::BasePermissionHelper;
  // Each asks the engine, stores the answer in its flag and answers it.
  bool isPhoneInvitation() { return m_flagPhoneInvitation = check(53); }
  bool isOnlineInvitation() { return m_flagOnlineInvitation = check(55); }
  static std::vector<Id> invitationNotifyName();

  // The flags start false and hold the last answer; reading one does not ask the engine.
  KQ_PERMISSION_FLAG(PhoneInvitation)
  KQ_PERMISSION_FLAG(OnlineInvitation)
};

#undef KQ_PERMISSION_FLAG

// Checks on members go through this helper's own adaptor, while private chat, audio and video
// rights come from the shared manager's helpers.
class ParticipantPermissionHelper final : public BasePermissionHelper {
 public:
  using BasePermissionHelper::BasePermissionHelper;
  bool isKickUser() const { return check(67); }
  bool isCloseMeeting() const { return check(69); }
  bool isViewUserInfo() const { return check(70); }
  bool isModifyUserInfo() const { return check(71); }
  bool isViewParticipant() const { return check(74); }
  bool isDisableModifySelfUserInfo() const { return check(93); }

  bool enable() const { return isViewParticipant(); }
  // Both view answers rest on type 70, so viewing oneself and viewing others cannot be granted
  // separately here.
  bool viewUserInfo() const { return isViewUserInfo(); }
  bool viewOtherUserInfo() const { return isViewUserInfo(); }
  // The right to modify counts only together with the right to view: 71 without 70 gives false.
  bool modifyUserInfo() const { return isViewUserInfo() && isModifyUserInfo(); }
  bool modifyOtherUserInfo() const { return modifyUserInfo() && !isDisableModifySelfUserInfo(); }
  bool disableModifySelfUserInfo() const { return isDisableModifySelfUserInfo(); }
  bool kickUser() const { return isKickUser(); }
  bool privateChat() const;
  bool configOtherAudioAndVideo() const;
  // The member-list menu has at least one entry.
  bool more() const;
};

// The recording answers use this helper's adaptor; the audio and video settings follow enable() of
// the manager's helpers, that is types 1 and 11.
class LocalPermissionHelper final : public BasePermissionHelper {
 public:
  using BasePermissionHelper::BasePermissionHelper;
  bool isOperateMeetingRecord() const { return check(25); }
  bool isServerRecord() const { return check(26); }

  bool meetingServerRecord() const { return isServerRecord(); }
  bool meetingRecord() const { return isOperateMeetingRecord(); }
  bool audioSetting() const;
  bool videoSetting() const;
  // False as soon as either area is off, or while the manager has no helper for one of them.
  bool audioAndVideoSetting() const { return audioSetting() && videoSetting(); }
  // The permission types observers of each answer register.
  static std::vector<Id> meetingServerRecordNotifyName();
  static std::vector<Id> meetingRecordNotifyName();
  // Lists 1 and 11, the two types audioAndVideoSetting() depends on.
  static std::vector<Id> audioAndVideoSettingNotifyName();
};
