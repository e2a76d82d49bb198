/*
 * Declares the names as shared constants, so a misspelt one fails to compile, whereas a misspelt
 * string literal would just match no observer. Both the pointer and its characters are const, so
 * no user can redirect a name.
 */
#pragma once
// The names of the UI's notifications on the default centre; each value is its own name.
extern const char* const kNotificationRefreshCallRecord;
extern const char* const kNotificationRefreshInstantMeeting;
extern const char* const kNotificationRefreshScheduleMeeting;
extern const char* const kNotificationPassUserStatusChange;
extern const char* const kNotificationPassUserInvite;
extern const char* const kNotificationPassUserInviteAbandoned;
extern const char* const kNotificationUserFunctionUpdate;
extern const char* const kAppLanguageChanged;
extern const char* const kNotificationRefreshContacts;
extern const char* const kNotificationLogout;
extern const char* const kNotificationExitRoom;
extern const char* const kNotificationAppStepTypeChange;
extern const char* const kNotificationLoginTypeChange;
// The general permission notification. The names for single permission types, "KQ<name>Notify",
// are put together at run time in kq_addObserverWithPermissions and so have no constant here.
extern const char* const kNotificationPermissionChange;
extern const char* const kNotificationGiveUpHost;
extern const char* const kNotificationFileShareFinish;
extern const char* const kNotificationMeetingNotFind;
extern const char* const kNotificationShowMarkBtn;
extern const char* const kNotificationLoginBackBtn;
extern const char* const kNotificationLoginPop;
extern const char* const kNotificationWhiteBoardChange;
extern const char* const kNotificationFixedStateChange;
extern const char* const kNotificationWndStateChange;
