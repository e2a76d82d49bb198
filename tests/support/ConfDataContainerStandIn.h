#pragma once
// Stands in for the conference data container in the tests that share their program's
// framework or bring their own bus, action factory or session manager, none of which
// the real container takes (it starts a framework of its own): it owns the real
// command writer, session-event processor map, session message handler, join stages
// and state controller, holds the data the core reads as settable values (the kept
// main-room session, the local user and node ids, the client configuration, the cached
// login information and network parameters, the login session, the room list) and
// records the calls made on its own event callback and to SetNetworkProxy (which
// configures nothing here). Values the real container takes from config.xml (the
// application ids, client and terminal types) come from the test. It registers itself
// as the container while it lives, and sets the core's text logger from the
// framework's logger factory when given a framework.
//
// Threads: built, used and destroyed on the main thread (the thread that pumps the
// bus), like the container it stands for.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/WBaseNotify.h"

#include "clientcommon/meetingcore/CCallUserManager.h"
#include "clientcommon/meetingcore/CConfMsgProcessor.h"
#include "clientcommon/meetingcore/CUserManager.h"
#include "clientcommon/meetingcore/ConfRecords.h"
#include "clientcommon/meetingcore/ConfStateController.h"
#include "clientcommon/meetingcore/IConfDataContainer.h"
#include "clientcommon/meetingcore/IConfEventCallback.h"
#include "clientcommon/meetingcore/JoinStageStat.h"
#include "clientcommon/meetingcore/MediaParamRecords.h"
#include "clientcommon/meetingcore/RoomDevices.h"
#include "clientcommon/meetingcore/SessionEventProcessorMap.h"
#include "clientcommon/meetingcore/SessionMsgHandler.h"
#include "clientcommon/meetingcore/TranslateEngine.h"

class IConfigCenter;
class IUnknown;
class IWLog;

namespace testsupport {

// The participant table is the real one.
using StandInUserManager = CUserManager;

// How the stand-in answers a room module's login: whether it starts (accepted), and the
// code of the bus message that carries its result later (203 through the media notify,
// 208, 220). A held result waits for ReleaseModule; otherwise it is posted at once.
struct ModuleScript {
  bool accepted = true;
  bool held = false;
  uint64_t code = 0;
};
enum class RoomModule { kMedia, kFileServer, kJoinMeeting };

struct PermissionCall {
  uint32_t userId;
  std::string permission;
  int32_t value;
};

class ConfDataContainerStandIn final : public IConfDataContainer {
 public:
  // framework: where the core's text logger comes from (null: no logger is set).
  // actions: where the state controller's states get their actions.
  explicit ConfDataContainerStandIn(IUnknown* framework = nullptr, MsgMgr* bus = MsgMgr::GetInstance(),
                                    ConfActionFactory actions = ConfActionFactory::Default());
  ~ConfDataContainerStandIn();
  ConfDataContainerStandIn(const ConfDataContainerStandIn&) = delete;
  ConfDataContainerStandIn& operator=(const ConfDataContainerStandIn&) = delete;

  // Binds the writer to the session manager, as the container does at start-up.
  bool Start(ISessionManager2* manager);

  // Through the controller (so 11 is ignored).
  void SetCurStateType(int32_t type) { m_controller.SetCurState(type); }
  void SetMainRoomSessionID(uint16_t id) { m_mainRoomSessionId = id; }
  std::vector<PermissionCall> PermissionCalls() const { return m_callback.calls; }
  std::vector<std::string> RolePermissionCalls() const { return m_callback.roleCalls; }
  ConfStateController& Controller() { return m_controller; }
  std::string LocalNodeID() const { return m_localNodeId; }
  // Also the local limits the room's capability record is merged into.
  void SetClientConfig(const ClientConfig& config) {
    std::lock_guard<std::mutex> hold(m_configLock);
    m_config = config;
    m_localLimits = config.config;
  }
  void SetBundleConfig(const BundleConfig& bundle) { m_bundle = bundle; }
  void SetJoinType(int32_t type) { m_login.nJoinType = type; }
  std::vector<RoomInfo> RoomList() const { return m_rooms; }
  // The parameters of every SetNetworkProxy call, in order.
  std::vector<NetworkParam> ProxyCalls() const { return m_proxyCalls; }

  ISessionManager2* GetSessionManager() override { return m_manager; }
  CConfMsgProcessor* GetConfMsgProcessor() override { return &m_writer; }
  SessionEventProcessorMap* GetSessionEventProcessorMap() override { return &m_processors; }
  SessionMsgHandler* GetSessionMsgHandler() override { return m_sessionHandler.get(); }
  JoinStageStat* GetJoinStageStat() override { return &m_joinStages; }
  ConfStateController* GetConfStateController() override { return &m_controller; }
  int32_t GetCurStateType() override { return m_controller.GetCurStateType(); }
  uint16_t GetMainRoomSessionID() override { return m_mainRoomSessionId; }
  bool IsInGroupRoom() override { return m_inGroupRoom; }
  uint32_t GetLocalUserID() override { return m_localUserId; }
  void SetLocalUserID(uint32_t id) override { m_localUserId = id; }
  void SetLocalNodeID(const char* id) override { m_localNodeId = id ? id : ""; }
  IConfEventCallback* GetEventCallback() override { return &m_callback; }

  void GetClientConfig(ClientConfig* out) override { *out = m_config; }
  void GetLoginInfoFromCache(LoginParam* out) override { *out = m_login; }
  void SetLoginInfoToCache(const LoginParam& login) override { m_login = login; }
  void GetLoginNetworkParamFromCache(NetworkParam* out) override { *out = m_network; }
  bool SetNetworkProxy(const NetworkParam& network) override;
  // The link of the typed server, or of every default server of the client
  // configuration, each "TCP:host:port;" with the cached port (1089 unless set).
  bool MakeLoginAddrLink(LoginParam* login, const NetworkParam& network) override;
  // As MakeLoginAddrLink, each host resolved to its IPv4 address; any thread.
  bool MakeLoginDomain(LoginParam* login, const NetworkParam& network) override;
  void GetBundleConfig(BundleConfig* out) override { *out = m_bundle; }
  int32_t GetJoinType() override { return m_login.nJoinType; }
  uint16_t GetLoginSessionID() override { return m_loginSessionId; }
  void SetLoginSessionID(uint16_t id) override { m_loginSessionId = id; }
  int32_t CloseLoginSession() override;
  void AddRoomListInfo(const std::vector<RoomInfo>& rooms) override;
  void ClearRoomList() override { m_rooms.clear(); }
  size_t GetRoomListCount() override { return m_rooms.size(); }

  // The room being joined (RoomDevices.h and the container's join operations).
  void GetRoomInfo(RoomInfo* out) override { *out = m_room; }
  void SetRoomInfo(const RoomInfo& room) override { m_room = room; }
  std::vector<std::string> GetRoomServerList() override { return m_servers; }
  void SetRoomServerList(const std::vector<std::string>& servers) override { m_servers = servers; }
  std::string GetLocalNodeID() override { return m_localNodeId; }
  uint16_t GetMainSessionID() override { return m_mainSessionId; }
  void SetMainSessionID(uint16_t id) override { m_mainSessionId = id; }
  int32_t CloseMainSession() override;
  // Logs out of (30008 and 30010 on the front session, 6502 on the room sessions) and
  // closes every open session, then empties both participant tables.
  void ExitRoom() override;
  bool ApplyNetParam(const NetworkParam& network) override {
    m_appliedNetwork.push_back(network);
    return true;
  }
  bool GetPreferServer(std::string* out) override;
  int32_t GetLanguageCode() override { return m_languageCode; }
  IUserManager* GetUserManager() override { return &m_users; }
  IUserManager* GetMainRoomUserManager() override { return &m_mainUsers; }
  void SetRoomConfig(const RoomConfig& config) override { m_roomConfig = config; }
  void GetRoomConfig(RoomConfig* out) override { *out = m_roomConfig; }
  // Back to the client configuration's own limits (those set with SetClientConfig).
  void ResetRoomConfig() override;
  // Switches AND-ed, limits lowered; the record passed is kept in MergeCalls.
  void MergeRoomConfig(const RoomConfig& config) override;
  void SetRoomServices(const RoomServiceInfo& services) override { m_services = services; }
  void SetRoomAVSetting(const RoomAVSetting& setting) override { m_avSetting = setting; }
  bool CreateComponent() override;
  bool HasMediaProcessor() override { return m_componentsCreated && m_hasMediaProcessor; }
  bool LoginMediaAVMP(const WBASE_NOTIFY* notify) override;
  bool InitFileComponent() override;
  bool InitWBComponent() override {
    Note("InitWBComponent");
    return true;
  }
  bool InitRecordComponent() override {
    Note("InitRecordComponent");
    return true;
  }
  IFileManager* GetFileManager() override { return m_fileManager; }
  bool UpdateMeetingOnlineStatus(bool entered) override;
  void UpdateAudioDevice() override { Note("UpdateAudioDevice"); }
  void StartAudioCapture() override { Note("StartAudioCapture"); }
  void StartAudioPlayer() override { Note("StartAudioPlayer"); }
  void UpdateAudioDeviceParam() override { Note("UpdateAudioDeviceParam"); }
  IAudioDevice* GetAudioDevice() override { return m_audio; }
  IVideoDevice* GetVideoDevice(int32_t index) override;
  int32_t GetVideoDeviceCount() override { return m_video ? m_video->GetCapDevicesCount() : 0; }
  bool SetVideoDeviceParam(int32_t index) override;
  void UpdateRolePermissionInfo(std::shared_ptr<RoleList> roles,
                                std::shared_ptr<RolePermissionMap> permissions) override;
  void UpdateTranslateInfo(std::shared_ptr<TranslateTable> table, bool end) override;
  void UpdateGroupRoomInfo(const GroupRoomInfo& room) override { m_groupRooms[room.dwRoomID] = room; }
  // Traced as "start <id>" and "stop <id>" in ReceptionTrace.
  void StartRecvUserAudio(uint32_t userId) override { m_reception.push_back("start " + std::to_string(userId)); }
  void StopRecvUserAudio(uint32_t userId) override { m_reception.push_back("stop " + std::to_string(userId)); }
  // Traces the mode set: 0xFFFF while the local participant holds the data right, else 0.
  void UpdateWBAccessMode() override;
  IConfRecorder* GetConfRecorder() override { return &m_recorder; }
  AudioEnergy* GetAudioEnergy() override { return &m_energy; }
  ICallUserManager* GetCallUserManager() override { return &m_callUsers; }
  ITranslateEngine* GetTranslateEngine() override { return m_translate.get(); }
  void SetVideoSupportFlag(uint32_t userId, uint8_t flag) override { m_supportFlags[userId] = flag; }
  bool GetVideoSupportFlag(uint32_t userId) override;
  void RemoveVideoSupportFlag(uint32_t userId) override { m_supportFlags.erase(userId); }
  void ReadAudioParam(AudioParam* out) override { *out = m_audioParam; }
  // Index 0 to 5; CapDevId becomes the index, as the configuration does.
  void ReadVideoParam(VideoParam* out, uint8_t index) override;
  void ReadCameraParam(CameraParam* out, uint8_t index) override;
  // Traced in Calls as "ApplyAudioParam(<EncoderID>,<src>)",
  // "SetVideoParam(<Width>x<Heigth>,<src>)" and "ApplyCameraParam(<index>)".
  bool ApplyAudioParam(const AudioParam& param, uint32_t srcUserId) override;
  bool SetVideoParam(const VideoParam& param, uint32_t srcUserId) override;
  bool ApplyCameraParam(const CameraParam& param, int32_t index) override;
  // The cache and the configuration's copy (StoredNetworkParam).
  void SetNetworkParam(const NetworkParam& network) override;
  void WriteAVMixOSDParam(const AVMixOSDParam& osd) override { m_osd = osd; }
  // From the configuration centre set with SetConfigCenter; `fallback` without one.
  bool GetConfigCenterBool(const char* key, bool fallback) override;
  void AddGroupRoom(const GroupRoomInfo& room) override { m_groupRooms[room.dwRoomID] = room; }
  void DelGroupRoom(uint32_t roomId) override { m_groupRooms.erase(roomId); }
  // The group room's id, node, token and server become the current room; the main
  // room's record, session and participants are kept. The id names a room of
  // GroupRooms(); the record form takes any room.
  bool ReadySwitchGroupRoom(uint32_t groupRoomId) override;
  void ReadySwitchGroupRoom(const GroupRoomInfo& room);
  bool SwitchGroupRoom(const WBASE_NOTIFY* notify) override;
  // Closes the group room's session and restores the main room.
  bool ReadySwitchMainRoom() override;
  bool SwitchMainRoom(const WBASE_NOTIFY* notify) override;

  // The test's side of the room.
  void SetModuleScript(RoomModule module, const ModuleScript& script) { m_scripts[int(module)] = script; }
  // Posts a held result; false when none is held.
  bool ReleaseModule(RoomModule module);
  void SetComponentsCreatable(bool on) { m_componentsCreatable = on; }
  void SetHasMediaProcessor(bool on) { m_hasMediaProcessor = on; }
  void SetAudioDevice(IAudioDevice* audio) { m_audio = audio; }
  void SetVideoDevice(IVideoDevice* video) { m_video = video; }
  void SetFileManager(IFileManager* files) { m_fileManager = files; }
  void SetPreferServer(const std::string& server) { m_preferServer = server; }
  void SetLanguageCode(int32_t code) { m_languageCode = code; }
  // The container operations of the join, in call order ("ExitRoom", "ResetRoomConfig", ...).
  std::vector<std::string> Calls() const { return m_calls; }
  size_t CallCount(const std::string& call) const;
  std::vector<RoomConfig> MergeCalls() const { return m_mergeCalls; }
  std::vector<NetworkParam> AppliedNetParams() const { return m_appliedNetwork; }
  RoomServiceInfo RoomServices() const { return m_services; }
  RoomAVSetting AVSetting() const { return m_avSetting; }
  const std::map<uint32_t, GroupRoomInfo>& GroupRooms() const { return m_groupRooms; }
  StandInUserManager& Users() { return m_users; }
  StandInUserManager& MainRoomUsers() { return m_mainUsers; }
  bool InGroupRoom() const { return m_inGroupRoom; }
  void SetInGroupRoom(bool on) { m_inGroupRoom = on; }
  // Every start and stop of a participant's audio reception, in order.
  std::vector<std::string> ReceptionTrace() const { return m_reception; }
  void ClearReceptionTrace() { m_reception.clear(); }
  std::vector<uint32_t> WBAccessModes() const { return m_wbModes; }
  // "LocalAudio(1)", "AddStream(5001,1,0)", "RemoveStream(5001,1,0)".
  std::vector<std::string> RecorderTrace() const { return m_recorder.calls; }
  // "Add(5001)", "Remove(5001)".
  std::vector<std::string> EnergyTrace() const { return m_energy.calls; }
  const std::map<uint32_t, uint8_t>& SupportFlags() const { return m_supportFlags; }
  CCallUserManager& CallUsers() { return m_callUsers; }
  // The stored device parameters the configuration would hold.
  void SetStoredAudioParam(const AudioParam& param) { m_audioParam = param; }
  void SetStoredVideoParam(uint8_t index, const VideoParam& param) { m_videoParams.at(index) = param; }
  void SetStoredCameraParam(uint8_t index, const CameraParam& param) { m_cameraParams.at(index) = param; }
  // The cached network parameters (also what GetLoginNetworkParamFromCache answers).
  void SetCachedNetworkParam(const NetworkParam& network) { m_network = network; }
  NetworkParam StoredNetworkParam() const { return m_storedNetwork; }
  // Records a remote change applied, in order.
  const std::vector<AudioParam>& AppliedAudioParams() const { return m_appliedAudio; }
  const std::vector<VideoParam>& AppliedVideoParams() const { return m_appliedVideo; }
  AVMixOSDParam StoredOSDParam() const { return m_osd; }
  // Not owned; must outlive its use (null: every switch reads its fallback).
  void SetConfigCenter(IConfigCenter* center) { m_configCenter = center; }
  // Makes the engine now (the first 6641 does it otherwise).
  TranslateEngine& Translate();

 private:
  struct OwnCallback final : IConfEventCallback {
    void OnUserPermissionNotify(uint32_t userId, const char* permission, int32_t value) override {
      calls.push_back({userId, permission ? permission : "", value});
    }
    void OnRolePermissionNotify(const char* role, const char* permission, bool state) override {
      roleCalls.push_back(std::string(role ? role : "") + "," + (permission ? permission : "") + "," +
                          (state ? "1" : "0"));
    }
    std::vector<PermissionCall> calls;
    std::vector<std::string> roleCalls;  // "role,permission,state"
  };

  struct Recorder final : IConfRecorder {
    int32_t StartRecord() override { return 0; }
    void StopRecord() override {}
    void PauseRecord() override {}
    void ResumeRecord() override {}
    uint32_t GetRecordState() override { return 0; }
    void Reserved1() override {}
    void SetLocalAudioState(bool on) override { calls.push_back(on ? "LocalAudio(1)" : "LocalAudio(0)"); }
    void Reserved2() override {}
    bool UpdateRecordStream(uint32_t userId, uint8_t type, uint8_t id, bool add, uint32_t) override {
      calls.push_back(Stream(add ? "Add" : "Remove", userId, type, id));
      return true;
    }
    std::string GetRecordFilePath() override { return ""; }
    uint64_t GetRecordTime() override { return 0; }
    void SetMixFlag(bool) override {}
    static std::string Stream(const char* op, uint32_t userId, uint8_t type, uint8_t id) {
      return std::string(op) + "Stream(" + std::to_string(userId) + "," + std::to_string(type) + "," +
             std::to_string(id) + ")";
    }
    std::vector<std::string> calls;
  };
  struct Energy final : AudioEnergy {
    void AddUser(const RoomUserInfo& user) override { calls.push_back("Add(" + std::to_string(user.dwUserID) + ")"); }
    void RemoveUser(uint32_t userId) override { calls.push_back("Remove(" + std::to_string(userId) + ")"); }
    std::vector<std::string> calls;
  };

  void Note(const std::string& call) { m_calls.push_back(call); }
  // The login's typed server, or every default server, as "TCP:host:port;" entries; with
  // `resolve`, each host as its IPv4 address (a host that does not resolve is left out).
  bool BuildLink(LoginParam* login, const NetworkParam& network, bool resolve);
  // Posts the module's result now, or holds it.
  void Answer(RoomModule module, const WBASE_NOTIFY* notify);
  void Post(RoomModule module);
  // Logs out of one room session and closes it.
  void LeaveRoomSession(uint16_t sessionId, const RoomInfo& room);

  ISessionManager2* m_manager = nullptr;
  MsgMgr* m_bus = nullptr;
  IWLog* m_log = nullptr;
  CConfMsgProcessor m_writer;
  SessionEventProcessorMap m_processors;
  std::unique_ptr<SessionMsgHandler> m_sessionHandler;
  JoinStageStat m_joinStages;
  OwnCallback m_callback;
  // After the processors, which its states' actions unbind from when they go.
  ConfStateController m_controller;
  uint16_t m_mainRoomSessionId = 0;
  uint16_t m_loginSessionId = 0;
  uint32_t m_localUserId = 0;
  std::string m_localNodeId;
  // Guards m_config against the update check's worker (MakeLoginDomain reads it);
  // the main thread reads it without.
  std::mutex m_configLock;
  ClientConfig m_config;
  BundleConfig m_bundle{"corvalink-test", "3.2.0.0"};
  LoginParam m_login;
  NetworkParam m_network;
  std::vector<NetworkParam> m_proxyCalls;
  std::vector<RoomInfo> m_rooms;

  RoomInfo m_room;
  std::vector<std::string> m_servers;
  uint16_t m_mainSessionId = 0;
  RoomInfo m_keptRoom;  // the main room's while in a group room
  std::vector<std::string> m_keptServers;
  bool m_inGroupRoom = false;
  StandInUserManager m_users;
  StandInUserManager m_mainUsers;
  RoomConfig m_localLimits;  // the client configuration's own capability record
  RoomConfig m_roomConfig;
  std::vector<RoomConfig> m_mergeCalls;
  std::vector<NetworkParam> m_appliedNetwork;
  RoomServiceInfo m_services;
  RoomAVSetting m_avSetting;
  std::map<uint32_t, GroupRoomInfo> m_groupRooms;
  std::string m_preferServer;
  int32_t m_languageCode = 1;
  bool m_componentsCreatable = true;
  bool m_componentsCreated = false;
  bool m_hasMediaProcessor = true;
  ModuleScript m_scripts[3] = {{true, false, 1}, {true, false, 0}, {true, false, 0}};
  bool m_held[3] = {false, false, false};
  WBASE_NOTIFY m_mediaNotify;
  IAudioDevice* m_audio = nullptr;
  IVideoDevice* m_video = nullptr;
  IFileManager* m_fileManager = nullptr;
  std::vector<std::string> m_calls;
  std::vector<std::string> m_reception;
  std::vector<uint32_t> m_wbModes;
  Recorder m_recorder;
  Energy m_energy;
  CCallUserManager m_callUsers;
  std::unique_ptr<TranslateEngine> m_translate;
  std::map<uint32_t, uint8_t> m_supportFlags;
  AudioParam m_audioParam;
  std::vector<VideoParam> m_videoParams = std::vector<VideoParam>(MAX_VIDEOCHANNEL_COUNT);
  std::vector<CameraParam> m_cameraParams = std::vector<CameraParam>(MAX_VIDEOCHANNEL_COUNT);
  std::vector<AudioParam> m_appliedAudio;
  std::vector<VideoParam> m_appliedVideo;
  NetworkParam m_storedNetwork;
  AVMixOSDParam m_osd;
  IConfigCenter* m_configCenter = nullptr;
};

}  // namespace testsupport
