// The stand-in's room: the current room, its sessions and participants, the scripted
// room modules, the capability merge and the group-room moves.
#include <algorithm>

#include "clientcommon/meetingcore/CommonMsgHandler.h"
#include "gantrel/sessionmanager/isessionmanager.h"
#include "tests/support/ConfDataContainerStandIn.h"

#include "gantrel/framework/iconfigcenter.h"

namespace testsupport {

size_t ConfDataContainerStandIn::CallCount(const std::string& call) const {
  return size_t(std::count(m_calls.begin(), m_calls.end(), call));
}

int32_t ConfDataContainerStandIn::CloseMainSession() {
  if (m_mainSessionId == 0) return 0;
  const int32_t result = m_manager ? int32_t(m_manager->CloseSession(m_mainSessionId)) : 0;
  // Cleared whatever CloseSession returned, so a second call returns 0 without reaching the
  // manager.
  m_mainSessionId = 0;
  return result;
}

// The writer sends on one session at a time, so the session is selected first, and the logout is
// written before the close because a closed session could not carry it.
void ConfDataContainerStandIn::LeaveRoomSession(uint16_t sessionId, const RoomInfo& room) {
  m_writer.SetSessionID(sessionId);
  m_writer.WriteLogoutReq(m_localUserId, room.dwRoomID, room.strRoomSrvNodeID.c_str());
  if (m_manager) m_manager->CloseSession(sessionId);
}

void ConfDataContainerStandIn::ExitRoom() {
  Note("ExitRoom");
  if (m_loginSessionId != 0) {
    m_writer.SetSessionID(m_loginSessionId);
    m_writer.WriteFrontRoomLoginOutReq(m_room.strRoomNodeID.c_str(), int32_t(m_room.dwRoomID));
    m_writer.WriteFrontUserLogoutReq();
    CloseLoginSession();
  }
  // In a group room this id is the group room's session and goes with m_room; the main room's
  // session then sits in m_mainRoomSessionId and goes with m_keptRoom. Swapping the pairs would
  // log out of the wrong room.
  if (m_mainSessionId != 0) {
    LeaveRoomSession(m_mainSessionId, m_room);
    m_mainSessionId = 0;
  }
  if (m_mainRoomSessionId != 0) {
    LeaveRoomSession(m_mainRoomSessionId, m_keptRoom);
    m_mainRoomSessionId = 0;
  }
  // HasMediaProcessor answers false from here until CreateComponent succeeds again.
  m_componentsCreated = false;
  m_inGroupRoom = false;
  m_users.Clear();
  m_mainUsers.Clear();
}

bool ConfDataContainerStandIn::GetPreferServer(std::string* out) {
  if (m_preferServer.empty()) return false;
  *out = m_preferServer;
  return true;
}

void ConfDataContainerStandIn::ResetRoomConfig() {
  Note("ResetRoomConfig");
  // Merging only ever narrows this same record, so without the reset one room's limits would carry
  // into the next: a width cut from 1920 to 1280 stays 1280 even if the next room allows 1920.
  m_config.config = m_localLimits;
}

void ConfDataContainerStandIn::MergeRoomConfig(const RoomConfig& room) {
  Note("MergeRoomConfig");
  m_mergeCalls.push_back(room);
  RoomConfig& own = m_config.config;
  // The logical AND also normalises to 0 or 1: 2 merged with 1 gives 1, and either side at 0 gives
  // 0.
  for (auto field : {&RoomConfig::bEnableWB, &RoomConfig::bEnableWEB, &RoomConfig::bEnableApp,
                     &RoomConfig::bEnableMedia, &RoomConfig::bEnableChat, &RoomConfig::bEnableFile,
                     &RoomConfig::bEnableVote, &RoomConfig::bEnableAudio, &RoomConfig::bEnableVideo,
                     &RoomConfig::bEnableMultiVideo, &RoomConfig::bEnableDualDisp, &RoomConfig::bEnableAVMix})
    own.*field = uint8_t(own.*field && room.*field);
  for (auto field : {&RoomConfig::dwVideoWidth, &RoomConfig::dwVideoHeight, &RoomConfig::dwVideoBitrate,
                     &RoomConfig::dwVideoFrameRate})
    own.*field = std::min(own.*field, room.*field);
}

bool ConfDataContainerStandIn::CreateComponent() {
  Note("CreateComponent");
  m_componentsCreated = m_componentsCreatable;
  return m_componentsCreated;
}

void ConfDataContainerStandIn::Post(RoomModule module) {
  // Read at posting time, so a script replaced while a result is held decides the code that
  // ReleaseModule sends.
  const uint64_t code = m_scripts[int(module)].code;
  switch (module) {
    case RoomModule::kMedia:
      WBASELIB::WBaseNotifyDeliver(&m_mediaNotify, code, 0, 0);
      break;
    case RoomModule::kFileServer:
      if (m_bus) m_bus->PostMsg(BUS_MSG_FILE_SERVER_LOGIN, code, 0, nullptr);
      break;
    case RoomModule::kJoinMeeting:
      if (m_bus) m_bus->PostMsg(BUS_MSG_JOIN_MEETING, code, 0, nullptr);
      break;
  }
}

void ConfDataContainerStandIn::Answer(RoomModule module, const WBASE_NOTIFY* notify) {
  // Kept by value because a held result is delivered after the caller's notify may be gone. The
  // other modules pass null and leave the media copy as it was.
  if (notify) m_mediaNotify = *notify;
  if (m_scripts[int(module)].held)
    m_held[int(module)] = true;
  else
    Post(module);
}

bool ConfDataContainerStandIn::ReleaseModule(RoomModule module) {
  if (!m_held[int(module)]) return false;
  // Cleared before posting, so one hold gives one post and a result held again during the post is
  // not wiped.
  m_held[int(module)] = false;
  Post(module);
  return true;
}

bool ConfDataContainerStandIn::LoginMediaAVMP(const WBASE_NOTIFY* notify) {
  Note("LoginMediaAVMP");
  // A refusal is reported by the return value alone, with nothing posted or held. A login that
  // starts and then fails is scripted as accepted with a failing code instead.
  if (!HasMediaProcessor() || !m_scripts[int(RoomModule::kMedia)].accepted) return false;
  Answer(RoomModule::kMedia, notify);
  return true;
}

bool ConfDataContainerStandIn::InitFileComponent() {
  Note("InitFileComponent");
  if (!m_scripts[int(RoomModule::kFileServer)].accepted) return false;
  Answer(RoomModule::kFileServer, nullptr);
  return true;
}

bool ConfDataContainerStandIn::UpdateMeetingOnlineStatus(bool entered) {
  Note(entered ? "UpdateMeetingOnlineStatus(1)" : "UpdateMeetingOnlineStatus(0)");
  if (!m_scripts[int(RoomModule::kJoinMeeting)].accepted) return false;
  // Only entering produces a result message; leaving returns true and posts nothing.
  if (entered) Answer(RoomModule::kJoinMeeting, nullptr);
  return true;
}

IVideoDevice* ConfDataContainerStandIn::GetVideoDevice(int32_t index) {
  // Every index in range yields the same device object. With no device set the count is 0, so each
  // index gives null.
  return index >= 0 && index < GetVideoDeviceCount() ? m_video : nullptr;
}

bool ConfDataContainerStandIn::SetVideoDeviceParam(int32_t index) {
  Note("SetVideoDeviceParam(" + std::to_string(index) + ")");
  return GetVideoDevice(index) != nullptr;
}

void ConfDataContainerStandIn::UpdateRolePermissionInfo(std::shared_ptr<RoleList> /*roles*/,
                                                        std::shared_ptr<RolePermissionMap> /*permissions*/) {
  Note("UpdateRolePermissionInfo");
}

void ConfDataContainerStandIn::UpdateTranslateInfo(std::shared_ptr<TranslateTable> table, bool end) {
  Note("UpdateTranslateInfo");
  std::vector<TranslateInfo> interpreters;
  if (table) {
    for (const auto& [userId, channel] : *table)
      interpreters.push_back({userId, {channel.strSrcCode, channel.strSrcDesc}, {channel.strDstCode, channel.strDstDesc}});
  }
  // Runs for a null table too, handing the engine an empty list together with the end flag.
  Translate().SetTranslateMap(interpreters, end);
}

TranslateEngine& ConfDataContainerStandIn::Translate() {
  // Created on first use; until then GetTranslateEngine returns null.
  if (!m_translate) m_translate = std::make_unique<TranslateEngine>();
  return *m_translate;
}

void ConfDataContainerStandIn::UpdateWBAccessMode() {
  RoomUserInfo local;
  const bool presenter = m_users.GetLocalUser(&local) && local.bDataState == 2;
  m_wbModes.push_back(presenter ? 0xFFFF : 0);
}

bool ConfDataContainerStandIn::GetVideoSupportFlag(uint32_t userId) {
  // Looked up with find rather than the index operator, which would insert an entry that
  // SupportFlags would then show.
  const auto found = m_supportFlags.find(userId);
  return found != m_supportFlags.end() && found->second != 0;
}

bool ConfDataContainerStandIn::ReadySwitchGroupRoom(uint32_t groupRoomId) {
  const auto found = m_groupRooms.find(groupRoomId);
  if (found == m_groupRooms.end()) return false;
  ReadySwitchGroupRoom(found->second);
  return true;
}

// Starts from the main room, since there is one set of kept copies. With main session 7, the 7
// moves to m_mainRoomSessionId and m_mainSessionId becomes 0, ready for the group room's own
// session. Fields of m_room not assigned below keep the main room's values.
void ConfDataContainerStandIn::ReadySwitchGroupRoom(const GroupRoomInfo& group) {
  Note("ReadySwitchGroupRoom");
  m_keptRoom = m_room;
  m_keptServers = m_servers;
  m_mainRoomSessionId = m_mainSessionId;
  // Zeroed so that CloseMainSession cannot close the main room's session before the group room has
  // one.
  m_mainSessionId = 0;
  m_mainUsers = m_users;
  m_users.Clear();
  m_room.dwRoomID = m_room.dwRealRoomID = group.dwRoomID;
  m_room.strRoomSrvNodeID = group.strRoomSrvNodeID;
  m_room.strToken = group.strToken;
  m_servers = {group.strSrvAddr};
  m_inGroupRoom = true;
}

bool ConfDataContainerStandIn::SwitchGroupRoom(const WBASE_NOTIFY* notify) {
  Note("SwitchGroupRoom");
  // Unlike LoginMediaAVMP, this does not look at the script's accepted flag, and it returns true
  // even when there is no media processor to send a result.
  if (HasMediaProcessor()) Answer(RoomModule::kMedia, notify);
  return true;
}

bool ConfDataContainerStandIn::ReadySwitchMainRoom() {
  Note("ReadySwitchMainRoom");
  // Has to come before the ids are restored: here m_mainSessionId still names the group room's
  // session, and after the restore the same call would close the main room's.
  CloseMainSession();
  m_room = m_keptRoom;
  m_servers = m_keptServers;
  m_mainSessionId = m_mainRoomSessionId;
  m_mainRoomSessionId = 0;
  m_users.Clear();
  m_inGroupRoom = false;
  return true;
}

bool ConfDataContainerStandIn::SwitchMainRoom(const WBASE_NOTIFY* notify) {
  Note("SwitchMainRoom");
  if (HasMediaProcessor()) Answer(RoomModule::kMedia, notify);
  return true;
}

}  // namespace testsupport

namespace testsupport {

void ConfDataContainerStandIn::ReadVideoParam(VideoParam* out, uint8_t index) {
  // Past the end, the caller's record is left untouched.
  if (index >= m_videoParams.size()) return;
  *out = m_videoParams[index];
  // Overrides the stored value in the caller's copy only: a record stored with device 3 and read
  // at index 1 comes back with 1.
  out->nCapDevIndex = index;
}

void ConfDataContainerStandIn::ReadCameraParam(CameraParam* out, uint8_t index) {
  if (index < m_cameraParams.size()) *out = m_cameraParams[index];
}

bool ConfDataContainerStandIn::ApplyAudioParam(const AudioParam& param, uint32_t srcUserId) {
  m_appliedAudio.push_back(param);
  Note("ApplyAudioParam(" + std::to_string(param.nEncoderID) + "," + std::to_string(srcUserId) + ")");
  return true;
}

bool ConfDataContainerStandIn::SetVideoParam(const VideoParam& param, uint32_t srcUserId) {
  m_appliedVideo.push_back(param);
  Note("SetVideoParam(" + std::to_string(param.nWidth) + "x" + std::to_string(param.nHeigth) + "," +
       std::to_string(srcUserId) + ")");
  return true;
}

bool ConfDataContainerStandIn::ApplyCameraParam(const CameraParam& /*param*/, int32_t index) {
  Note("ApplyCameraParam(" + std::to_string(index) + ")");
  return true;
}

void ConfDataContainerStandIn::SetNetworkParam(const NetworkParam& network) {
  // Both copies change here, while SetCachedNetworkParam changes only the cached one, so a test
  // can tell a stored change from a cached one.
  m_network = network;
  m_storedNetwork = network;
}

bool ConfDataContainerStandIn::GetConfigCenterBool(const char* key, bool fallback) {
  bool value = fallback;
  // When GetBool reports failure the fallback is returned, whatever it may have left in value.
  if (!m_configCenter || !m_configCenter->GetBool(key, &value)) return fallback;
  return value;
}

}  // namespace testsupport
