/*
 * Defines the notification names that posters and observers share, each a constant pointer to a
 * literal that repeats its identifier. Including the header is essential: a namespace-scope
 * constant has internal linkage in C++ unless an extern declaration comes first, and other files
 * would then fail to link. Literals need no run-time initialisation, so the names are usable even
 * from static constructors.
 */
#include "ui/foundation/support/KQNotificationNames.h"

const char* const kNotificationRefreshCallRecord = "kNotificationRefreshCallRecord";
const char* const kNotificationRefreshInstantMeeting = "kNotificationRefreshInstantMeeting";
const char* const kNotificationRefreshScheduleMeeting = "kNotificationRefreshScheduleMeeting";
const char* const kNotificationPassUserStatusChange = "kNotificationPassUserStatusChange";
const char* const kNotificationPassUserInvite = "kNotificationPassUserInvite";
const char* const kNotificationPassUserInviteAbandoned = "kNotificationPassUserInviteAbandoned";
const char* const kNotificationUserFunctionUpdate = "kNotificationUserFunctionUpdate";
// kq_setupText registers its blocks under this name, so posting it makes them set their texts
// again.
const char* const kAppLanguageChanged = "kAppLanguageChanged";
const char* const kNotificationRefreshContacts = "kNotificationRefreshContacts";
const char* const kNotificationLogout = "kNotificationLogout";
const char* const kNotificationExitRoom = "kNotificationExitRoom";
const char* const kNotificationAppStepTypeChange = "kNotificationAppStepTypeChange";
const char* const kNotificationLoginTypeChange = "kNotificationLoginTypeChange";
// kq_addObserverWithPermissions registers for this name even when its list of permission types is
// empty.
const char* const kNotificationPermissionChange = "kNotificationPermissionChange";
const char* const kNotificationGiveUpHost = "kNotificationGiveUpHost";
const char* const kNotificationFileShareFinish = "kNotificationFileShareFinish";
const char* const kNotificationMeetingNotFind = "kNotificationMeetingNotFind";
const char* const kNotificationShowMarkBtn = "kNotificationShowMarkBtn";
const char* const kNotificationLoginBackBtn = "kNotificationLoginBackBtn";
const char* const kNotificationLoginPop = "kNotificationLoginPop";
const char* const kNotificationWhiteBoardChange = "kNotificationWhiteBoardChange";
const char* const kNotificationFixedStateChange = "kNotificationFixedStateChange";
const char* const kNotificationWndStateChange = "kNotificationWndStateChange";
