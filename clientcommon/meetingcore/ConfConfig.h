#pragma once
// The client configuration of the meeting core: config.xml (read only, from the
// program's bundle) and the user's configData.xml in the user data folder. One object
// for the life of the process, owned by the conference data container.
//
// Threads: main thread only; there is no lock.
#include <functional>
#include <string>

#include "clientcommon/meetingcore/IConfConfig.h"
#include "clientcommon/meetingcore/XmlPersist.h"

class CConfConfig final : public IConfConfig {
 public:
  // Answers a feature switch of the configuration centre by name, with a default.
  using FeatureCheck = std::function<bool(const char* name, bool defaultValue)>;

  CConfConfig();
  ~CConfConfig() override;

  // Every record back to its defaults (not the prefer server, the device id, the play
  // list, the application-share and OEM records, the update check or the stored version).
  void SetDefaultConfig();
  // The feature switches AdjustByRoomConfig reads; without one every switch is off.
  void SetFeatureCheck(FeatureCheck check) { m_featureCheck = std::move(check); }
  // The version configData.xml held when it was last loaded ("" before).
  const std::string& StoredClientVersion() const { return m_strStoredVersion; }

  void SetConfigPath(const char* configPath, const char* dataFolder) override;
  void SetDeviceID(const char* deviceId) override;
  void GetUserDataPath(std::string* out) override;
  void GetConfigDataFilePath(std::string* out) override;
  int32_t Reserved() override { return 1; }
  bool LoadConfigXml() override;
  int32_t SaveUserConfig() override;
  int32_t LoadUserConfig() override;
  bool ReloadConfig() override;
  bool IsHardwareClient() override { return m_clientConfig.nTerminalType == 2; }
  void GetDefaultVideoParam(VideoParam* out) override;
  void GetDefaultAudioParam(AudioParam* out) override;
  int32_t GetClientConfig(ClientConfig* out) override;
  bool ReadAppCustomParam(const char* name, std::string* out) override;
  int32_t SetClientConfig(const ClientConfig& config) override;
  uint32_t AdjustByRoomConfig(const RoomConfig& room) override;
  bool ReloadClientConfig() override { return LoadConfigXml(); }
  int32_t SearchP2PSoftware() override { return 1; }
  bool ReadPreferServer(PreferServer* out) override;
  int32_t WritePreferServer(const PreferServer& server) override;
  int32_t GetLoginInfo(LoginParam* out) override;
  int32_t SetLoginInfo(const LoginParam& login) override;
  int32_t ReadSysParam(SysParam* out) override;
  int32_t WriteSysParam(const SysParam& param) override;
  int32_t GetNetworkParam(NetworkParam* out) override;
  int32_t SetNetworkParam(const NetworkParam& param) override;
  void GetDefaultNetParam(NetworkParam* out) override;
  int32_t ReadAVParam(AVParam* out) override;
  int32_t WriteAVParam(const AVParam& param) override;
  int32_t ReadVideoParam(VideoParam* out, uint8_t mediaId) override;
  int32_t WriteVideoParam(const VideoParam& param, uint8_t mediaId) override;
  int32_t GetAudioParam(AudioParam* out) override;
  int32_t SetAudioParam(const AudioParam& param) override;
  int32_t ReadCameraParam(CameraParam* out, uint8_t mediaId) override;
  int32_t WriteCameraParam(const CameraParam& param, uint8_t mediaId) override;
  int32_t ReadFileParam(FileParam* out) override;
  int32_t WriteFileParam(const FileParam& param) override;
  int32_t ReadRecordParam(RecordParam* out) override;
  int32_t WriteRecordParam(const RecordParam& param) override;
  int32_t WriteCaptionParam(const CaptionParam& param) override;
  int32_t ReadCaptionParam(CaptionParam* out) override;
  int32_t WriteLocalRecordParam(const LocalRecordParam& param) override;
  int32_t ReadLocalRecordParam(LocalRecordParam* out) override;
  int32_t WriteMediaShareParam(const MediaShareParam& param) override;
  int32_t ReadMediaShareParam(MediaShareParam* out) override;
  void GetDefaultMsgNotifyParam(MsgNotifyParam* out) override;
  int32_t WriteMsgNotifyParam(const MsgNotifyParam& param) override;
  int32_t ReadMsgNotifyParam(MsgNotifyParam* out) override;
  void GetDefaultOSDParam(VideoOSDParam* out) override;
  int32_t WriteOSDParam(const VideoOSDParam& param) override;
  int32_t ReadOSDParam(VideoOSDParam* out) override;
  int32_t WriteDocShareParam(const DocShareParam& param) override;
  int32_t ReadDocShareParam(DocShareParam* out) override;
  int32_t WriteWaterMarkParam(int32_t timer) override;
  int32_t ReadWaterMarkParam(int32_t* timer) override;
  int32_t GetDefaultHotKeyDefParam(HotKeyDef* out) override;
  int32_t WriteHotKeyDefParam(const HotKeyDef& param) override;
  int32_t ReadHotKeyDefParam(HotKeyDef* out) override;
  int32_t ReadOEMInfoParam(OEMInfo* out) override;
  int32_t WriteOEMInfoParam(const OEMInfo& info) override;
  bool IsEqualOEMInfo(const OEMInfo& info) override;
  int32_t ReadUpdateCfg(UpdateCfg* out) override;
  int32_t WriteUserLastConfigInfo(const UserLastConfigInfo& info) override;
  int32_t ReadUserLastConfigInfo(UserLastConfigInfo* out) override;
  int32_t WriteAppShareParam(const AppShareParam& param) override;
  int32_t ReadAppShareParam(AppShareParam* out) override;

 private:
  // Saves one section of configData.xml through `write`; memory only before
  // LoadUserConfig. False when the file could not be written.
  bool SaveSection(const std::string& name, const std::function<void()>& write);
  bool SaveVideoSections();
  bool SaveCameraSections();
  // Reads one section through `read` when the file is open and holds it.
  void LoadSection(const std::string& name, const std::function<void()>& read);
  // Every section in the file's order.
  void SaveAllSections();
  void LoadAllSections();
  // The Login section's own rule after a load: no default server makes the user
  // enter one.
  void RequireServerAddrWithoutDefault();

  // The keys of one section of the open file, written or read.
  void WriteClient();
  void ReadClient();
  void WriteSystem();
  void ReadSystem();
  void WriteLogin();
  void ReadLogin();
  void WriteAudio();
  void ReadAudio();
  void WriteVideo(int channel);
  void ReadVideo(int channel);
  void WriteCamera(int channel);
  void ReadCamera(int channel);
  void WriteFile();
  void ReadFile();
  void WriteRecord();
  void ReadRecord();
  void WriteSubTitles();
  void ReadSubTitles();
  void WriteNetwork();
  void ReadNetwork();
  void WriteAVSetting();
  void ReadAVSetting();
  void WriteLocalRecord();
  void ReadLocalRecord();
  void WriteMediaShare();
  void ReadMediaShare();
  void WriteMsgNotify();
  void ReadMsgNotify();
  void WriteOSD();
  void ReadOSD();
  void WriteDocShare();
  void ReadDocShare();
  void WriteHotKey();
  void ReadHotKey();
  void WriteWaterMark();
  void ReadWaterMark();
  void WriteOEM();
  void ReadOEM();
  void WriteUpdateCfgSection();
  void ReadUpdateCfgSection();
  void WriteUserLastSection();
  void ReadUserLastSection();
  void WriteAppShare();
  void ReadAppShare();

  // Older clients stored a weaker AGC; their files get it back on.
  void ApplyAgcVersionRule();
  // Raises the media-share frame rate and bit rate to the floor the room's limits call
  // for; answers the bit-rate floor.
  uint32_t ApplyMediaShareFloor();
  bool ValidMediaId(uint8_t mediaId, const char* operation) const;

  std::string m_strConfigPath;
  std::string m_strDataFolder;  // ends in "/" unless empty
  CXmlPersist m_xmlPersist;
  ClientConfig m_clientConfig;
  PreferServer m_preferServer;
  LoginParam m_loginParam;
  SysParam m_sysParam;
  NetworkParam m_networkParam;
  AVParam m_avParam;
  VideoParam m_videoParam[MAX_VIDEOCHANNEL_COUNT];
  AudioParam m_audioParam;
  CameraParam m_cameraParam[MAX_VIDEOCHANNEL_COUNT];
  FileParam m_fileParam;
  RecordParam m_recordParam;
  CaptionParam m_captionParam;
  LocalRecordParam m_localRecordParam;
  MediaShareParam m_mediaShareParam;
  AppShareParam m_appShareParam;
  MsgNotifyParam m_msgNotifyParam;
  VideoOSDParam m_osdParam;
  DocShareParam m_docShareParam;
  HotKeyDef m_hotKeyDef;
  OEMInfo m_oemInfo;
  int32_t m_nWaterMarkTimer = 0;
  UserLastConfigInfo m_userLastConfigInfo;
  std::string m_strStoredVersion;
  UpdateCfg m_updateCfg;
  // LoadUserConfig ran but could not open the file: a save then cannot keep anything.
  bool m_userFileUnavailable = false;
  FeatureCheck m_featureCheck;
};

// The folder for sound files under the user's Documents folder, ending in "/".
std::string ConfSoundFolder();
// The default record folder: "<Documents>/Corvalink Record".
std::string ConfDefaultRecordFolder();
// Compares dotted decimal versions; a missing component counts as 0. <0, 0 or >0.
int CompareClientVersion(const std::string& a, const std::string& b);
