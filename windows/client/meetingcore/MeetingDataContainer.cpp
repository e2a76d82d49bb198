/*
 * Builds and tears down the state of one meeting and stores what a room login delivers. Init has
 * to run first, because it makes the tables and picks the factory and session manager that
 * InitShareComponents requires. Login data then flows through ApplyRoomInfo and ApplyLocalUser
 * into the configuration, the participant table and the role engine, while early participant
 * notices wait in a list until they are taken. The role and product engines and the share
 * components receive a raw pointer to the container, so they depend on it staying alive.
 */
#include "windows/client/meetingcore/MeetingDataContainer.h"

#include <cstring>
#include <utility>

#include "windows/client/base/LogStatement.h"
#include "windows/client/meetingcore/AVShareComponent.h"
#include "windows/client/meetingcore/AppShareComponent.h"
#include "windows/client/meetingcore/CCallInfoManager.h"
#include "windows/client/meetingcore/FileShareComponent.h"
#include "windows/client/meetingcore/KQApplication.h"
#include "windows/client/meetingcore/MeetingConfig.h"
#include "windows/client/meetingcore/MeetingLocalVideoPolling.h"
#include "windows/client/meetingcore/MeetingUserManager.h"
#include "windows/client/meetingcore/SessionEventProcess.h"
#include "windows/client/meetingcore/TranslateEngine.h"

namespace meetingcore {

// Both processors exist from construction on, so FrontServer and MeetingServer have an object to
// return even before Init binds a session to a pump.
MeetingDataContainer::MeetingDataContainer()
    : m_frontServer(std::make_unique<ServerMsgProcessor>(new FrontServerEventProcess)),
      m_meetingServer(std::make_unique<ServerMsgProcessor>(new MeetingServerEventProcess)) {}

MeetingDataContainer::~MeetingDataContainer() {
  // The polling worker reads the participant table: it stops before the table goes.
  if (m_videoPolling) m_videoPolling->Uninit();
  m_users.reset();
  m_config.reset();
  m_calls.reset();
  m_roles.reset();
  m_functions.reset();
  m_translate.reset();
  m_meetingServer.reset();
  m_frontServer.reset();
  ReleaseShareComponents();
  m_parent = nullptr;
  m_files.clear();
}

bool MeetingDataContainer::Init(commonutil::AppMsgPump* pump, MeetingDataContainer* parent,
                                ISessionManager2* sessions) {
  m_parent = parent;
  if (!parent) m_frontServer->Init(pump, sessions);
  m_meetingServer->Init(pump, sessions);
  KQApplication* app = KQApplication::GetInstance();
  // Each reset destroys the old object before its successor is constructed; assigning alone would
  // build the new one first and let two exist for a moment.
  m_users.reset();
  m_users = std::make_unique<MeetingUserManager>();
  m_calls.reset();
  m_calls = std::make_unique<CCallInfoManager>();
  m_config.reset();
  m_config = std::make_unique<MeetingConfig>(app->GetAppConfig());
  m_roles.reset();
  m_roles = std::make_unique<RolePermissionEngine>();
  m_roles->Init(this);
  m_functions.reset();
  m_functions = std::make_unique<ProductFunctionsEngine>();
  m_functions->Init(this);
  m_translate.reset();
  m_translate = std::make_unique<TranslateEngine>();
  IAppComponent* components = app->GetAppComponent();
  m_factory = components ? components->GetComponentFactory() : nullptr;
  // A session manager passed in wins over the application's own. With neither, the pointer stays
  // null and InitShareComponents refuses to start.
  m_sessionManager = sessions ? sessions : components ? components->GetSessionManager() : nullptr;
  return true;
}

// Does its work once: after a success, further calls return true at once. True does not mean that
// every component exists, so callers still check each getter for null.
bool MeetingDataContainer::InitShareComponents(commonutil::AppMsgPump* pump) {
  if (m_shareMade) return true;
  // Leaving here does not set the made flag, so the call can be repeated once Init has supplied
  // what is lacking.
  if (!m_users || !m_config || !m_factory || !m_sessionManager) return false;
  m_appShare.reset();
  m_appShare = std::make_unique<AppShareComponent>();
  // A nonzero result drops only this component; the others are still tried.
  if (m_appShare->Init(m_factory, m_sessionManager, this, pump) != 0) m_appShare.reset();
  m_avShare.reset();
  m_avShare = std::make_unique<AVShareComponent>();
  if (m_avShare->Init(pump, this) != 0) m_avShare.reset();
  m_fileShare.reset();
  m_fileShare = std::make_unique<FileShareComponent>();
  if (m_fileShare->Init(m_factory, this, pump) != 0) m_fileShare.reset();
  m_videoPolling.reset();
  if (pump) {
    m_videoPolling = std::make_unique<MeetingLocalVideoPolling>();
    m_videoPolling->SetContainer(this, pump);
  }
  m_shareMade = 1;
  return true;
}

void MeetingDataContainer::ReleaseShareComponents() {
  m_appShare.reset();
  m_avShare.reset();
  m_fileShare.reset();
  m_videoPolling.reset();
}

void MeetingDataContainer::ApplyRoomInfo(const RoomSrvInfo& server, const RoomInfo& room, RoomConfig config,
                                         const RoomDefaultAVConfig& avConfig) {
  if (!m_config) return;
  RoomInfo stored;
  // Starts from the record already stored and overwrites only the fields below. Others survive,
  // among them dwRoomUserID, which ApplyLocalUser later reads as the local user's ID.
  if (const RoomInfo* current = m_config->ReadRoomInfo()) stored = *current;
  stored.strRoomName = room.strRoomName;
  stored.nCompanyID = room.nCompanyID;
  stored.bMode = room.bMode;
  stored.bLock = room.bLock;
  stored.bEnableChatMsgCheck = room.bEnableChatMsgCheck;
  stored.bEnableSendFile = room.bEnableSendFile;
  stored.bEnableVoiceMotivation = room.bEnableVoiceMotivation;
  stored.bEnableKeepVideo = room.bEnableKeepVideo;
  stored.bEnableAssistUser = room.bEnableAssistUser;
  stored.bEnableMultiLanguage = room.bEnableMultiLanguage;
  stored.bEnableMultiDataSharer = room.bEnableMultiDataSharer;
  stored.bEnableForceOperateUserAV = room.bEnableForceOperateUserAV;
  stored.tmStartTime = room.tmStartTime;
  m_config->WriteRoomInfo(stored);

  IAppConfig* appConfig = KQApplication::GetInstance()->GetAppConfig();
  appConfig->ResetProductInfo();
  ProductInfo product;
  if (const ProductInfo* loaded = appConfig->GetProductInfoRef()) product = *loaded;
  // Each missing dimension gets its own default, then a vertical camera turns a landscape size
  // upright. With that mode on, 0 x 0 becomes 640 x 480 and then 480 x 640, while a size that is
  // already 480 x 640 stays as it is.
  if (config.nVideoWidth == 0) config.nVideoWidth = 640;
  if (config.nVideoHeight == 0) config.nVideoHeight = 480;
  if (product.nCameraVerticalMode && config.nVideoHeight < config.nVideoWidth)
    std::swap(config.nVideoWidth, config.nVideoHeight);
  // The adjusted copy goes to the product information here and to the meeting configuration below,
  // so both hold the same video size.
  product.roomConfig = config;
  appConfig->SetProductInfo(product);

  m_config->WriteRoomConfig(config);
  m_config->LimitShareEncode(config);
  m_config->WriteRoomDefaultAVConfig(avConfig);
  for (const auto& [kind, param] : server.mapServer) m_config->WriteServerParam(kind, param);
  m_config->WriteRoomSrvInfo(server);
}

// Relies on the room information and login parameters being in the configuration already: the ID,
// name and user type come from there and replace those passed in. Without either record, the
// caller's values for it are kept.
void MeetingDataContainer::ApplyLocalUser(RoomUserInfo user, const std::list<DeptNodeInfo>& depts,
                                          const PermissionList& permissions) {
  if (!m_config) return;
  if (const RoomInfo* room = m_config->ReadRoomInfo()) user.dwUserID = room->dwRoomUserID;
  if (const LoginParam* login = m_config->ReadLoginParam()) {
    user.bUserType = login->account_type != 0 ? 1 : 0;
    user.strName = login->user_name;
  }
  // The live states are set to fixed starting values whatever the incoming record says, so nothing
  // left over from an earlier session appears as active for the local user.
  user.bDataState = 0;
  user.bAudioOutMute = 0;
  user.bGroupState = 0;
  user.privateTalk = PrivateTalkState{};
  user.mediaShare.bState = 0;
  user.mediaShare.bAudioShareID = 0;
  user.mediaShare.bVideoShareID = 0;
  user.vnc = VncState{};
  user.bUserState = 0;
  user.audioChannel.bID = 0;
  user.audioChannel.bState = 0;
  user.audioChannel.bHasAudio = 0;
  user.audioChannel.dwCapDevIndex = 0;
  user.audioChannel.dwOperation = 1;
  user.nDefVideoDevID = 0;
  if (m_users) {
    m_users->SetDeptList(depts);
    m_users->SetLocalUser(user);
  }
  // Uses the ID after the replacement above, so the permissions land under the same user that the
  // participant table holds.
  if (m_roles) m_roles->MergeUserPermissions({{user.dwUserID, permissions}});
}

void MeetingDataContainer::InitRolePermission(std::shared_ptr<RoleList> roles,
                                              std::shared_ptr<RolePermissionTable> permissions) {
  const char* name = "meetingcore::MeetingDataContainer::InitRolePermission";
  if (!m_roles) {
    KQ_LOG("%s(), Init failed.\n", name);
    return;
  }
  KQ_LOG("%s()\n", name);
  m_roles->UpdateInitCompleted(std::move(roles), std::move(permissions));
}

void MeetingDataContainer::UpdateRolePermission(const std::wstring& role, const std::wstring& permission, int value) {
  const char* name = "meetingcore::MeetingDataContainer::UpdateRolePermission";
  if (!m_roles) {
    KQ_LOG("%s(), Update failed.\n", name);
    return;
  }
  KQ_LOG("%s()\n", name);
  // Any nonzero value, negative ones included, is passed on as true.
  m_roles->UpdateRolePermission(role.c_str(), permission, value != 0);
}

void MeetingDataContainer::InitProductFunctions(const ProductFunctionMap& functions, bool complete) {
  const char* name = "meetingcore::MeetingDataContainer::InitProductFunctions";
  if (!m_functions) {
    KQ_LOG("%s(), Init failed.\n", name);
    return;
  }
  KQ_LOG("%s()\n", name);
  m_functions->WriteProductFunctionsData(functions, complete ? 1 : 0);
}

void MeetingDataContainer::HoldUserNotice(const SessionData& notice) {
  // A room that never takes the session must not make the list grow without end.
  constexpr size_t kMostHeld = 1024;
  // When the list is full the newest notice is dropped and the older ones keep their order: with
  // 1024 held, the next is logged and lost.
  if (m_userNotices.size() >= kMostHeld) {
    KQ_LOG("MeetingDataContainer::HoldUserNotice cmd:%u dropped, %d held.\n", notice.commandId,
           int(m_userNotices.size()));
    return;
  }
  m_userNotices.push_back(notice);
}

// Hands over the whole list and leaves an empty one behind, so no notice is applied twice.
std::list<SessionData> MeetingDataContainer::TakeUserNotices() { return std::exchange(m_userNotices, {}); }

void MeetingDataContainer::InitTranslateInfo(const TranslateMap& interpreters, bool complete) {
  const char* name = "meetingcore::MeetingDataContainer::InitTranslateInfo";
  if (!m_translate) {
    KQ_LOG("%s(), Init failed.\n", name);
    return;
  }
  KQ_LOG("%s()\n", name);
  m_translate->SetTranslateMap(std::map<uint32_t, TranslateInfo>(interpreters.begin(), interpreters.end()), complete);
}

// The first record of a GUID stays as it was; a later one with the same GUID does not update its
// name or other fields. The last document is set even then, so adding documents A, B and A again
// lists two files and leaves A as the last document.
void MeetingDataContainer::AddFile(const WFILELISTITEM& item) {
  bool listed = false;
  for (const WFILELISTITEM& file : m_files)
    if (std::memcmp(&file.guidFile, &item.guidFile, sizeof(GUID)) == 0) {
      listed = true;
      break;
    }
  if (!listed) m_files.push_back(item);
  if (item.wFileType == WFILELISTITEM::kDocumentFileType) m_lastDocument = item.guidFile;
}

}  // namespace meetingcore
