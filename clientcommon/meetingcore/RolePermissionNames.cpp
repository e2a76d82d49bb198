#include "clientcommon/meetingcore/RolePermissionNames.h"

// Index 1 to 93; the user interface names permissions by these positions.
const char* const kFixedRolePermissionNames[kFixedRolePermissionCount] = {
    "Audio", "AudioCanBeBroadcasted", "BroadcastOthersAudio", "ApplyBroadcastOwnAudio", "BroadcastOwnAudio",
    "StopBroadcastOwnAudio", "AutoBroadcastOwnAudio", "VoicePrivateChat", "ConfigOthersAudio", "ConfigOthersAudioMute",
    "Video", "VideoCanBeBroadcasted", "ViewOthersVideo", "ApplyBroadcastOwnVideo", "BroadcastOthersVideo",
    "BroadcastOwnVideo", "StopBroadcastOwnVideo", "AutoBroadcastOwnVideo", "ConfigOthersVideo", "ConfigVideoSubtitles",
    "ConfigOthersPtzCamera", "CreateVideoSourceShare", "CreateManualRollcall", "OperateVoiceMotivation",
    "OperateMeetingRecord", "ServerRecord", "CreateLocalVideoPolling", "OperateBroadcastVideoPolling", "Whiteboard",
    "CreateWhiteboard", "MarkWhiteboard", "ConfigOthersWhiteboardMark", "SaveWhiteboard", "ConfigOwnWhiteboardPage",
    "Mediashare", "CreateMediashare", "Appshare", "CreateAppshare", "ApplyAppshareControl", "FileManager",
    "FileShare", "UploadFile", "OperateOthersFile", "Chat", "OperatePublicChat", "OperatePrivateChat",
    "ConfigOthersPublicChat", "ConfigOthersPrivateChat", "ConfigChatCheck", "CheckChat", "Voteshare",
    "ConfigWaterMark", "PhoneInvitation", "H323Invitation", "OnlineInvitation", "GroupMeeting", "CreateGroupMeeting",
    "PullUserIntoGroupMeeting", "ConfigMeetingSubtitles", "ConfigQuicklyRollcall", "ConfigFollowLayout",
    "BroadcastOwnLayout", "ApplyAdminPermissions", "ConfigOthersAdminPermissions", "ApplyPresenter",
    "ConfigOthersPresenter", "KickUser", "OperateMeetingUserPermissions", "CloseMeeting", "ViewUserInfo",
    "ModifyUserInfo", "LockMeeting", "CreateMeetingMute", "ViewParticipant", "ConfigCreateWhiteboardShare",
    "ConfigCreateMediaShare", "ConfigCreateAppShare", "CloseOthersWhiteboard", "CloseOthersMediashare",
    "CloseOthersAppshare", "ConfigBroadcastLayout", "RegainBroadcastLayout", "WhiteboardTurnPage",
    "ConfigOthersApplyBroadcastAudo", "ManualBroadcastOwnLayout", "TipChatMessage", "TipApplyMessage",
    "ConfigMultiDataSharer", "MenteeSort", "PushLiveStream", "ConfigEnableAssistUser", "TransferUser",
    "DisableModifySelfUserInfo",
};
