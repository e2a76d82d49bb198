#pragma once
// The process-wide configuration of the client: the product information read from the
// enciphered product configuration, the process folders, the language, the machine's
// device information, the selected default devices, the audio and per-device video
// parameters, the last start-up values, the video overlay settings and the built-in
// defaults other parts copy.
//
// Threads: the loader, the folder, language and custom-parameter operations run on the
// main thread while the process starts and take no lock. Copy getters, setters, map
// operations and reference getters take m_lock; a reference getter lets it go before it
// answers, so a holder of such a pointer stays on the main thread, where every writer
// runs.
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <string>

#include "windows/client/base/SharedRecords.h"
#include "windows/client/meetingcore/AVParamRecords.h"
#include "windows/client/meetingcore/MeetingRecords.h"
#include "windows/client/meetingcore/RoomLoginRecords.h"

namespace meetingcore {

class ISettingsStore;

// The product information. The room configuration part (function switches and limits)
// is the record the meeting configuration keeps as its room configuration.
struct ProductInfo {
  ProductInfo();

  std::wstring strGroupName = L"Qvt";
  std::wstring strProductName = L"KQDesktop";
  std::wstring strProductID = L"KQD100";
  std::wstring strVersion = L"0.0.0.0";
  std::wstring strSupportServerVer;
  int32_t nProductSeries = 1;
  int32_t nClientType = 1;
  int32_t nTerminalType = 1;
  int32_t nTerminalType2 = 1;  // read from TerminalType too; the value callers test
  int32_t nDownloadBitrate = 256000;
  int32_t nClientMode = 1;
  int32_t nEntranceSrvAppID = 8;
  int32_t nFrontSrvAppID = 20;
  int32_t nRoomAppID = 11;
  int32_t nCameraVerticalMode = 0;
  int32_t nReserved = 0;
  int32_t nSupportScreenDevice = 0;
  int32_t nShowUserListTree = 0;
  int32_t nOverlayNameOnLocalVideo = 1;
  int32_t nOverlayNameOnRemoteVideo = 0;
  int32_t nInitWndMode = 1;
  int32_t nInitWndVideoRelayID = 0;
  int32_t nMaxVideoSplitCount = 64;
  int32_t nLogLevel = 2;
  int32_t nClientEdition = 1;
  std::wstring strDeviceID;
  std::wstring strAdConfig;
  std::list<std::wstring> lsDefServer;
  RoomConfig roomConfig;
  // Non-zero: the first camera is a virtual video device whose channels the meeting
  // names "VVDEV@N". The product configuration file never sets it.
  int32_t nVirtualVideoDevice = 0;
};

// The machine: entries 1 and 3 to 14 are published as client properties.
struct AppDeviceInfo {
  std::wstring deviceName;        // 1
  std::wstring entry2;            // 2, not published
  std::wstring osVersion;         // 3
  std::wstring brand;             // 4
  std::wstring cpuModel;          // 5
  std::wstring gpuModel;          // 6
  std::wstring manufacturer;      // 7
  std::wstring memoryModel;       // 8
  std::wstring os;                // 9
  std::wstring soundCardModel;    // 10
  std::wstring videoCardModel;    // 11
  std::wstring camaraModel;       // 12: camera names, each followed by ";"
  std::wstring microphone;        // 13
  std::wstring speaker;           // 14
};

struct ChannelRecord {
  int32_t values[5] = {0, 0, 0, 9600, 1};
};

struct MediaShareEncodeParam {
  int32_t values[11] = {7, 1, 3, 20, 1024000, 1, 1, 1, 1, 0, 0};
};

struct FlagPair {
  int32_t first = 0;
  int32_t second = 1;
};

struct LocalRecordParam {
  int32_t values[16] = {3, 2, 2, 1, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1843};
  std::wstring strRecordFolder;  // the data folder followed by "Video Record"
  int32_t nLast = 0;
};

struct SwitchSet {
  int32_t values[7] = {1, 0, 1, 1, 1, 1, 1};
  std::wstring strText;
};

// Every Get* copy getter allocates the copy it hands out (false only for a null
// out-pointer); the caller gives it back with the family's Free* (isArray: allocated as
// an array). Ref getters answer the member itself.
class IAppConfig {
 public:
  virtual ~IAppConfig() = default;

  // A null folder is ignored.
  virtual void SetDataFolder(const wchar_t* folder) = 0;
  virtual const wchar_t* GetDataFolder() = 0;
  virtual void SetTempFolder(const wchar_t* folder) = 0;
  virtual const wchar_t* GetTempFolder() = 0;
  virtual void SetResourceFolder(const wchar_t* folder) = 0;
  virtual const wchar_t* GetResourceFolder() = 0;
  virtual void SetDocFolder(const wchar_t* folder) = 0;
  virtual const wchar_t* GetDocFolder() = 0;
  virtual void SetLanguage(int32_t language) = 0;
  virtual int32_t GetLanguage() = 0;

  virtual bool LoadProductConfig(const wchar_t* path) = 0;
  virtual void ResetProductInfo() = 0;
  virtual bool GetProductInfo(ProductInfo** out) = 0;
  virtual const ProductInfo* GetProductInfoRef() = 0;
  virtual void SetProductInfo(const ProductInfo& info) = 0;
  virtual void FreeProductInfo(ProductInfo* info, bool isArray) = 0;
  // Empty for a null or unknown name.
  virtual std::wstring GetCustomParam(const wchar_t* name) = 0;

  virtual bool GetDeviceInfo(AppDeviceInfo** out) = 0;
  virtual const AppDeviceInfo* GetDeviceInfoRef() = 0;
  virtual void SetDeviceInfo(const AppDeviceInfo& info) = 0;
  virtual void FreeDeviceInfo(AppDeviceInfo* info, bool isArray) = 0;

  virtual bool GetDefaultDevices(AVDeviceNameRecord** out) = 0;
  virtual const AVDeviceNameRecord* GetDefaultDevicesRef() = 0;
  virtual void SetDefaultDevices(const AVDeviceNameRecord& devices) = 0;
  virtual void FreeDefaultDevices(AVDeviceNameRecord* devices, bool isArray) = 0;

  virtual const AudioParam& GetDefaultAudioParam() = 0;
  virtual bool GetAudioParam(AudioParam** out) = 0;
  virtual const AudioParam* GetAudioParamRef() = 0;
  virtual void SetAudioParam(const AudioParam& param) = 0;
  virtual void FreeAudioParam(AudioParam* param, bool isArray) = 0;

  // One record shared by all callers: copy it before the next call.
  virtual const VideoParam& GetDefaultVideoParam(uint8_t device) = 0;
  // False also when the index has no entry.
  virtual bool GetVideoParam(uint8_t device, VideoParam** out) = 0;
  virtual const VideoParam* GetVideoParamRef(uint8_t device) = 0;
  virtual void SetVideoParam(uint8_t device, const VideoParam& param) = 0;
  virtual void RemoveVideoParam(uint8_t device) = 0;
  virtual void ClearVideoParams() = 0;
  virtual void FreeVideoParam(VideoParam* param, bool isArray) = 0;

  virtual const ChannelRecord& GetDefaultChannelRecord() = 0;
  virtual bool GetChannelRecord(uint8_t key, ChannelRecord** out) = 0;
  virtual const ChannelRecord* GetChannelRecordRef(uint8_t key) = 0;
  virtual void SetChannelRecord(uint8_t key, const ChannelRecord& record) = 0;
  virtual void RemoveChannelRecord(uint8_t key) = 0;
  virtual void ClearChannelRecords() = 0;
  virtual void FreeChannelRecord(ChannelRecord* record, bool isArray) = 0;

  virtual const MediaShareEncodeParam& GetDefaultMediaShareEncodeParam() = 0;
  virtual const FlagPair& GetDefaultFlagPair() = 0;
  virtual const VideoOSDParam& GetDefaultVideoOSDParam() = 0;
  virtual const LocalRecordParam& GetDefaultLocalRecordParam() = 0;
  virtual const SwitchSet& GetDefaultSwitchSet() = 0;

  virtual bool GetLastStartup(AppDefaultDataRecord** out) = 0;
  virtual const AppDefaultDataRecord* GetLastStartupRef() = 0;
  virtual void SetLastStartup(const AppDefaultDataRecord& record) = 0;
  virtual void FreeLastStartup(AppDefaultDataRecord* record, bool isArray) = 0;

  virtual bool GetVideoOSDParam(VideoOSDParam** out) = 0;
  virtual const VideoOSDParam* GetVideoOSDParamRef() = 0;
  virtual void SetVideoOSDParam(const VideoOSDParam& param) = 0;
  virtual void FreeVideoOSDParam(VideoOSDParam* param, bool isArray) = 0;
};

class AppConfig final : public IAppConfig {
 public:
  // Appended to the data, temporary and document folders when the product
  // configuration names none (or one that would leave them).
  static constexpr const wchar_t* kDefaultUserDataDirName = L"\\Qvt\\KQDesktop\\";
  static constexpr size_t kMaxTextChars = 258;
  static constexpr uint8_t kVideoDevices = 64;

  AppConfig();

  void SetDataFolder(const wchar_t* folder) override;
  const wchar_t* GetDataFolder() override { return m_dataFolder.c_str(); }
  void SetTempFolder(const wchar_t* folder) override;
  const wchar_t* GetTempFolder() override { return m_tempFolder.c_str(); }
  void SetResourceFolder(const wchar_t* folder) override;
  const wchar_t* GetResourceFolder() override { return m_resourceFolder.c_str(); }
  void SetDocFolder(const wchar_t* folder) override;
  const wchar_t* GetDocFolder() override { return m_docFolder.c_str(); }
  void SetLanguage(int32_t language) override { m_language = language; }
  int32_t GetLanguage() override { return m_language; }

  // After a successful load every device index 0 to 63 gets the default video
  // parameters of its index.
  bool LoadProductConfig(const wchar_t* path) override;
  void ResetProductInfo() override;
  bool GetProductInfo(ProductInfo** out) override;
  const ProductInfo* GetProductInfoRef() override;
  void SetProductInfo(const ProductInfo& info) override;
  void FreeProductInfo(ProductInfo* info, bool isArray) override;
  std::wstring GetCustomParam(const wchar_t* name) override;
  // Sets one custom parameter as the product configuration would (tests, tools).
  void SetCustomParam(const std::wstring& name, const std::wstring& value) { m_customParams[name] = value; }

  bool GetDeviceInfo(AppDeviceInfo** out) override;
  const AppDeviceInfo* GetDeviceInfoRef() override;
  void SetDeviceInfo(const AppDeviceInfo& info) override;
  void FreeDeviceInfo(AppDeviceInfo* info, bool isArray) override;

  bool GetDefaultDevices(AVDeviceNameRecord** out) override;
  const AVDeviceNameRecord* GetDefaultDevicesRef() override;
  void SetDefaultDevices(const AVDeviceNameRecord& devices) override;
  void FreeDefaultDevices(AVDeviceNameRecord* devices, bool isArray) override;

  const AudioParam& GetDefaultAudioParam() override;
  bool GetAudioParam(AudioParam** out) override;
  const AudioParam* GetAudioParamRef() override;
  void SetAudioParam(const AudioParam& param) override;
  void FreeAudioParam(AudioParam* param, bool isArray) override;

  const VideoParam& GetDefaultVideoParam(uint8_t device) override;
  bool GetVideoParam(uint8_t device, VideoParam** out) override;
  const VideoParam* GetVideoParamRef(uint8_t device) override;
  void SetVideoParam(uint8_t device, const VideoParam& param) override;
  void RemoveVideoParam(uint8_t device) override;
  void ClearVideoParams() override;
  void FreeVideoParam(VideoParam* param, bool isArray) override;

  const ChannelRecord& GetDefaultChannelRecord() override { return m_defaultChannel; }
  bool GetChannelRecord(uint8_t key, ChannelRecord** out) override;
  const ChannelRecord* GetChannelRecordRef(uint8_t key) override;
  void SetChannelRecord(uint8_t key, const ChannelRecord& record) override;
  void RemoveChannelRecord(uint8_t key) override;
  void ClearChannelRecords() override;
  void FreeChannelRecord(ChannelRecord* record, bool isArray) override;

  const MediaShareEncodeParam& GetDefaultMediaShareEncodeParam() override { return m_defaultMediaShare; }
  const FlagPair& GetDefaultFlagPair() override { return m_defaultFlags; }
  const VideoOSDParam& GetDefaultVideoOSDParam() override;
  // Takes the data folder of its first call.
  const LocalRecordParam& GetDefaultLocalRecordParam() override;
  const SwitchSet& GetDefaultSwitchSet() override { return m_defaultSwitches; }

  bool GetLastStartup(AppDefaultDataRecord** out) override;
  const AppDefaultDataRecord* GetLastStartupRef() override;
  void SetLastStartup(const AppDefaultDataRecord& record) override;
  void FreeLastStartup(AppDefaultDataRecord* record, bool isArray) override;

  bool GetVideoOSDParam(VideoOSDParam** out) override;
  const VideoOSDParam* GetVideoOSDParamRef() override;
  void SetVideoOSDParam(const VideoOSDParam& param) override;
  void FreeVideoOSDParam(VideoOSDParam* param, bool isArray) override;

  // Only the first non-empty id is kept (current and loaded product information).
  void SetAppDeviceID(const std::wstring& id);
  // True when the entrance address in the store names an entry called "public", or
  // names none while the address setting is empty; false without a store.
  static bool IsPublicEntrance(ISettingsStore* store);

  // Whether a "UserDataDirName" value may be appended to the folders: a relative path
  // of plain names, without a drive, a share or "..".
  static bool IsSafeUserDataDirName(const std::wstring& value);

 private:
  bool LoadProductFile(const wchar_t* path);

  std::mutex m_lock;
  ProductInfo m_productInfo;                  // guarded by m_lock
  AppDeviceInfo m_deviceInfo;                 // guarded by m_lock
  AVDeviceNameRecord m_defaultDevices;        // guarded by m_lock
  AudioParam m_audioParam;                    // guarded by m_lock
  std::map<uint8_t, VideoParam> m_videoParams;        // guarded by m_lock
  std::map<uint8_t, ChannelRecord> m_channelRecords;  // guarded by m_lock
  AppDefaultDataRecord m_lastStartup;         // guarded by m_lock
  VideoOSDParam m_videoOSD;                   // guarded by m_lock

  std::wstring m_configPath;
  std::wstring m_dataFolder;
  std::wstring m_tempFolder;
  std::wstring m_resourceFolder;
  std::wstring m_docFolder;
  int32_t m_language = 2052;
  ProductInfo m_loadedProductInfo;
  std::map<std::wstring, std::wstring> m_customParams;

  // Built-in defaults (main thread).
  AudioParam m_defaultAudio;
  VideoParam m_defaultVideo;
  bool m_defaultVideoBuilt = false;
  ChannelRecord m_defaultChannel;
  MediaShareEncodeParam m_defaultMediaShare;
  FlagPair m_defaultFlags;
  VideoOSDParam m_defaultOSD;
  LocalRecordParam m_defaultLocalRecord;
  bool m_defaultLocalRecordBuilt = false;
  SwitchSet m_defaultSwitches;
};

}  // namespace meetingcore
