#pragma once
// The meeting core's one process-wide object: it starts the component framework, holds
// the network, the session manager and the process-wide components ("WebRequest",
// "OnlineManager"), binds the command writer and the message handlers, owns the client
// configuration, the state controller and the login caches, and builds the address
// links the login sessions connect to. InitConfig, Init and Release may run again and
// again in one process; Release leaves nothing of the framework behind.
//
// Threads: main thread, except MakeLoginDomain, which the update check's worker calls:
// it reads only its arguments and the configured default servers, under m_configLock;
// and SetNetworkProxyThen's lookup, a worker of its own that touches nothing of this
// object and posts its result to the main loop.
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/CCallUserManager.h"
#include "clientcommon/meetingcore/CConfMsgProcessor.h"
#include "clientcommon/meetingcore/CUserManager.h"
#include "clientcommon/meetingcore/ClientUpdate.h"
#include "clientcommon/meetingcore/ConfRecords.h"
#include "clientcommon/meetingcore/ConfigChannel.h"
#include "clientcommon/meetingcore/DevPriorList.h"
#include "clientcommon/meetingcore/EntranceConfig.h"
#include "clientcommon/meetingcore/IConfDataContainer.h"
#include "clientcommon/meetingcore/IConfEventCallback.h"
#include "clientcommon/meetingcore/JoinStageStat.h"
#include "clientcommon/meetingcore/RolePermissionEngine.h"
#include "clientcommon/meetingcore/XmlPersist.h"
#include "filetransfer/IFileManager.h"

class IComponentFactory;
class IWNetwork;
class IWLog;
class IVideoRenderManager;
class IMultiAVMP;
class IWMultiWhiteBoard;
class IMultiWBGraphicsHelper;
class IRemoteFileConvert;
class IVncHostMP;
class IVncViewMP;
namespace multiwhiteboard {
class IMultiWhiteBoardNotify;
}  // namespace multiwhiteboard
class IRemoteFileConvertNotify;
class CConfConfig;
class CommonMsgHandler;
class TranslateEngine;
// Brought by the recording, file-list, tunnel and energy parts of the core.
class CConfRecorder;
class FileNotifyDispatcher;
class MeetingTunnelNotify;
class IConfMainNotify;
namespace webrequest {
class IWebRequest;
}
namespace onlinemanager {
class IOnlineManager;
}

class CConfDataContainer final : public IConfDataContainer, public IConfEventCallback {
 public:
  // The port of an address link when the user set none.
  static constexpr uint32_t kDefaultServerPort = 1089;
  // Longest typed server name, default-server name and resolved link accepted; longer
  // ones are refused, never cut.
  static constexpr size_t kMaxTypedServer = 511;
  static constexpr size_t kMaxDefaultServer = 255;
  static constexpr size_t kMaxResolvedLink = 1023;
  static constexpr int32_t kNoProxy = 0x4000;

  // Built on first use; lives until the process exits.
  static CConfDataContainer* GetInstance();

  CConfDataContainer();
  virtual ~CConfDataContainer();
  CConfDataContainer(const CConfDataContainer&) = delete;
  CConfDataContainer& operator=(const CConfDataContainer&) = delete;

  // configPath: the bundle's config.xml; dataFolder: the local data folder (both UTF-8).
  // False when config.xml cannot be read; then nothing else is read.
  bool InitConfig(const char* configPath, const char* dataFolder);
  // subFolder (the bridge passes "") and dataFolder in UTF-8. True when the framework,
  // the network and the session manager are ready.
  bool Init(const char* subFolder, const char* dataFolder);
  // Leaves the room, stops and lets go of everything Init made, stops the framework.
  void Release();

  IComponentFactory* GetComponentFactory() const { return m_pComponentFactory; }
  IWNetwork* GetNetwork() const { return m_pNetwork; }
  CConfConfig* GetConfConfig() const { return m_pConfConfig; }
  ConfigChannel* GetConfigChannel() { return &m_configChannel; }
  ClientUpdate* GetClientUpdate() { return &m_clientUpdate; }
  EntranceConfig* GetEntranceConfig() { return &m_entranceConfig; }
  // Always null: this client has no call-user event sink.
  void* GetCallUserNotify() { return nullptr; }
  // The configuration centre's switch: kind 2 "sonvix.video.svc2.onoff", kind 1
  // "howlingcheck.enable" (a present key that is no boolean reads true); the default
  // for a missing key and for any other kind.
  bool CheckNewFeatureSupported(int32_t kind, bool defaultValue);
  // A named boolean of the configuration centre, or the default.
  bool FeatureSwitch(const char* name, bool defaultValue);

  void SetLoginNetworkParamToCache(const NetworkParam& network);
  void CloseMainRoomSession();

  // IConfDataContainer.
  ISessionManager2* GetSessionManager() override { return m_pSessionMgr; }
  CConfMsgProcessor* GetConfMsgProcessor() override { return &m_msgProcessor; }
  SessionEventProcessorMap* GetSessionEventProcessorMap() override { return m_pSessionEventProcessorMap; }
  SessionMsgHandler* GetSessionMsgHandler() override { return m_pSessionMsgHandler; }
  JoinStageStat* GetJoinStageStat() override { return &m_joinStageStat; }
  ConfStateController* GetConfStateController() override { return m_pStateController; }
  int32_t GetCurStateType() override;
  uint16_t GetMainRoomSessionID() override { return m_wMainRoomSessionID; }
  bool IsInGroupRoom() override { return m_bGroupRoomMode != 0; }
  uint32_t GetLocalUserID() override { return m_dwLocalUserID; }
  void SetLocalUserID(uint32_t userId) override { m_dwLocalUserID = userId; }
  void SetLocalNodeID(const char* nodeId) override { m_strLocalNodeID = nodeId ? nodeId : ""; }
  IConfEventCallback* GetEventCallback() override { return this; }
  RolePermissionEngine* GetRolePermissionEngine() override { return m_pRolePermissionEngine; }

  // The current room: the first room of the list with the id and node id, or, when
  // none matches, only those two fields changed. A room without an application id
  // takes the client configuration's. SetCurrentRoomInfo refuses room id 0.
  bool SetCurrentRoomInfoByID(uint32_t roomId, const char* roomNodeId);
  bool SetCurrentRoomInfo(const RoomInfo& room);
  // Group rooms: appended as given; removed by id (the first of each); copied out.
  void AddGroupRoom(const std::vector<GroupRoomInfo>& rooms);
  void DelGroupRoom(const std::vector<uint32_t>& roomIds);
  bool GetGroupRoomInfo(uint32_t roomId, GroupRoomInfo* out);
  bool IsGroupRoomMode() const { return m_bGroupRoomMode != 0; }
  // The room file list, kept in step by the dispatcher.
  void AddRoomFile(const WFILELISTITEM& file);
  void DelRoomFile(const GUID& guid);
  void RenameRoomFile(const GUID& guid, const wchar_t* name);
  void MoveFile(const GUID& guid, const GUID& parentGuid);
  const std::list<WFILELISTITEM>& GetRoomFileList() const { return m_lsRoomFile; }
  FileNotifyDispatcher* GetFileNotifyDispatcher() { return m_pFileNotifyDispatcher; }
  void AddFileNotify(IConfMainNotify* notify);
  void RmvFileNotify(IConfMainNotify* notify);

  // IConfEventCallback: the two permission changes go to the current engine.
  void OnRolePermissionNotify(const char* roleCode, const char* permission, bool state) override;
  void OnUserPermissionNotify(uint32_t userId, const char* permission, int32_t value) override;

  void GetClientConfig(ClientConfig* out) override;
  void GetLoginInfoFromCache(LoginParam* out) override;
  void SetLoginInfoToCache(const LoginParam& login) override;
  void GetLoginNetworkParamFromCache(NetworkParam* out) override;
  bool SetNetworkProxy(const NetworkParam& network) override;
  void SetNetworkProxyThen(const NetworkParam& network, std::function<void(bool)> then) override;
  bool MakeLoginAddrLink(LoginParam* login, const NetworkParam& network) override;
  bool MakeLoginDomain(LoginParam* login, const NetworkParam& network) override;
  void GetBundleConfig(BundleConfig* out) override;
  int32_t GetJoinType() override { return m_loginParamCache.nJoinType; }
  uint16_t GetLoginSessionID() override { return m_wLoginSessionID; }
  void SetLoginSessionID(uint16_t sessionId) override { m_wLoginSessionID = sessionId; }
  int32_t CloseLoginSession() override;

  void AddRoomListInfo(const std::vector<RoomInfo>& rooms) override;
  void ClearRoomList() override { m_lsRoomList.clear(); }
  size_t GetRoomListCount() override { return m_lsRoomList.size(); }
  void GetRoomInfo(RoomInfo* out) override { *out = m_curRoomInfo; }
  void SetRoomInfo(const RoomInfo& room) override { m_curRoomInfo = room; }
  // The current room's service addresses: a room switch, which replaces the current
  // room, changes the servers the next room session goes to with it.
  std::vector<std::string> GetRoomServerList() override;
  void SetRoomServerList(const std::vector<std::string>& servers) override;
  std::string GetLocalNodeID() override { return m_strLocalNodeID; }
  uint16_t GetMainSessionID() override { return m_wMainSessionID; }
  void SetMainSessionID(uint16_t sessionId) override { m_wMainSessionID = sessionId; }
  int32_t CloseMainSession() override;
  void ExitRoom() override;
  bool ApplyNetParam(const NetworkParam& network) override;
  bool GetPreferServer(std::string* out) override;
  int32_t GetLanguageCode() override;
  IUserManager* GetUserManager() override { return &m_userMgr; }
  IUserManager* GetMainRoomUserManager() override { return &m_mainUserMgr; }
  void SetRoomConfig(const RoomConfig& config) override { m_roomConfig = config; }
  void GetRoomConfig(RoomConfig* out) override { *out = m_roomConfig; }
  void ResetRoomConfig() override;
  void MergeRoomConfig(const RoomConfig& config) override;
  void SetRoomServices(const RoomServiceInfo& services) override { m_roomService = services; }
  void SetRoomAVSetting(const RoomAVSetting& setting) override { m_roomAVSetting = setting; }
  const RoomAVSetting& GetRoomAVSetting() const { return m_roomAVSetting; }

  // Room entry: the devices, the remote render managers and the media processor (on
  // the current tunnel's connection), the file manager and its login, the whiteboard.
  // Every creation failure is logged and leaves its member null.
  bool CreateComponent() override;
  bool HasMediaProcessor() override { return m_pMultiAVMP != nullptr; }
  // True when the media processor exists; its result (non-zero: logged in) then comes
  // through the notify as bus message 203, on the main thread.
  bool LoginMediaAVMP(const WBASE_NOTIFY* notify) override;
  // False when the file manager cannot be made or initialised (no login is sent then).
  bool InitFileComponent() override;
  bool LoginFileSvr();
  bool InitWBComponent() override;
  bool InitRemoteFileConvertComponent();
  IWMultiWhiteBoard* CreateWhiteBoard(multiwhiteboard::IMultiWhiteBoardNotify* notify);
  IRemoteFileConvert* CreateRemoteFileConvert(IRemoteFileConvertNotify* notify);
  // False only when the media processor refused the local audio.
  bool InitRecordComponent() override;
  // Screen sharing. The host parameter, window and notify record are the engine's.
  IVncHostMP* StartVncHost(void* hostParam);
  void StopVncHost();
  // The viewer in direct mode; null in tunnel mode (the media processor draws into the
  // screen render) and on failure.
  IVncViewMP* StartVncViewEx(uint32_t userId, void* window, const WBASE_NOTIFY* notify);
  // In direct mode the viewer is stopped and released on the release thread when it
  // runs; m_pVncView is null before it is handed over.
  void StopVncView();
  bool IsTunnelMode() const { return m_tunnel_type == 1; }
  // The current media tunnel type (0 none, 1 online, 2 gateway). Main thread.
  uint32_t GetTunnelType() const { return m_tunnel_type; }
  // The online manager component; null before Init and after Release.
  onlinemanager::IOnlineManager* GetOnlineManager() const { return m_pOnlineManager; }
  bool StartRecvVideo(uint32_t userId, uint32_t renderId, uint8_t mediaId);
  void StopRecvVideo(uint32_t userId, uint8_t mediaId);
  // Stops the recorder, the screen sharing, then releases every room component, each
  // member becoming null.
  void DestroyComponent();
  IFileManager* GetFileManager() override { return m_pFileManager; }
  // Joins (type from the configuration centre and the room's services) or leaves the
  // meeting tunnel; the join result comes as bus message 220.
  bool UpdateMeetingOnlineStatus(bool entered) override;
  // Local devices, through the device store and the device manager.
  void UpdateAudioDevice() override;
  void StartAudioCapture() override;
  void StartAudioPlayer() override;
  void UpdateAudioDeviceParam() override;
  IAudioDevice* GetAudioDevice() override;
  IVideoDevice* GetVideoDevice(int32_t index) override;
  int32_t GetVideoDeviceCount() override;
  bool SetVideoDeviceParam(int32_t index) override;
  void StartRecvUserAudio(uint32_t userId) override;
  void StopRecvUserAudio(uint32_t userId) override;
  IVideoRenderManager* GetLocalRenderManager(int32_t index);
  // The record turned to the camera's orientation, then applied to camera mediaId's
  // device (the record's nCapDevIndex).
  bool ApplyVideoParam(const VideoParam& param, int32_t mediaId);
  void EnableVideoDevices(bool enable);
  bool ModifyDeviceMap(int32_t deviceId);
  bool ModifyDefaultDevice(int32_t deviceId);
  // The present device the priority list prefers: a position among the microphones
  // (kind 2) or speakers (3), a camera's device id (4); -1 for none or any other kind.
  int32_t GetPriorityDeviceIndex(int32_t kind);
  // Stores the records in the user configuration (the configuration lock held).
  void StoreAudioParam(const AudioParam& param);
  void StoreVideoParam(const VideoParam& param, uint8_t mediaId);
  // 0xFFFF with the local data right (data state 2), else 0.
  void UpdateWBAccessMode() override;
  IConfRecorder* GetConfRecorder() override;
  AudioEnergy* GetAudioEnergy() override { return m_pAudioEnergy; }
  ICallUserManager* GetCallUserManager() override { return &m_callUserMgr; }
  ITranslateEngine* GetTranslateEngine() override;
  void SetVideoSupportFlag(uint32_t userId, uint8_t flag) override { m_mapUserVideoParamReq[userId] = flag; }
  bool GetVideoSupportFlag(uint32_t userId) override;
  void RemoveVideoSupportFlag(uint32_t userId) override { m_mapUserVideoParamReq.erase(userId); }
  // Device parameters of config.xml (nothing before InitConfig); the remote changes are
  // stored, and reach the devices when those come with room entry.
  void ReadAudioParam(AudioParam* out) override;
  void ReadVideoParam(VideoParam* out, uint8_t index) override;
  void ReadCameraParam(CameraParam* out, uint8_t index) override;
  // A non-zero flag (a remote participant's id) keeps the stored device for a negative
  // index. The local participant's capture state.
  bool ApplyAudioParam(const AudioParam& param, uint32_t flag) override;
  // The record goes to the local camera its nCapDevIndex names, whoever asked.
  bool SetVideoParam(const VideoParam& param, uint32_t srcUserId) override;
  bool ApplyCameraParam(const CameraParam& /*param*/, int32_t /*index*/) override { return true; }
  void SetNetworkParam(const NetworkParam& network) override;
  void WriteAVMixOSDParam(const AVMixOSDParam& osd) override;
  bool GetConfigCenterBool(const char* key, bool fallback) override { return FeatureSwitch(key, fallback); }
  void AddGroupRoom(const GroupRoomInfo& room) override { AddGroupRoom(std::vector<GroupRoomInfo>{room}); }
  void DelGroupRoom(uint32_t roomId) override { DelGroupRoom(std::vector<uint32_t>{roomId}); }
  // Makes the room's engine on first use and installs the server's roles in it.
  void UpdateRolePermissionInfo(std::shared_ptr<RoleList> roles,
                                std::shared_ptr<RolePermissionMap> permissions) override;
  void UpdateTranslateInfo(std::shared_ptr<TranslateTable> table, bool end) override;
  // A known room gets only the three server strings (token, address, node id).
  void UpdateGroupRoomInfo(const GroupRoomInfo& room) override;
  // Refused without a room session, in group mode, or for a group room without its
  // server's node id and address.
  bool ReadySwitchGroupRoom(uint32_t groupRoomId) override;
  bool SwitchGroupRoom(const WBASE_NOTIFY* notify) override;
  bool ReadySwitchMainRoom() override;
  bool SwitchMainRoom(const WBASE_NOTIFY* notify) override;

  // Members, public as the state actions and the bridge use them.
  IComponentFactory* m_pComponentFactory = nullptr;
  IWNetwork* m_pNetwork = nullptr;
  ISessionManager2* m_pSessionMgr = nullptr;
  SessionMsgHandler* m_pSessionMsgHandler = nullptr;
  IAudioDevice* m_pVncHostAudioDevice = nullptr;
  IVideoRenderManager* m_pRemoteVideoRenderMgr = nullptr;
  IVideoRenderManager* m_pRemoteVncRenderMgr = nullptr;
  uint32_t m_dwVncRenderID = 0;
  IMultiAVMP* m_pMultiAVMP = nullptr;
  IFileManager* m_pFileManager = nullptr;
  IWMultiWhiteBoard* m_pWhiteBoard = nullptr;
  IMultiWBGraphicsHelper* m_pWBGraphicsHelper = nullptr;
  IRemoteFileConvert* m_pRemoteFileConvert = nullptr;
  webrequest::IWebRequest* m_pWebRequest = nullptr;
  onlinemanager::IOnlineManager* m_pOnlineManager = nullptr;
  MeetingTunnelNotify* m_pMeetingTunnelNotify = nullptr;
  uint32_t m_tunnel_type = 0;
  IVncHostMP* m_pVncHost = nullptr;
  IVncViewMP* m_pVncView = nullptr;
  uint32_t m_dwVncViewUserID = 0;
  // Per-index local renders: when 0 every local render uses capture index 0.
  uint8_t m_bLocalRenderPerIndex = 0;
  CConfRecorder* m_recorder = nullptr;
  CCallUserManager m_callUserMgr;
  uint32_t m_dwErrorCode = 0;
  uint16_t m_wLoginSessionID = 0;
  uint16_t m_wMainSessionID = 0;
  RoomInfo m_curRoomInfo;
  RoomServiceInfo m_roomService;
  RoomConfig m_roomConfig;
  uint32_t m_dwLocalUserID = 0;
  std::string m_strLocalNodeID;
  std::vector<RoomInfo> m_lsRoomList;
  std::list<WFILELISTITEM> m_lsRoomFile;
  std::vector<GroupRoomInfo> m_lsGroupRoom;
  CConfConfig* m_pConfConfig = nullptr;
  DevPriorList m_devPriority;
  CConfMsgProcessor m_msgProcessor;
  CUserManager m_userMgr;
  uint8_t m_bGroupRoomMode = 0;
  RoomInfo m_mainRoomInfo;
  RoomServiceInfo m_mainRoomService;
  RoomConfig m_mainRoomConfig;
  uint16_t m_wMainRoomSessionID = 0;
  CUserManager m_mainUserMgr;
  RolePermissionEngine* m_pRolePermissionEngine = nullptr;
  RolePermissionEngine* m_pMainRolePermissionEngine = nullptr;
  TranslateEngine* m_pTranslateEngine = nullptr;
  TranslateEngine* m_pMainTranslateEngine = nullptr;
  ConfStateController* m_pStateController = nullptr;
  CommonMsgHandler* m_pCommonMsgHandler = nullptr;
  FileNotifyDispatcher* m_pFileNotifyDispatcher = nullptr;
  SessionEventProcessorMap* m_pSessionEventProcessorMap = nullptr;
  AudioEnergy* m_pAudioEnergy = nullptr;
  LoginParam m_loginParamCache;
  NetworkParam m_netParamCache;
  ClientUpdate m_clientUpdate;
  RoomAVSetting m_srvVideoParam;
  ConfigChannel m_configChannel;
  JoinStageStat m_joinStageStat;
  EntranceConfig m_entranceConfig;
  std::map<uint32_t, uint8_t> m_mapUserVideoParamReq;
  AVMixOSDParam m_avMixOsd;

 private:
  bool InitWebRequestComponent();
  // The front-server login session (logged out of and closed), the screen sharing and
  // the whiteboard's room: what neither room switch keeps.
  void LeaveSideServices();
  WFILELISTITEM* FindRoomFile(const GUID& guid);
  // In group mode: drops the group room's engines and puts the main room's back.
  void ExitGroupRoomEngines();
  bool InitOnlineManagerComponent();
  void InitMsgHandler();
  // The devices' part of the room's teardown: the audio device, the media processor,
  // the remote render managers, then the local video devices.
  void ReleaseDeviceComponents();
  void CreateAudioComponent();
  void CreateVideoComponent();
  void CreateAVMPComponent();
  // The logout (6505) of a room session, which is then closed.
  void LeaveRoomSession(uint16_t sessionId, uint32_t userId, uint32_t roomId, const std::string& srvNodeId);
  // A component of the factory, or null (logged by the caller).
  void* MakeComponent(const CLSID& clsid, const IID& iid);
  // Hands the cached proxy record to the socket layer; its answer.
  uint32_t ApplyProxy();
  // The default servers of config.xml, read under m_configLock.
  std::vector<std::string> DefaultServers();

  RoomAVSetting m_roomAVSetting;
  IWLog* m_pLog = nullptr;  // the "KQDeskTop" logger this container made
  std::mutex m_configLock;  // config.xml's records against MakeLoginDomain's worker
  // Lives as long as this object: a proxy lookup's result posted back after it is gone
  // finds it expired and is dropped.
  std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
