#pragma once
// What the conference core needs of the conference data container: the session
// manager, the objects the container owns for the core (the command writer, the
// session-event processors, the session message handler, the join stages, the state
// controller), the room state the routing reads, the login caches and sessions the
// login actions use, and the container's own event callback. The container registers
// itself with SetInstance; the core reaches it through GetInstance.
//
// Threads: the core calls it on the main thread; SetInstance happens before the core
// runs and is cleared after it stopped.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/IConfEventCallback.h"

class ISessionManager2;
class IConfEventCallback;
class IAudioDevice;
class IVideoDevice;
class IFileManager;
class IUserManager;
class ICallUserManager;
class ITranslateEngine;
class IConfRecorder;
class AudioEnergy;
struct WBASE_NOTIFY;
class CConfMsgProcessor;
class ConfStateController;
class SessionEventProcessorMap;
class SessionMsgHandler;
class JoinStageStat;
struct BundleConfig;
struct ClientConfig;
struct LoginParam;
struct NetworkParam;
struct RoomInfo;
struct AudioParam;
struct VideoParam;
struct CameraParam;
struct AVMixOSDParam;

class RolePermissionEngine;

class IConfDataContainer {
 public:
  static IConfDataContainer* GetInstance();
  static void SetInstance(IConfDataContainer* container);

  virtual ISessionManager2* GetSessionManager() = 0;
  virtual CConfMsgProcessor* GetConfMsgProcessor() = 0;
  virtual SessionEventProcessorMap* GetSessionEventProcessorMap() = 0;
  virtual SessionMsgHandler* GetSessionMsgHandler() = 0;
  virtual JoinStageStat* GetJoinStageStat() = 0;
  virtual ConfStateController* GetConfStateController() = 0;
  // The state controller's current conference state type.
  virtual int32_t GetCurStateType() = 0;
  // The main room's session kept while the user is in a group room; 0 otherwise.
  virtual uint16_t GetMainRoomSessionID() = 0;
  // Set while the client is in a group room.
  virtual bool IsInGroupRoom() = 0;
  virtual uint32_t GetLocalUserID() = 0;
  virtual void SetLocalUserID(uint32_t userId) = 0;
  virtual void SetLocalNodeID(const char* nodeId) = 0;
  // The container's own callback (permission changes reach the role engine through it).
  virtual IConfEventCallback* GetEventCallback() = 0;
  // The current room's engine; null until the room's first role reply.
  virtual RolePermissionEngine* GetRolePermissionEngine() { return nullptr; }

  // The client configuration (config.xml).
  virtual void GetClientConfig(ClientConfig* out) = 0;
  // The cached login information and network parameters.
  virtual void GetLoginInfoFromCache(LoginParam* out) = 0;
  virtual void SetLoginInfoToCache(const LoginParam& login) = 0;
  virtual void GetLoginNetworkParamFromCache(NetworkParam* out) = 0;
  // Caches the parameters and hands the proxy settings to the socket layer. A proxy
  // given by name is looked up on the calling thread: not for the main thread.
  virtual bool SetNetworkProxy(const NetworkParam& network) = 0;
  // The same with the proxy's name looked up on a worker thread: `then` gets the result
  // on the main loop once the settings are applied, or at once, before the return, when
  // no lookup is needed.
  virtual void SetNetworkProxyThen(const NetworkParam& network, std::function<void(bool)> then) {
    then(SetNetworkProxy(network));
  }
  // Fills the login information's address link ("TCP:%s:%d;" entries); false when it
  // stays empty.
  virtual bool MakeLoginAddrLink(LoginParam* login, const NetworkParam& network) = 0;
  // The same with host names resolved to addresses; false when nothing can be built.
  // Called by the update check's worker thread: it reads only what it is given and the
  // configured default servers.
  virtual bool MakeLoginDomain(LoginParam* login, const NetworkParam& network) = 0;
  // The bundle configuration (product id and version).
  virtual void GetBundleConfig(BundleConfig* out) = 0;
  // How the user joins, sent in the room login.
  virtual int32_t GetJoinType() = 0;

  // The front-server (login) session: 0 when none.
  virtual uint16_t GetLoginSessionID() = 0;
  virtual void SetLoginSessionID(uint16_t sessionId) = 0;
  // Closes the login session if one is open and clears its id; the session manager's
  // answer, 0 when there was none.
  virtual int32_t CloseLoginSession() = 0;

  // The front server's room list: replaced, or appended to when it holds rooms.
  virtual void AddRoomListInfo(const std::vector<RoomInfo>& rooms) = 0;
  virtual void ClearRoomList() = 0;
  virtual size_t GetRoomListCount() = 0;

  // The room being joined or held: its record (RoomID, RealRoomID, RoomAppID,
  // RoomUserID, short number, RoomNodeID, RoomSrvNodeID, Token, verify mode, right and
  // the room's switches), its room-server address entries and the main session to it.
  virtual void GetRoomInfo(RoomInfo* out) = 0;
  virtual void SetRoomInfo(const RoomInfo& room) = 0;
  virtual std::vector<std::string> GetRoomServerList() = 0;
  virtual void SetRoomServerList(const std::vector<std::string>& servers) = 0;
  virtual std::string GetLocalNodeID() = 0;
  virtual uint16_t GetMainSessionID() = 0;
  virtual void SetMainSessionID(uint16_t sessionId) = 0;
  virtual int32_t CloseMainSession() = 0;
  // Logs out of and closes every open session (front, room, kept main room), destroys
  // the room components and empties both participant tables.
  virtual void ExitRoom() = 0;
  // The cached network parameters handed to the media components and sessions; true.
  virtual bool ApplyNetParam(const NetworkParam& network) = 0;
  // The preferred room server: false when none is set.
  virtual bool GetPreferServer(std::string* out) = 0;
  // The language code of the system settings.
  virtual int32_t GetLanguageCode() = 0;

  // The participant table of the current room, and the main room's while in a group room.
  virtual IUserManager* GetUserManager() = 0;
  virtual IUserManager* GetMainRoomUserManager() = 0;

  // The room's capability record as the room login gave it (kept for the return from a
  // group room), the configuration's reset to the local limits and its merge.
  virtual void SetRoomConfig(const RoomConfig& config) = 0;
  virtual void GetRoomConfig(RoomConfig* out) = 0;
  virtual void ResetRoomConfig() = 0;
  virtual void MergeRoomConfig(const RoomConfig& config) = 0;
  virtual void SetRoomServices(const RoomServiceInfo& services) = 0;
  virtual void SetRoomAVSetting(const RoomAVSetting& setting) = 0;

  // Room components. LoginMediaAVMP, InitFileComponent and UpdateMeetingOnlineStatus(true)
  // answer whether the login started; its result comes later as bus message 203 (through
  // the notify), 208 and 220.
  virtual bool CreateComponent() = 0;
  virtual bool HasMediaProcessor() = 0;
  virtual bool LoginMediaAVMP(const WBASE_NOTIFY* notify) = 0;
  virtual bool InitFileComponent() = 0;
  virtual bool InitWBComponent() = 0;
  virtual bool InitRecordComponent() = 0;
  virtual IFileManager* GetFileManager() = 0;
  virtual bool UpdateMeetingOnlineStatus(bool entered) = 0;

  // Local devices.
  virtual void UpdateAudioDevice() = 0;
  virtual void StartAudioCapture() = 0;
  virtual void StartAudioPlayer() = 0;
  virtual void UpdateAudioDeviceParam() = 0;
  virtual IAudioDevice* GetAudioDevice() = 0;
  virtual IVideoDevice* GetVideoDevice(int32_t index) = 0;
  virtual int32_t GetVideoDeviceCount() = 0;
  // Applies the stored parameters to a camera; the answer says whether it has video.
  virtual bool SetVideoDeviceParam(int32_t index) = 0;

  // Receiving one participant's audio (through the audio device manager).
  virtual void StartRecvUserAudio(uint32_t userId) = 0;
  virtual void StopRecvUserAudio(uint32_t userId) = 0;
  // The whiteboard's access: full while the local participant holds the data right.
  virtual void UpdateWBAccessMode() = 0;
  // Null when the component is not there.
  virtual IConfRecorder* GetConfRecorder() = 0;
  virtual AudioEnergy* GetAudioEnergy() = 0;
  virtual ICallUserManager* GetCallUserManager() = 0;
  // Null until the room announced its interpreters.
  virtual ITranslateEngine* GetTranslateEngine() = 0;
  // Per requester of the local video parameters: whether it declared the settings
  // support (bit 2 of its request). GetVideoSupportFlag answers false when unknown.
  virtual void SetVideoSupportFlag(uint32_t userId, uint8_t flag) = 0;
  virtual bool GetVideoSupportFlag(uint32_t userId) = 0;
  virtual void RemoveVideoSupportFlag(uint32_t userId) = 0;
  // The stored device parameters of the configuration; video and camera for camera
  // index 0 to 5 (ReadVideoParam sets CapDevId to the index).
  virtual void ReadAudioParam(AudioParam* out) = 0;
  virtual void ReadVideoParam(VideoParam* out, uint8_t index) = 0;
  virtual void ReadCameraParam(CameraParam* out, uint8_t index) = 0;
  // Applies parameters a remote participant (srcUserId) set, as the window agreed.
  virtual bool ApplyAudioParam(const AudioParam& param, uint32_t srcUserId) = 0;
  virtual bool SetVideoParam(const VideoParam& param, uint32_t srcUserId) = 0;
  // Does nothing on this platform (true): no camera here is steered by a serial line.
  virtual bool ApplyCameraParam(const CameraParam& param, int32_t index) = 0;
  // Stores the network parameters in the cache and in the configuration.
  virtual void SetNetworkParam(const NetworkParam& network) = 0;
  // Stores (and saves) the overlay parameters of the mixed picture.
  virtual void WriteAVMixOSDParam(const AVMixOSDParam& osd) = 0;
  // A switch of the framework's configuration centre; `fallback` when it is not set.
  virtual bool GetConfigCenterBool(const char* key, bool fallback) = 0;
  // The group rooms of the meeting.
  virtual void AddGroupRoom(const GroupRoomInfo& room) = 0;
  virtual void DelGroupRoom(uint32_t roomId) = 0;

  virtual void UpdateRolePermissionInfo(std::shared_ptr<RoleList> roles,
                                        std::shared_ptr<RolePermissionMap> permissions) = 0;
  virtual void UpdateTranslateInfo(std::shared_ptr<TranslateTable> table, bool end) = 0;
  // Adds the room when absent.
  virtual void UpdateGroupRoomInfo(const GroupRoomInfo& room) = 0;

  // The moves into a group room and back: Ready prepares (the known group room becomes
  // the current room, the main room's session and participants are kept; or the group
  // session is closed and the main room restored), Switch logs the media processor into
  // the new room (result as message 203 through the notify). Each answers false, doing
  // nothing, when the container is not in the mode it leaves.
  virtual bool ReadySwitchGroupRoom(uint32_t groupRoomId) = 0;
  virtual bool SwitchGroupRoom(const WBASE_NOTIFY* notify) = 0;
  virtual bool ReadySwitchMainRoom() = 0;
  virtual bool SwitchMainRoom(const WBASE_NOTIFY* notify) = 0;

 protected:
  ~IConfDataContainer() = default;
};

// The cached login of the front server, with the cached network's proxy set; a login
// without an address link gets one made from the network, kept in the cache. `then`
// gets it once the proxy is set: at once when no name had to be looked up (the result
// is then its result), else later on the main loop (the result is true meanwhile).
bool PrepareCachedLogin(IConfDataContainer* container, std::function<bool(LoginParam&)> then);
