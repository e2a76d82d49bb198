#include "windows/client/meetingcore/MeetingConfig.h"

#include <algorithm>

#include "windows/client/meetingcore/KQApplication.h"

namespace meetingcore {

namespace {

using WBASELIB::WAutoLock;
using WBASELIB::WLock;

template <typename T>
bool CopyUnderLock(WLock* lock, const T& member, T** out) {
  if (!out) return false;
  WAutoLock hold(lock);
  *out = new T(member);
  return true;
}

template <typename Map>
bool CopyEntryUnderLock(WLock* lock, const Map& map, typename Map::key_type key, typename Map::mapped_type** out) {
  if (!out) return false;
  WAutoLock hold(lock);
  const auto found = map.find(key);
  if (found == map.end()) return false;
  *out = new typename Map::mapped_type(found->second);
  return true;
}

template <typename Map>
const typename Map::mapped_type* FindEntryUnderLock(WLock* lock, const Map& map, typename Map::key_type key) {
  WAutoLock hold(lock);
  const auto found = map.find(key);
  return found == map.end() ? nullptr : &found->second;
}

template <typename T>
void WriteUnderLock(WLock* lock, T& member, const T& record) {
  WAutoLock hold(lock);
  if (&member != &record) member = record;
}

template <typename T>
void FreeCopy(T* record, bool isArray) {
  if (isArray)
    delete[] record;
  else
    delete record;
}

// The first reserved integer of a video parameter record.
int32_t& FirstReserved(VideoParam& param) { return param.nSpare22; }

}  // namespace

#define MEETING_CONFIG_RECORD_FAMILY(Name, Type, member)                                              \
  bool MeetingConfig::Get##Name(Type** out) { return CopyUnderLock(&m_lock, member, out); }                 \
  const Type* MeetingConfig::Read##Name() {                                                           \
    WAutoLock hold(&m_lock);                                                                          \
    return &member;                                                                                   \
  }                                                                                                   \
  void MeetingConfig::Write##Name(const Type& record) { WriteUnderLock(&m_lock, member, record); }           \
  void MeetingConfig::Free##Name(Type* record, bool isArray) { FreeCopy(record, isArray); }

MEETING_CONFIG_RECORD_FAMILY(ServerInfo, ServerInfoRecord, m_serverInfo)
MEETING_CONFIG_RECORD_FAMILY(LoginParam, LoginParam, m_loginParam)
MEETING_CONFIG_RECORD_FAMILY(IdPair, IdPairRecord, m_idPair)
MEETING_CONFIG_RECORD_FAMILY(GroupRoomInfo, GroupRoomInfo, m_groupRoomInfo)
MEETING_CONFIG_RECORD_FAMILY(RoomInfo, RoomInfo, m_roomInfo)
MEETING_CONFIG_RECORD_FAMILY(RoomConfig, RoomConfig, m_roomConfig)
MEETING_CONFIG_RECORD_FAMILY(RoomDefaultAVConfig, RoomDefaultAVConfig, m_roomDefaultAV)
MEETING_CONFIG_RECORD_FAMILY(LayoutInfo, MeetingLayoutInfo, m_layout)
MEETING_CONFIG_RECORD_FAMILY(MediaShareParam, MediaShareEncodeParam, m_mediaShare)
MEETING_CONFIG_RECORD_FAMILY(FlagPair, FlagPair, m_flagPair)
MEETING_CONFIG_RECORD_FAMILY(LocalRecordParam, LocalRecordParam, m_localRecord)
MEETING_CONFIG_RECORD_FAMILY(FolderRecord, FolderRecord, m_folders)
MEETING_CONFIG_RECORD_FAMILY(SwitchSet, SwitchSet, m_switchSet)
MEETING_CONFIG_RECORD_FAMILY(LiveOutputParam, LiveOutputSettings, m_liveOutput)
MEETING_CONFIG_RECORD_FAMILY(VideoOrderList, VideoOrderList, m_videoOrder)

#undef MEETING_CONFIG_RECORD_FAMILY

MeetingConfig::MeetingConfig(IAppConfig* appConfig)
    : m_appConfig(appConfig ? appConfig : KQApplication::GetInstance()->GetAppConfig()) {
  m_roomConfig.bEnableAudio = 1;
  m_roomConfig.bEnableVideo = 1;
  m_roomConfig.nVideoWidth = 1920;
  m_roomConfig.nVideoHeight = 1080;
  m_roomConfig.nVideoBitrate = 3000;
  m_roomConfig.nVideoFrameRate = 30;
  ResetAudioParam();
  ResetVideoParams();
  m_videoOSD = m_appConfig->GetDefaultVideoOSDParam();
  m_mediaShare = m_appConfig->GetDefaultMediaShareEncodeParam();
  m_flagPair = m_appConfig->GetDefaultFlagPair();
  m_localRecord = m_appConfig->GetDefaultLocalRecordParam();
  m_switchSet = m_appConfig->GetDefaultSwitchSet();
  LoadDefaultDevices();
}

bool MeetingConfig::GetServerParam(int32_t kind, ServerParam** out) {
  return CopyEntryUnderLock(&m_lock, m_serverParams, kind, out);
}
const ServerParam* MeetingConfig::ReadServerParam(int32_t kind) { return FindEntryUnderLock(&m_lock, m_serverParams, kind); }
void MeetingConfig::WriteServerParam(int32_t kind, const ServerParam& param) {
  WAutoLock hold(&m_lock);
  m_serverParams[kind] = param;
}
void MeetingConfig::RemoveServerParam(int32_t kind) {
  WAutoLock hold(&m_lock);
  m_serverParams.erase(kind);
}
void MeetingConfig::ClearServerParams() {
  WAutoLock hold(&m_lock);
  m_serverParams.clear();
}

bool MeetingConfig::GetRoomSrvInfo(RoomSrvInfo** out) { return CopyUnderLock(&m_lock, m_roomSrvInfo, out); }
const RoomSrvInfo* MeetingConfig::ReadRoomSrvInfo() {
  WAutoLock hold(&m_lock);
  return &m_roomSrvInfo;
}
void MeetingConfig::WriteRoomSrvInfo(const RoomSrvInfo& info) { WriteUnderLock(&m_lock, m_roomSrvInfo, info); }

bool MeetingConfig::GetLocalDoMainInfo(LocalDoMainInfo** out) { return CopyUnderLock(&m_lock, m_domainInfo, out); }
const LocalDoMainInfo* MeetingConfig::ReadLocalDoMainInfo() {
  WAutoLock hold(&m_lock);
  return &m_domainInfo;
}
void MeetingConfig::WriteLocalDoMainInfo(const LocalDoMainInfo& info) {
  WAutoLock hold(&m_lock);
  m_domainInfo.dwLocalUserID = info.dwLocalUserID;
  if (&info == &m_domainInfo) return;
  m_domainInfo.strLocalNodeID = info.strLocalNodeID;
  m_domainInfo.strServerVersion = info.strServerVersion;
}

void MeetingConfig::WriteLayoutItem(uint8_t key, const LayoutScreen& screen) { m_layout.mapScreen[key] = screen; }
void MeetingConfig::ClearLayoutItems() { m_layout.mapScreen.clear(); }

bool MeetingConfig::GetAudioParam(AudioParam** out) { return CopyUnderLock(&m_lock, m_audioParam, out); }
const AudioParam* MeetingConfig::ReadAudioParam() {
  WAutoLock hold(&m_lock);
  return &m_audioParam;
}
void MeetingConfig::WriteAudioParam(const AudioParam& param) {
  StoreAudioParam(param);
  m_appConfig->SetAudioParam(param);
}
void MeetingConfig::StoreAudioParam(const AudioParam& param) { WriteUnderLock(&m_lock, m_audioParam, param); }
void MeetingConfig::FreeAudioParam(AudioParam* param, bool isArray) { FreeCopy(param, isArray); }
void MeetingConfig::ResetAudioParam() { StoreAudioParam(m_appConfig->GetDefaultAudioParam()); }

bool MeetingConfig::GetVideoParam(uint8_t device, VideoParam** out) {
  return CopyEntryUnderLock(&m_lock, m_videoParams, device, out);
}
const VideoParam* MeetingConfig::ReadVideoParam(uint8_t device) { return FindEntryUnderLock(&m_lock, m_videoParams, device); }
void MeetingConfig::WriteVideoParam(uint8_t device, const VideoParam& param) {
  StoreVideoParam(device, param);
  m_appConfig->SetVideoParam(device, param);
}
void MeetingConfig::StoreVideoParam(uint8_t device, const VideoParam& param) {
  WAutoLock hold(&m_lock);
  m_videoParams[device] = param;
}
void MeetingConfig::RemoveVideoParam(uint8_t device) {
  bool removed = false;
  {
    WAutoLock hold(&m_lock);
    removed = m_videoParams.erase(device) != 0;
  }
  if (removed) m_appConfig->RemoveVideoParam(device);
}
void MeetingConfig::DropVideoParam(uint8_t device) {
  WAutoLock hold(&m_lock);
  m_videoParams.erase(device);
}
void MeetingConfig::ClearVideoParams() {
  DropVideoParams();
  m_appConfig->ClearVideoParams();
}
void MeetingConfig::DropVideoParams() {
  WAutoLock hold(&m_lock);
  m_videoParams.clear();
}
void MeetingConfig::FreeVideoParam(VideoParam* param, bool isArray) { FreeCopy(param, isArray); }
void MeetingConfig::ResetVideoParams() {
  WAutoLock hold(&m_lock);
  for (unsigned device = 0; device < AppConfig::kVideoDevices; ++device) {
    VideoParam& entry = m_videoParams[uint8_t(device)];
    const int32_t reserved = FirstReserved(entry);
    entry = m_appConfig->GetDefaultVideoParam(uint8_t(device));
    FirstReserved(entry) = reserved;
  }
}

bool MeetingConfig::GetDefaultDevices(AVDeviceNameRecord** out) { return CopyUnderLock(&m_lock, m_defaultDevices, out); }
const AVDeviceNameRecord* MeetingConfig::ReadDefaultDevices() {
  WAutoLock hold(&m_lock);
  return &m_defaultDevices;
}
void MeetingConfig::WriteDefaultDevices(const AVDeviceNameRecord& devices) {
  StoreDefaultDevices(devices);
  m_appConfig->SetDefaultDevices(devices);
}
void MeetingConfig::StoreDefaultDevices(const AVDeviceNameRecord& devices) {
  WriteUnderLock(&m_lock, m_defaultDevices, devices);
}
void MeetingConfig::FreeDefaultDevices(AVDeviceNameRecord* devices, bool isArray) { FreeCopy(devices, isArray); }
void MeetingConfig::LoadDefaultDevices() {
  // A copy taken under the application configuration's lock, not its member.
  AVDeviceNameRecord* devices = nullptr;
  if (!m_appConfig->GetDefaultDevices(&devices)) return;
  StoreDefaultDevices(*devices);
  m_appConfig->FreeDefaultDevices(devices, false);
}

bool MeetingConfig::GetVideoOSDParam(VideoOSDParam** out) { return CopyUnderLock(&m_lock, m_videoOSD, out); }
const VideoOSDParam* MeetingConfig::ReadVideoOSDParam() {
  WAutoLock hold(&m_lock);
  return &m_videoOSD;
}
void MeetingConfig::WriteVideoOSDParam(const VideoOSDParam& param) {
  StoreVideoOSDParam(param);
  m_appConfig->SetVideoOSDParam(param);
}
void MeetingConfig::StoreVideoOSDParam(const VideoOSDParam& param) { WriteUnderLock(&m_lock, m_videoOSD, param); }
void MeetingConfig::FreeVideoOSDParam(VideoOSDParam* param, bool isArray) { FreeCopy(param, isArray); }

bool MeetingConfig::GetChannelRecord(uint8_t key, ChannelRecord** out) {
  return CopyEntryUnderLock(&m_lock, m_channelRecords, key, out);
}
const ChannelRecord* MeetingConfig::ReadChannelRecord(uint8_t key) { return FindEntryUnderLock(&m_lock, m_channelRecords, key); }
void MeetingConfig::WriteChannelRecord(uint8_t key, const ChannelRecord& record) {
  WAutoLock hold(&m_lock);
  m_channelRecords[key] = record;
}
void MeetingConfig::RemoveChannelRecord(uint8_t key) {
  WAutoLock hold(&m_lock);
  m_channelRecords.erase(key);
}
void MeetingConfig::ClearChannelRecords() {
  WAutoLock hold(&m_lock);
  m_channelRecords.clear();
}
void MeetingConfig::FreeChannelRecord(ChannelRecord* record, bool isArray) { FreeCopy(record, isArray); }

bool MeetingConfig::GetIdText(IdTextRecord** out) { return CopyUnderLock(&m_lock, m_idText, out); }
const IdTextRecord* MeetingConfig::ReadIdText() {
  WAutoLock hold(&m_lock);
  return &m_idText;
}
void MeetingConfig::WriteIdText(const IdTextRecord& record) { WriteUnderLock(&m_lock, m_idText, record); }

bool MeetingConfig::GetSecondIdPair(IdPairRecord** out) { return CopyUnderLock(&m_lock, m_secondIdPair, out); }
const IdPairRecord* MeetingConfig::ReadSecondIdPair() {
  WAutoLock hold(&m_lock);
  return &m_secondIdPair;
}
void MeetingConfig::WriteSecondIdPair(const IdPairRecord& record) { WriteUnderLock(&m_lock, m_secondIdPair, record); }

void MeetingConfig::LimitShareEncode(const RoomConfig& config) {
  int32_t frameRateCap = 20;
  int32_t bitrateCap = 1024000;
  const int32_t kind = config.nVideoBrdCount;
  if (kind == 2) {
    frameRateCap = 10;
    bitrateCap = 384000;
  } else if (kind < 25 && config.nVideoWidth <= 720 && config.nVideoHeight <= 576) {
    frameRateCap = 15;
    bitrateCap = 512000;
  }
  WAutoLock hold(&m_lock);
  int32_t& frameRate = m_mediaShare.values[3];
  int32_t& bitrate = m_mediaShare.values[4];
  frameRate = std::min(frameRate, frameRateCap);
  bitrate = std::min(bitrate, bitrateCap);
}

}  // namespace meetingcore
