#pragma once
// The client configuration: the read-only settings of config.xml and the per-user
// records of configData.xml. Writers of a per-user record save its section at once
// once LoadUserConfig has opened the file; before that they change memory only.
// Outputs are written through the pointer; records are copied whole.
//
// Threads: main thread only (no lock).
#include <cstdint>
#include <string>

#include "clientcommon/meetingcore/ConfRecords.h"
#include "clientcommon/meetingcore/MediaParamRecords.h"
#include "clientcommon/meetingcore/UserConfigRecords.h"

class IConfConfig {
 public:
  // The config.xml path and the local data folder ("/" appended unless empty or there).
  virtual void SetConfigPath(const char* configPath, const char* dataFolder) = 0;
  virtual void SetDeviceID(const char* deviceId) = 0;
  // The data folder with the "UserDataDirName" custom parameter, ending in "/".
  virtual void GetUserDataPath(std::string* out) = 0;
  // GetUserDataPath + "/configData.xml" (with its doubled slash).
  virtual void GetConfigDataFilePath(std::string* out) = 0;
  virtual int32_t Reserved() = 0;
  virtual bool LoadConfigXml() = 0;
  // 0 when the file could not be written (memory is kept either way).
  virtual int32_t SaveUserConfig() = 0;
  virtual int32_t LoadUserConfig() = 0;
  // Defaults, then both files again; true only when both loaded.
  virtual bool ReloadConfig() = 0;
  virtual bool IsHardwareClient() = 0;
  virtual void GetDefaultVideoParam(VideoParam* out) = 0;
  virtual void GetDefaultAudioParam(AudioParam* out) = 0;
  virtual int32_t GetClientConfig(ClientConfig* out) = 0;
  virtual bool ReadAppCustomParam(const char* name, std::string* out) = 0;
  // Memory only.
  virtual int32_t SetClientConfig(const ClientConfig& config) = 0;
  // Narrows the switches and limits by the room's; answers the media-share bit-rate floor.
  virtual uint32_t AdjustByRoomConfig(const RoomConfig& room) = 0;
  virtual bool ReloadClientConfig() = 0;
  virtual int32_t SearchP2PSoftware() = 0;
  virtual bool ReadPreferServer(PreferServer* out) = 0;
  virtual int32_t WritePreferServer(const PreferServer& server) = 0;
  virtual int32_t GetLoginInfo(LoginParam* out) = 0;
  virtual int32_t SetLoginInfo(const LoginParam& login) = 0;
  virtual int32_t ReadSysParam(SysParam* out) = 0;
  virtual int32_t WriteSysParam(const SysParam& param) = 0;
  virtual int32_t GetNetworkParam(NetworkParam* out) = 0;
  virtual int32_t SetNetworkParam(const NetworkParam& param) = 0;
  virtual void GetDefaultNetParam(NetworkParam* out) = 0;
  virtual int32_t ReadAVParam(AVParam* out) = 0;
  virtual int32_t WriteAVParam(const AVParam& param) = 0;
  // The channel's record with its size capped by the room's limits.
  virtual int32_t ReadVideoParam(VideoParam* out, uint8_t mediaId) = 0;
  virtual int32_t WriteVideoParam(const VideoParam& param, uint8_t mediaId) = 0;
  virtual int32_t GetAudioParam(AudioParam* out) = 0;
  virtual int32_t SetAudioParam(const AudioParam& param) = 0;
  virtual int32_t ReadCameraParam(CameraParam* out, uint8_t mediaId) = 0;
  // Without multi-video the record always goes to entry 0.
  virtual int32_t WriteCameraParam(const CameraParam& param, uint8_t mediaId) = 0;
  virtual int32_t ReadFileParam(FileParam* out) = 0;
  virtual int32_t WriteFileParam(const FileParam& param) = 0;
  virtual int32_t ReadRecordParam(RecordParam* out) = 0;
  virtual int32_t WriteRecordParam(const RecordParam& param) = 0;
  virtual int32_t WriteCaptionParam(const CaptionParam& param) = 0;
  virtual int32_t ReadCaptionParam(CaptionParam* out) = 0;
  virtual int32_t WriteLocalRecordParam(const LocalRecordParam& param) = 0;
  virtual int32_t ReadLocalRecordParam(LocalRecordParam* out) = 0;
  virtual int32_t WriteMediaShareParam(const MediaShareParam& param) = 0;
  virtual int32_t ReadMediaShareParam(MediaShareParam* out) = 0;
  virtual void GetDefaultMsgNotifyParam(MsgNotifyParam* out) = 0;
  virtual int32_t WriteMsgNotifyParam(const MsgNotifyParam& param) = 0;
  virtual int32_t ReadMsgNotifyParam(MsgNotifyParam* out) = 0;
  virtual void GetDefaultOSDParam(VideoOSDParam* out) = 0;
  virtual int32_t WriteOSDParam(const VideoOSDParam& param) = 0;
  virtual int32_t ReadOSDParam(VideoOSDParam* out) = 0;
  virtual int32_t WriteDocShareParam(const DocShareParam& param) = 0;
  virtual int32_t ReadDocShareParam(DocShareParam* out) = 0;
  virtual int32_t WriteWaterMarkParam(int32_t timer) = 0;
  virtual int32_t ReadWaterMarkParam(int32_t* timer) = 0;
  // Sets only the enable switch (off).
  virtual int32_t GetDefaultHotKeyDefParam(HotKeyDef* out) = 0;
  virtual int32_t WriteHotKeyDefParam(const HotKeyDef& param) = 0;
  virtual int32_t ReadHotKeyDefParam(HotKeyDef* out) = 0;
  virtual int32_t ReadOEMInfoParam(OEMInfo* out) = 0;
  virtual int32_t WriteOEMInfoParam(const OEMInfo& info) = 0;
  // Every text but sSubSwitch equal to the stored one.
  virtual bool IsEqualOEMInfo(const OEMInfo& info) = 0;
  // Reads the section from the file again first.
  virtual int32_t ReadUpdateCfg(UpdateCfg* out) = 0;
  virtual int32_t WriteUserLastConfigInfo(const UserLastConfigInfo& info) = 0;
  // Reads the section from the file again first.
  virtual int32_t ReadUserLastConfigInfo(UserLastConfigInfo* out) = 0;
  // The only writer of the AppShareParam section.
  virtual int32_t WriteAppShareParam(const AppShareParam& param) = 0;
  // Reads the section from the file again first.
  virtual int32_t ReadAppShareParam(AppShareParam* out) = 0;
  // Closes the settings file, saving unsaved changes.
  virtual ~IConfConfig() = default;
};
