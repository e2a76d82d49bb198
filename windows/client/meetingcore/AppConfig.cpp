#include "windows/client/meetingcore/AppConfig.h"

#include <tinyxml.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "windows/client/base/CFileEncrypt.h"
#include "windows/client/base/LogStatement.h"
#include "windows/client/base/ProductConfig.h"
#include "windows/client/base/WinConstants.h"
#include "windows/client/base/WinText.h"
#include "windows/client/meetingcore/LocalSettings.h"
#include "windows/client/meetingcore/MeetingCoreUtil.h"

namespace meetingcore {

ProductInfo::ProductInfo() {
  roomConfig.bEnableWB = 1;
  roomConfig.bEnableWeb = 0;
  roomConfig.bEnableApp = 1;
  roomConfig.bEnableMedia = 1;
  roomConfig.bEnableChat = 1;
  roomConfig.bEnableFile = 1;
  roomConfig.bEnableVote = 1;
  roomConfig.bEnableAudio = 1;
  roomConfig.bEnableVideo = 1;
  roomConfig.bEnableMultiVideo = 1;
  roomConfig.bEnableDualDisp = 1;
  roomConfig.bEnableAVMix = 0;
  roomConfig.bWndMode = 0;
  roomConfig.nAudioBrdCount = 300;
  roomConfig.nVideoBrdCount = 300;
  roomConfig.nVideoRcvCountChair = 300;
  roomConfig.nVideoRcvCountAttender = 300;
  roomConfig.nVideoWidth = 1280;
  roomConfig.nVideoHeight = 720;
  roomConfig.nVideoBitrate = 512;
  roomConfig.nVideoFrameRate = 30;
  roomConfig.nVideoBitrate2 = 256;
}

namespace {

template <typename T>
bool CopyOut(std::mutex& lock, const T& member, T** out) {
  if (!out) return false;
  std::lock_guard<std::mutex> hold(lock);
  *out = new T(member);
  return true;
}

template <typename T>
void FreeRecord(T* record, bool isArray) {
  if (isArray)
    delete[] record;
  else
    delete record;
}

void ReadText(const TiXmlElement* root, const char* name, std::wstring& field) {
  wchar_t buffer[AppConfig::kMaxTextChars + 1];
  if (ProductConfig::GetWString(root, name, buffer, AppConfig::kMaxTextChars + 1)) field = buffer;
}

void ReadInt(const TiXmlElement* root, const char* name, int32_t& field) {
  int value = 0;
  if (ProductConfig::GetInt(root, name, value)) field = value;
}

void ReadFlag(const TiXmlElement* root, const char* name, uint8_t& field) {
  int value = 0;
  if (ProductConfig::GetInt(root, name, value)) field = uint8_t(value & 0xFF);
}

void ReadProductInfo(const TiXmlElement* root, ProductInfo& info) {
  ReadText(root, "GroupName", info.strGroupName);
  ReadText(root, "ProductName", info.strProductName);
  ReadText(root, "ProductID", info.strProductID);
  ReadText(root, "Version", info.strVersion);
  ReadText(root, "SupportServerVer", info.strSupportServerVer);
  ReadInt(root, "ProductSeries", info.nProductSeries);
  ReadInt(root, "ClientType", info.nClientType);
  ReadInt(root, "TerminalType", info.nTerminalType);
  ReadInt(root, "TerminalType", info.nTerminalType2);
  ReadInt(root, "DownloadBitrate", info.nDownloadBitrate);
  ReadInt(root, "ClientMode", info.nClientMode);
  ReadInt(root, "EntranceSrvAppID", info.nEntranceSrvAppID);
  ReadInt(root, "FrontSrvAppID", info.nFrontSrvAppID);
  ReadInt(root, "RoomAppID", info.nRoomAppID);
  ReadInt(root, "CameraVerticalMode", info.nCameraVerticalMode);
  ReadInt(root, "SupportScreenDevice", info.nSupportScreenDevice);
  ReadInt(root, "ShowUserListTree", info.nShowUserListTree);
  ReadInt(root, "OverlayNameOnLocalVideo", info.nOverlayNameOnLocalVideo);
  ReadInt(root, "OverlayNameOnRemoteVideo", info.nOverlayNameOnRemoteVideo);
  ReadInt(root, "InitWndMode", info.nInitWndMode);
  ReadInt(root, "InitWndVideoRelayID", info.nInitWndVideoRelayID);
  ReadInt(root, "MaxVideoSplitCount", info.nMaxVideoSplitCount);
  ReadInt(root, "LogLevel", info.nLogLevel);
  ReadInt(root, "ClientEdition", info.nClientEdition);
  ReadText(root, "AdConfig", info.strAdConfig);
  RoomConfig& room = info.roomConfig;
  ReadFlag(root, "EnableWB", room.bEnableWB);
  ReadFlag(root, "EnableWEB", room.bEnableWeb);
  ReadFlag(root, "EnableVNC", room.bEnableApp);
  ReadFlag(root, "EnableMedia", room.bEnableMedia);
  ReadFlag(root, "EnableChat", room.bEnableChat);
  ReadFlag(root, "EnableFile", room.bEnableFile);
  ReadFlag(root, "EnableVote", room.bEnableVote);
  ReadFlag(root, "EnableAudio", room.bEnableAudio);
  ReadFlag(root, "EnableVideo", room.bEnableVideo);
  ReadFlag(root, "SupportMultiVideoChannel", room.bEnableMultiVideo);
  ReadFlag(root, "SupportDualMode", room.bEnableDualDisp);
  ReadInt(root, "MaxVideoWidth", room.nVideoWidth);
  ReadInt(root, "MaxVideoHeight", room.nVideoHeight);
  ReadInt(root, "MaxVideoBitrate", room.nVideoBitrate);
  ReadInt(root, "MaxFrameRate", room.nVideoFrameRate);
  ReadInt(root, "MaxMediaBitrate", room.nVideoBitrate2);
}

void ReadServerList(const TiXmlElement* root, std::list<std::wstring>& servers) {
  servers.clear();
  const TiXmlElement* list = root->FirstChildElement("DefaultServerList");
  if (!list) return;
  for (const TiXmlElement* server = list->FirstChildElement("Server"); server;
       server = server->NextSiblingElement("Server")) {
    const char* text = server->GetText();
    if (!text) continue;
    // 255 characters or more do not fit and leave the entry empty.
    wchar_t wide[256];
    if (WBASELIB::win::AnsiToWide(text, wide, 256) == 0) wide[0] = 0;
    servers.emplace_back(wide);
  }
}

// An attribute as wide text of at most 1022 characters; false when missing, empty or
// longer.
bool ReadParamAttribute(const TiXmlElement* param, const char* name, std::wstring& out) {
  const char* text = param->Attribute(name);
  if (!text || *text == 0) return false;
  wchar_t wide[1024];
  if (WBASELIB::win::Utf8ToWide(text, wide, 1024) == 0) return false;
  out = wide;
  return true;
}

void ReadCustomParams(const TiXmlElement* root, std::map<std::wstring, std::wstring>& params) {
  const TiXmlElement* list = root->FirstChildElement("AppCustomParam");
  if (!list) return;
  for (const TiXmlElement* param = list->FirstChildElement("Param"); param;
       param = param->NextSiblingElement("Param")) {
    std::wstring name, value;
    if (!ReadParamAttribute(param, "Name", name) || !ReadParamAttribute(param, "Value", value)) continue;
    params.emplace(name, value);  // a name seen before keeps its first value
  }
}

// The folder with the user-data path appended in native form.
void AppendUserDataDir(std::wstring& folder, const std::wstring& dirName) {
  std::wstring native = dirName;
  for (wchar_t& c : native)
    if (c == L'\\') c = L'/';
  if (!folder.empty() && folder.back() == L'/' && !native.empty() && native.front() == L'/') folder.pop_back();
  folder += native;
}

}  // namespace

AppConfig::AppConfig() {
  m_defaultDevices.followSystemCapture = true;
  m_defaultDevices.followSystemPlay = true;
  m_audioParam.nHowlDetect = 1;
  m_loadedProductInfo = m_productInfo;
  m_customParams.clear();

  m_defaultAudio.nAutoAdjust = 1;
  m_defaultAudio.nCapInput = 4099;
  m_defaultAudio.nCapVolume = 80;
  m_defaultAudio.nPlayVolume = 80;
  m_defaultAudio.nEncoderID = 6;
  m_defaultAudio.nAEC = 1;
  m_defaultAudio.nANS = 1;
  m_defaultAudio.nFEC = 1;
  m_defaultAudio.nAGC = 1;
  m_defaultAudio.nVAD = 1;
  m_defaultAudio.nAudioEngine = 1;
  m_defaultAudio.nHowlDetect = 1;
}

void AppConfig::SetDataFolder(const wchar_t* folder) {
  if (folder) m_dataFolder = folder;
}
void AppConfig::SetTempFolder(const wchar_t* folder) {
  if (folder) m_tempFolder = folder;
}
void AppConfig::SetResourceFolder(const wchar_t* folder) {
  if (folder) m_resourceFolder = folder;
}
void AppConfig::SetDocFolder(const wchar_t* folder) {
  if (folder) m_docFolder = folder;
}

bool AppConfig::IsSafeUserDataDirName(const std::wstring& value) {
  if (value.empty()) return false;
  if (value.find(L':') != std::wstring::npos || value.front() == L'~') return false;  // a drive or a home
  if (value.size() >= 2 && (value[0] == L'\\' || value[0] == L'/') && (value[1] == L'\\' || value[1] == L'/'))
    return false;  // a share
  size_t start = 0;
  while (start <= value.size()) {
    size_t end = value.find_first_of(L"\\/", start);
    if (end == std::wstring::npos) end = value.size();
    const std::wstring part = value.substr(start, end - start);
    if (part == L".." || part == L".") return false;
    start = end + 1;
  }
  return true;
}

bool AppConfig::LoadProductFile(const wchar_t* path) {
  m_configPath = path ? path : L"";
  if (m_configPath.empty()) return false;

  char* body = nullptr;
  WBASELIB::CFileEncrypt reader;
  const uint32_t length = reader.DecryptFile(m_configPath.c_str(), &body, nullptr, 0);
  if (length == 0 || !body) {
    KQ_LOG("AppConfig::LoadProductConfig cannot read the product configuration.\n");
    return false;
  }
  body[length] = 0;
  TiXmlDocument document;
  const bool parsed = ProductConfig::ParseBody(document, body, length);
  std::free(body);
  const TiXmlElement* root = parsed ? document.FirstChildElement("root") : nullptr;
  if (!root) {
    KQ_LOG("AppConfig::LoadProductConfig the product configuration is not a root document.\n");
    return false;
  }

  ReadProductInfo(root, m_loadedProductInfo);
  ReadServerList(root, m_loadedProductInfo.lsDefServer);
  ReadCustomParams(root, m_customParams);

  auto dirName = m_customParams.find(L"UserDataDirName");
  if (dirName == m_customParams.end()) {
    dirName = m_customParams.emplace(L"UserDataDirName", kDefaultUserDataDirName).first;
  } else if (!IsSafeUserDataDirName(dirName->second)) {
    // The folders must stay below the ones the process was given.
    std::string refused;
    WStringToUtf8(dirName->second, &refused);
    KQ_LOG("AppConfig::LoadProductConfig refuses UserDataDirName %s.\n", refused.c_str());
    dirName->second = kDefaultUserDataDirName;
  }
  AppendUserDataDir(m_dataFolder, dirName->second);
  AppendUserDataDir(m_tempFolder, dirName->second);
  AppendUserDataDir(m_docFolder, dirName->second);
  std::string version;
  WStringToUtf8(m_loadedProductInfo.strVersion, &version);
  KQ_LOG("AppConfig::LoadProductConfig ClientVision:%s, lsDefServer:%d.\n", version.c_str(),
         int(m_loadedProductInfo.lsDefServer.size()));

  ResetProductInfo();
  return true;
}

bool AppConfig::LoadProductConfig(const wchar_t* path) {
  if (!LoadProductFile(path)) return false;
  for (unsigned device = 0; device < kVideoDevices; ++device) {
    const VideoParam param = GetDefaultVideoParam(uint8_t(device));
    SetVideoParam(uint8_t(device), param);
  }
  return true;
}

void AppConfig::ResetProductInfo() {
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_productInfo = m_loadedProductInfo;
  }
  winclient::SetConfiguredProductId(m_loadedProductInfo.strProductID);
}

bool AppConfig::GetProductInfo(ProductInfo** out) { return CopyOut(m_lock, m_productInfo, out); }
const ProductInfo* AppConfig::GetProductInfoRef() {
  std::lock_guard<std::mutex> hold(m_lock);
  return &m_productInfo;
}
void AppConfig::SetProductInfo(const ProductInfo& info) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_productInfo = info;
}
void AppConfig::FreeProductInfo(ProductInfo* info, bool isArray) { FreeRecord(info, isArray); }

std::wstring AppConfig::GetCustomParam(const wchar_t* name) {
  if (!name) return {};
  const auto found = m_customParams.find(name);
  return found == m_customParams.end() ? std::wstring() : found->second;
}

bool AppConfig::GetDeviceInfo(AppDeviceInfo** out) { return CopyOut(m_lock, m_deviceInfo, out); }
const AppDeviceInfo* AppConfig::GetDeviceInfoRef() {
  std::lock_guard<std::mutex> hold(m_lock);
  return &m_deviceInfo;
}
void AppConfig::SetDeviceInfo(const AppDeviceInfo& info) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_deviceInfo = info;
}
void AppConfig::FreeDeviceInfo(AppDeviceInfo* info, bool isArray) { FreeRecord(info, isArray); }

bool AppConfig::GetDefaultDevices(AVDeviceNameRecord** out) { return CopyOut(m_lock, m_defaultDevices, out); }
const AVDeviceNameRecord* AppConfig::GetDefaultDevicesRef() {
  std::lock_guard<std::mutex> hold(m_lock);
  return &m_defaultDevices;
}
void AppConfig::SetDefaultDevices(const AVDeviceNameRecord& devices) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_defaultDevices = devices;
}
void AppConfig::FreeDefaultDevices(AVDeviceNameRecord* devices, bool isArray) { FreeRecord(devices, isArray); }

const AudioParam& AppConfig::GetDefaultAudioParam() { return m_defaultAudio; }
bool AppConfig::GetAudioParam(AudioParam** out) { return CopyOut(m_lock, m_audioParam, out); }
const AudioParam* AppConfig::GetAudioParamRef() {
  std::lock_guard<std::mutex> hold(m_lock);
  return &m_audioParam;
}
void AppConfig::SetAudioParam(const AudioParam& param) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_audioParam = param;
}
void AppConfig::FreeAudioParam(AudioParam* param, bool isArray) { FreeRecord(param, isArray); }

const VideoParam& AppConfig::GetDefaultVideoParam(uint8_t device) {
  if (!m_defaultVideoBuilt) {
    m_defaultVideo = VideoParam{};
    m_defaultVideo.nEncoderID = 3;
    m_defaultVideo.nEncoderMode = 2;
    m_defaultVideo.nFrameRate = 15;
    m_defaultVideo.nVBRQuality = 70;
    m_defaultVideo.nKeyFrameInterval = 30;
    m_defaultVideo.nVideoStandard = 1;
    m_defaultVideo.nShowUserName = 1;
    m_defaultVideo.nRemoteSet = 1;
    const bool hd = m_loadedProductInfo.strProductID.find(winclient::kShareDongleModelCode) != std::wstring::npos;
    m_defaultVideo.nBitrate = hd ? 1536000 : 280000;
    m_defaultVideo.nWidth = hd ? 1920 : 640;
    m_defaultVideo.nHeight = hd ? 1080 : 480;
    m_defaultVideoBuilt = true;
  }
  m_defaultVideo.nCapDevId = device;
  return m_defaultVideo;
}

bool AppConfig::GetVideoParam(uint8_t device, VideoParam** out) {
  if (!out) return false;
  std::lock_guard<std::mutex> hold(m_lock);
  const auto found = m_videoParams.find(device);
  if (found == m_videoParams.end()) return false;
  *out = new VideoParam(found->second);
  return true;
}
const VideoParam* AppConfig::GetVideoParamRef(uint8_t device) {
  std::lock_guard<std::mutex> hold(m_lock);
  const auto found = m_videoParams.find(device);
  return found == m_videoParams.end() ? nullptr : &found->second;
}
void AppConfig::SetVideoParam(uint8_t device, const VideoParam& param) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_videoParams[device] = param;
}
void AppConfig::RemoveVideoParam(uint8_t device) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_videoParams.erase(device);
}
void AppConfig::ClearVideoParams() {
  std::lock_guard<std::mutex> hold(m_lock);
  m_videoParams.clear();
}
void AppConfig::FreeVideoParam(VideoParam* param, bool isArray) { FreeRecord(param, isArray); }

bool AppConfig::GetChannelRecord(uint8_t key, ChannelRecord** out) {
  if (!out) return false;
  std::lock_guard<std::mutex> hold(m_lock);
  const auto found = m_channelRecords.find(key);
  if (found == m_channelRecords.end()) return false;
  *out = new ChannelRecord(found->second);
  return true;
}
const ChannelRecord* AppConfig::GetChannelRecordRef(uint8_t key) {
  std::lock_guard<std::mutex> hold(m_lock);
  const auto found = m_channelRecords.find(key);
  return found == m_channelRecords.end() ? nullptr : &found->second;
}
void AppConfig::SetChannelRecord(uint8_t key, const ChannelRecord& record) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_channelRecords[key] = record;
}
void AppConfig::RemoveChannelRecord(uint8_t key) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_channelRecords.erase(key);
}
void AppConfig::ClearChannelRecords() {
  std::lock_guard<std::mutex> hold(m_lock);
  m_channelRecords.clear();
}
void AppConfig::FreeChannelRecord(ChannelRecord* record, bool isArray) { FreeRecord(record, isArray); }

const VideoOSDParam& AppConfig::GetDefaultVideoOSDParam() {
  m_defaultOSD = VideoOSDParam{};
  return m_defaultOSD;
}

const LocalRecordParam& AppConfig::GetDefaultLocalRecordParam() {
  if (!m_defaultLocalRecordBuilt) {
    m_defaultLocalRecord.strRecordFolder = m_dataFolder + L"Video Record";
    m_defaultLocalRecordBuilt = true;
  }
  return m_defaultLocalRecord;
}

bool AppConfig::GetLastStartup(AppDefaultDataRecord** out) { return CopyOut(m_lock, m_lastStartup, out); }
const AppDefaultDataRecord* AppConfig::GetLastStartupRef() {
  std::lock_guard<std::mutex> hold(m_lock);
  return &m_lastStartup;
}
void AppConfig::SetLastStartup(const AppDefaultDataRecord& record) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_lastStartup = record;
}
void AppConfig::FreeLastStartup(AppDefaultDataRecord* record, bool isArray) { FreeRecord(record, isArray); }

bool AppConfig::GetVideoOSDParam(VideoOSDParam** out) { return CopyOut(m_lock, m_videoOSD, out); }
const VideoOSDParam* AppConfig::GetVideoOSDParamRef() {
  std::lock_guard<std::mutex> hold(m_lock);
  return &m_videoOSD;
}
void AppConfig::SetVideoOSDParam(const VideoOSDParam& param) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_videoOSD = param;
}
void AppConfig::FreeVideoOSDParam(VideoOSDParam* param, bool isArray) { FreeRecord(param, isArray); }

void AppConfig::SetAppDeviceID(const std::wstring& id) {
  std::lock_guard<std::mutex> hold(m_lock);
  std::string current, given;
  WStringToUtf8(m_productInfo.strDeviceID, &current);
  WStringToUtf8(id, &given);
  KQ_LOG("AppDeviceID:%s,%s.\n", current.c_str(), given.c_str());
  if (!m_productInfo.strDeviceID.empty()) return;
  m_productInfo.strDeviceID = id;
  m_loadedProductInfo.strDeviceID = id;
}

bool AppConfig::IsPublicEntrance(ISettingsStore* store) {
  if (!store) return false;
  wchar_t address[kSettingTextChars] = {};
  int32_t length = kSettingTextChars;
  if (!store->GetString(kSettingEntranceAddr, address, &length)) {
    // An address too long to read is not an empty one.
    if (length != -1) return false;
    address[0] = 0;
  }
  SettingsEntry* entry = store->GetEntranceAddr(address);
  if (!entry) return address[0] == 0;
  const bool isPublic = entry->second == L"public";
  store->FreeEntranceAddr(entry, 0);
  return isPublic;
}

}  // namespace meetingcore
