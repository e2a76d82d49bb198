#pragma once
// The user interface's one handle on the meeting core's container: it starts and stops
// the container, keeps the configuration and participant-table adaptors, converts value
// objects to and from the core's records and forwards media, room, group-room, session
// and login-cache requests. Booleans are the container's answers unchanged.
//
// It is the interface language store and the stored-login and current-room store of
// UiServices, installed there when initDataContainer starts the container.
//
// One shared instance over the process's container (getInstance); tests may make their
// own over a container of theirs. Threads: main thread only; getInstance from any.
#include <cstdint>
#include <memory>
#include <string>

#include "ui/bridges/adaptors/ConfConfigAdaptor.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/foundation/support/UiServices.h"

class CConfDataContainer;
class RoomInfoObj;
class RoomConfigObj;
class GroupRoomInfoObj;
class VideoChannelObj;

class ConfDataContainerAdaptor final : public NSObject, public IAppLanguageStore, public IMeetingDataStore {
 public:
  static ConfDataContainerAdaptor* getInstance();
  explicit ConfDataContainerAdaptor(CConfDataContainer* container);
  ~ConfDataContainerAdaptor() override;

  // Properties.
  std::string str_localDirPath;
  std::shared_ptr<ConfConfigAdaptor> config;  // set by a successful initDataContainer
  std::shared_ptr<UserMgrAdaptor> userMgr;    // set by a successful initDataContainer
  std::string str_appLanCodeString() const { return m_appLanCodeString; }
  void setStr_appLanCodeString(const std::string& code) { m_appLanCodeString = code; }
  CConfDataContainer* container() const { return m_container; }

  // Life of the container. NO, and nothing started, without a bundle config.xml; NO,
  // setting no handle, when the configuration does not load or the core does not start;
  // NO, changing nothing, while the container is already started.
  bool initDataContainer();
  // The same over the configuration file given (tools that run without a bundle).
  bool initDataContainerWithConfig(const std::string& configPath);
  void releaseDataContainer();
  void destroyComponent();
  void exitRoom();
  // 1 login, 2 room list, 3 start-up, 4 in a meeting; 0 for every other state.
  int64_t getAppStep();
  void resetErrorCode();
  bool checkNewFeatureSupported(int64_t feature);

  // Media and devices; ids are passed to the core as their low 32 bits.
  bool startRecvVideo(uint64_t userId, uint64_t renderId, uint64_t mediaId);
  void stopRecvVideo(uint64_t userId, uint64_t mediaId);
  void startRecvUserAudio(uint64_t userId);
  void stopRecvUserAudio(uint64_t userId);
  bool setVideoDeviceParam(uint8_t index);
  void enableVideoDevices(bool enable);
  bool startAudioPlayer();
  bool startAudioCapture();
  bool applyVideoParam(const VideoParamObj* param);
  bool applyAudioParam(const AudioParamObj* param);
  bool applyCameraParem(const CameraParamObj* param, uint8_t mediaId);
  bool modifyDeviceMap(int64_t deviceId);
  bool modifyDefaultDevice(int64_t deviceId);
  bool applyNetParam(const NetworkParamObj* param);
  // Prepares the six stored camera sets for the current room and local user.
  void initVideoParam();
  bool getSrvVideoParam(VideoParamObj* param);
  void WriteUserDefVideoDevID(uint64_t userId, const VideoChannelObj* channel, int64_t defVideoDevId);
  void initAudioDevName() {}

  // Rooms and group rooms.
  // Elements that do not convert are left out; the others are stored in order.
  void addRoomListInfo(const NSArray* rooms);
  void setCurrentRoomInfoByID(uint64_t roomId, const std::string& nodeId);
  void setCurrentRoomInfo(const RoomInfoObj* room);
  bool getCurrentRoomInfo(RoomInfoObj* room);
  bool getRoomConfig(RoomConfigObj* roomConfig);
  void addGroupRoom(const NSArray* rooms);
  // Numbers taken as 32-bit group-room ids.
  void delGroupRoom(const NSArray* roomIds);
  // YES, with the room's record copied into the object, when the group room exists.
  bool getGroupRoomInfo(uint64_t roomId, GroupRoomInfoObj* room);
  void updateGroupRoomInfo(const GroupRoomInfoObj* room);
  bool isGroupRoomMode();
  bool readySwitchGroupRoom(uint64_t roomId);
  bool readySwitchMainRoom();
  void closeLoginSession();
  void closeMainSession();
  void closeMainRoomSessionID();
  // Appends one FileListItemObj per file of the room, in order.
  void getRooFilemList(NSMutableArray* files);
  // The GUID text of the first file of type 4; nil when there is none.
  std::shared_ptr<NSString> rootGuid();

  // Login cache.
  void getLoginParamFromCache(LoginParamObj* param);
  void getNetworkParamFromCache(NetworkParamObj* param);
  void setLoginParamToCache(const LoginParamObj* param);
  void setLoginNetworkParamToCache(const NetworkParamObj* param);
  void saveLoginInfoCacheToConfigOnLoginAction() { saveLoginInfoCacheToConfig(true); }
  void saveLoginInfoCacheToConfigOnStartupAction() { saveLoginInfoCacheToConfig(false); }
  // The cached login and network records into their sections of configData.xml (the
  // flag changes nothing).
  void saveLoginInfoCacheToConfig(bool onLogin);

  // IAppLanguageStore.
  std::string appLanCodeString() const override { return m_appLanCodeString; }
  void setAppLanCodeString(const std::string& code) override { m_appLanCodeString = code; }
  // IMeetingDataStore.
  Id loginParamForJoin(const JoinLoginFields& fields) override;
  void setCurrentRoomInfo(const std::shared_ptr<RoomInfoObj>& room) override;

 private:
  CConfDataContainer* const m_container;
  std::string m_appLanCodeString;  // a copy of its own
};
