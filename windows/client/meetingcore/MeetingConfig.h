#pragma once
// One meeting's settings and server-given records: the login and server records, the
// room, its configuration and group room, the layout, the audio and video parameters
// and default devices, the video overlay text, the share, recording and live-output
// settings, and a few records the meeting room gives their meaning. The meeting data
// container makes one per meeting data set.
//
// Families: Get copies the item into a new heap record (false only for a null
// out-pointer or an absent map key), handed back with the family's Free (isArray: made
// as an array); items without a Free of their own give their copy back with delete.
// Read answers the member itself (null for an absent map key). Write copies a record in.
// Six writes also hand the value to the application configuration, which keeps it for
// later meetings; the Store and Drop forms change the meeting's copy only.
//
// Threads: every operation takes m_lock, except WriteLayoutItem and ClearLayoutItems.
// The pointers that the Read family answers are for the meeting pump's thread only,
// where every writer runs: they stay valid until the next write of the item. Other
// threads use the Get copies.
#include <cstdint>
#include <list>
#include <map>

#include "base/WLock.h"
#include "windows/client/base/SharedRecords.h"
#include "windows/client/meetingcore/AVParamRecords.h"
#include "windows/client/meetingcore/AppConfig.h"
#include "windows/client/meetingcore/LayoutRecords.h"
#include "windows/client/meetingcore/LoginParam.h"
#include "windows/client/meetingcore/MeetingConfigRecords.h"
#include "windows/client/meetingcore/MeetingRecords.h"
#include "windows/client/meetingcore/RoomLoginRecords.h"
#include "windows/client/meetingcore/RoomRecords.h"

namespace meetingcore {

using VideoOrderList = std::list<VideoOrderItem>;

class IMeetingConfig {
 public:
  virtual ~IMeetingConfig() = default;

  virtual bool GetServerInfo(ServerInfoRecord** out) = 0;
  virtual const ServerInfoRecord* ReadServerInfo() = 0;
  virtual void WriteServerInfo(const ServerInfoRecord& record) = 0;
  virtual void FreeServerInfo(ServerInfoRecord* record, bool isArray) = 0;

  virtual bool GetLoginParam(LoginParam** out) = 0;
  virtual const LoginParam* ReadLoginParam() = 0;
  virtual void WriteLoginParam(const LoginParam& param) = 0;
  virtual void FreeLoginParam(LoginParam* param, bool isArray) = 0;

  virtual bool GetIdPair(IdPairRecord** out) = 0;
  virtual const IdPairRecord* ReadIdPair() = 0;
  virtual void WriteIdPair(const IdPairRecord& record) = 0;
  virtual void FreeIdPair(IdPairRecord* record, bool isArray) = 0;

  // Keyed by server kind (1 the front server).
  virtual bool GetServerParam(int32_t kind, ServerParam** out) = 0;
  virtual const ServerParam* ReadServerParam(int32_t kind) = 0;
  virtual void WriteServerParam(int32_t kind, const ServerParam& param) = 0;
  virtual void RemoveServerParam(int32_t kind) = 0;
  virtual void ClearServerParams() = 0;

  virtual bool GetRoomSrvInfo(RoomSrvInfo** out) = 0;
  virtual const RoomSrvInfo* ReadRoomSrvInfo() = 0;
  virtual void WriteRoomSrvInfo(const RoomSrvInfo& info) = 0;

  virtual bool GetLocalDoMainInfo(LocalDoMainInfo** out) = 0;
  virtual const LocalDoMainInfo* ReadLocalDoMainInfo() = 0;

  virtual bool GetGroupRoomInfo(GroupRoomInfo** out) = 0;
  virtual const GroupRoomInfo* ReadGroupRoomInfo() = 0;
  virtual void WriteGroupRoomInfo(const GroupRoomInfo& info) = 0;
  virtual void FreeGroupRoomInfo(GroupRoomInfo* info, bool isArray) = 0;

  virtual bool GetRoomInfo(RoomInfo** out) = 0;
  virtual const RoomInfo* ReadRoomInfo() = 0;
  virtual void WriteRoomInfo(const RoomInfo& info) = 0;
  virtual void FreeRoomInfo(RoomInfo* info, bool isArray) = 0;

  virtual bool GetRoomConfig(RoomConfig** out) = 0;
  virtual const RoomConfig* ReadRoomConfig() = 0;
  virtual void WriteRoomConfig(const RoomConfig& config) = 0;
  virtual void FreeRoomConfig(RoomConfig* config, bool isArray) = 0;

  virtual bool GetRoomDefaultAVConfig(RoomDefaultAVConfig** out) = 0;
  virtual const RoomDefaultAVConfig* ReadRoomDefaultAVConfig() = 0;
  virtual void WriteRoomDefaultAVConfig(const RoomDefaultAVConfig& config) = 0;
  virtual void FreeRoomDefaultAVConfig(RoomDefaultAVConfig* config, bool isArray) = 0;

  virtual bool GetLayoutInfo(MeetingLayoutInfo** out) = 0;
  virtual const MeetingLayoutInfo* ReadLayoutInfo() = 0;
  virtual void WriteLayoutInfo(const MeetingLayoutInfo& layout) = 0;
  virtual void FreeLayoutInfo(MeetingLayoutInfo* layout, bool isArray) = 0;
  // Without the lock: the pump thread's own edits of the layout it writes.
  virtual void WriteLayoutItem(uint8_t key, const LayoutScreen& screen) = 0;
  virtual void ClearLayoutItems() = 0;

  virtual bool GetAudioParam(AudioParam** out) = 0;
  virtual const AudioParam* ReadAudioParam() = 0;
  virtual void WriteAudioParam(const AudioParam& param) = 0;  // written through
  virtual void FreeAudioParam(AudioParam* param, bool isArray) = 0;
  // The application's built-in audio parameters; not written through.
  virtual void ResetAudioParam() = 0;

  // Keyed by capture device index.
  virtual bool GetVideoParam(uint8_t device, VideoParam** out) = 0;
  virtual const VideoParam* ReadVideoParam(uint8_t device) = 0;
  virtual void WriteVideoParam(uint8_t device, const VideoParam& param) = 0;  // written through
  // Written through only when the index was there.
  virtual void RemoveVideoParam(uint8_t device) = 0;
  virtual void ClearVideoParams() = 0;  // written through
  virtual void FreeVideoParam(VideoParam* param, bool isArray) = 0;
  // Every index 0 to 63 gets the application's built-in parameters of its index, keeping
  // its first reserved integer; not written through.
  virtual void ResetVideoParams() = 0;

  virtual bool GetDefaultDevices(AVDeviceNameRecord** out) = 0;
  virtual const AVDeviceNameRecord* ReadDefaultDevices() = 0;
  virtual void WriteDefaultDevices(const AVDeviceNameRecord& devices) = 0;  // written through
  virtual void FreeDefaultDevices(AVDeviceNameRecord* devices, bool isArray) = 0;

  virtual bool GetVideoOSDParam(VideoOSDParam** out) = 0;
  virtual const VideoOSDParam* ReadVideoOSDParam() = 0;
  virtual void WriteVideoOSDParam(const VideoOSDParam& param) = 0;  // written through
  virtual void FreeVideoOSDParam(VideoOSDParam* param, bool isArray) = 0;

  // The share encoding limits (frame rate and bit rate in values[3] and values[4]).
  virtual bool GetMediaShareParam(MediaShareEncodeParam** out) = 0;
  virtual const MediaShareEncodeParam* ReadMediaShareParam() = 0;
  virtual void WriteMediaShareParam(const MediaShareEncodeParam& param) = 0;
  virtual void FreeMediaShareParam(MediaShareEncodeParam* param, bool isArray) = 0;

  virtual bool GetFlagPair(FlagPair** out) = 0;
  virtual const FlagPair* ReadFlagPair() = 0;
  virtual void WriteFlagPair(const FlagPair& flags) = 0;
  virtual void FreeFlagPair(FlagPair* flags, bool isArray) = 0;

  virtual bool GetLocalRecordParam(LocalRecordParam** out) = 0;
  virtual const LocalRecordParam* ReadLocalRecordParam() = 0;
  virtual void WriteLocalRecordParam(const LocalRecordParam& param) = 0;
  virtual void FreeLocalRecordParam(LocalRecordParam* param, bool isArray) = 0;

  virtual bool GetFolderRecord(FolderRecord** out) = 0;
  virtual const FolderRecord* ReadFolderRecord() = 0;
  virtual void WriteFolderRecord(const FolderRecord& folders) = 0;
  virtual void FreeFolderRecord(FolderRecord* folders, bool isArray) = 0;

  virtual bool GetSwitchSet(SwitchSet** out) = 0;
  virtual const SwitchSet* ReadSwitchSet() = 0;
  virtual void WriteSwitchSet(const SwitchSet& switches) = 0;
  virtual void FreeSwitchSet(SwitchSet* switches, bool isArray) = 0;

  virtual bool GetLiveOutputParam(LiveOutputSettings** out) = 0;
  virtual const LiveOutputSettings* ReadLiveOutputParam() = 0;
  virtual void WriteLiveOutputParam(const LiveOutputSettings& settings) = 0;
  virtual void FreeLiveOutputParam(LiveOutputSettings* settings, bool isArray) = 0;

  virtual bool GetVideoOrderList(VideoOrderList** out) = 0;
  virtual const VideoOrderList* ReadVideoOrderList() = 0;
  virtual void WriteVideoOrderList(const VideoOrderList& list) = 0;
  virtual void FreeVideoOrderList(VideoOrderList* list, bool isArray) = 0;

  // The user id, and the two texts unless given the member itself.
  virtual void WriteLocalDoMainInfo(const LocalDoMainInfo& info) = 0;
  // The meeting's own copy only, never written through.
  virtual void StoreAudioParam(const AudioParam& param) = 0;
  virtual void StoreVideoParam(uint8_t device, const VideoParam& param) = 0;
  virtual void DropVideoParam(uint8_t device) = 0;
  virtual void DropVideoParams() = 0;
  virtual void StoreDefaultDevices(const AVDeviceNameRecord& devices) = 0;
  virtual void StoreVideoOSDParam(const VideoOSDParam& param) = 0;

  virtual bool GetChannelRecord(uint8_t key, ChannelRecord** out) = 0;
  virtual const ChannelRecord* ReadChannelRecord(uint8_t key) = 0;
  virtual void WriteChannelRecord(uint8_t key, const ChannelRecord& record) = 0;
  virtual void RemoveChannelRecord(uint8_t key) = 0;
  virtual void ClearChannelRecords() = 0;
  virtual void FreeChannelRecord(ChannelRecord* record, bool isArray) = 0;

  virtual bool GetIdText(IdTextRecord** out) = 0;
  virtual const IdTextRecord* ReadIdText() = 0;
  virtual void WriteIdText(const IdTextRecord& record) = 0;

  virtual bool GetSecondIdPair(IdPairRecord** out) = 0;
  virtual const IdPairRecord* ReadSecondIdPair() = 0;
  virtual void WriteSecondIdPair(const IdPairRecord& record) = 0;
};

// Declares the four overrides of a plain record family.
#define MEETING_CONFIG_RECORD_FAMILY(Name, Type)        \
  bool Get##Name(Type** out) override;                 \
  const Type* Read##Name() override;                   \
  void Write##Name(const Type& record) override;       \
  void Free##Name(Type* record, bool isArray) override

class MeetingConfig final : public IMeetingConfig {
 public:
  // The application configuration gives the start values and takes the written-through
  // ones; null: the one of the KQApplication singleton.
  explicit MeetingConfig(IAppConfig* appConfig = nullptr);
  ~MeetingConfig() override = default;
  MeetingConfig(const MeetingConfig&) = delete;
  MeetingConfig& operator=(const MeetingConfig&) = delete;

  MEETING_CONFIG_RECORD_FAMILY(ServerInfo, ServerInfoRecord);
  MEETING_CONFIG_RECORD_FAMILY(LoginParam, LoginParam);
  MEETING_CONFIG_RECORD_FAMILY(IdPair, IdPairRecord);

  bool GetServerParam(int32_t kind, ServerParam** out) override;
  const ServerParam* ReadServerParam(int32_t kind) override;
  void WriteServerParam(int32_t kind, const ServerParam& param) override;
  void RemoveServerParam(int32_t kind) override;
  void ClearServerParams() override;

  bool GetRoomSrvInfo(RoomSrvInfo** out) override;
  const RoomSrvInfo* ReadRoomSrvInfo() override;
  void WriteRoomSrvInfo(const RoomSrvInfo& info) override;
  bool GetLocalDoMainInfo(LocalDoMainInfo** out) override;
  const LocalDoMainInfo* ReadLocalDoMainInfo() override;

  MEETING_CONFIG_RECORD_FAMILY(GroupRoomInfo, GroupRoomInfo);
  MEETING_CONFIG_RECORD_FAMILY(RoomInfo, RoomInfo);
  MEETING_CONFIG_RECORD_FAMILY(RoomConfig, RoomConfig);
  MEETING_CONFIG_RECORD_FAMILY(RoomDefaultAVConfig, RoomDefaultAVConfig);
  MEETING_CONFIG_RECORD_FAMILY(LayoutInfo, MeetingLayoutInfo);
  void WriteLayoutItem(uint8_t key, const LayoutScreen& screen) override;
  void ClearLayoutItems() override;

  MEETING_CONFIG_RECORD_FAMILY(AudioParam, AudioParam);
  void ResetAudioParam() override;

  bool GetVideoParam(uint8_t device, VideoParam** out) override;
  const VideoParam* ReadVideoParam(uint8_t device) override;
  void WriteVideoParam(uint8_t device, const VideoParam& param) override;
  void RemoveVideoParam(uint8_t device) override;
  void ClearVideoParams() override;
  void FreeVideoParam(VideoParam* param, bool isArray) override;
  void ResetVideoParams() override;

  MEETING_CONFIG_RECORD_FAMILY(DefaultDevices, AVDeviceNameRecord);
  MEETING_CONFIG_RECORD_FAMILY(VideoOSDParam, VideoOSDParam);
  MEETING_CONFIG_RECORD_FAMILY(MediaShareParam, MediaShareEncodeParam);
  MEETING_CONFIG_RECORD_FAMILY(FlagPair, FlagPair);
  MEETING_CONFIG_RECORD_FAMILY(LocalRecordParam, LocalRecordParam);
  MEETING_CONFIG_RECORD_FAMILY(FolderRecord, FolderRecord);
  MEETING_CONFIG_RECORD_FAMILY(SwitchSet, SwitchSet);
  MEETING_CONFIG_RECORD_FAMILY(LiveOutputParam, LiveOutputSettings);
  MEETING_CONFIG_RECORD_FAMILY(VideoOrderList, VideoOrderList);

  void WriteLocalDoMainInfo(const LocalDoMainInfo& info) override;
  void StoreAudioParam(const AudioParam& param) override;
  void StoreVideoParam(uint8_t device, const VideoParam& param) override;
  void DropVideoParam(uint8_t device) override;
  void DropVideoParams() override;
  void StoreDefaultDevices(const AVDeviceNameRecord& devices) override;
  void StoreVideoOSDParam(const VideoOSDParam& param) override;

  bool GetChannelRecord(uint8_t key, ChannelRecord** out) override;
  const ChannelRecord* ReadChannelRecord(uint8_t key) override;
  void WriteChannelRecord(uint8_t key, const ChannelRecord& record) override;
  void RemoveChannelRecord(uint8_t key) override;
  void ClearChannelRecords() override;
  void FreeChannelRecord(ChannelRecord* record, bool isArray) override;

  bool GetIdText(IdTextRecord** out) override;
  const IdTextRecord* ReadIdText() override;
  void WriteIdText(const IdTextRecord& record) override;
  bool GetSecondIdPair(IdPairRecord** out) override;
  const IdPairRecord* ReadSecondIdPair() override;
  void WriteSecondIdPair(const IdPairRecord& record) override;

  // The application configuration's current default devices, not written back.
  void LoadDefaultDevices();
  // Lowers the share encoding frame rate and bit rate to the cap the room configuration
  // sets (never raises them): video broadcast kind 2 caps at 10 and 384000, kind 25 or
  // more at 20 and 1024000, others at 15 and 512000 for video up to 720 by 576, else at
  // 20 and 1024000.
  void LimitShareEncode(const RoomConfig& config);
  // For a caller that reads a Read pointer across several statements.
  WBASELIB::WLock* GetLock() { return &m_lock; }

 private:
  IAppConfig* m_appConfig;  // not owned; outlives the meeting

  ServerInfoRecord m_serverInfo;
  LoginParam m_loginParam;
  IdPairRecord m_idPair;
  std::map<int32_t, ServerParam> m_serverParams;
  LocalDoMainInfo m_domainInfo;
  RoomSrvInfo m_roomSrvInfo;
  GroupRoomInfo m_groupRoomInfo;
  RoomInfo m_roomInfo;
  RoomConfig m_roomConfig;
  RoomDefaultAVConfig m_roomDefaultAV;
  MeetingLayoutInfo m_layout;
  AudioParam m_audioParam;
  std::map<uint8_t, VideoParam> m_videoParams;
  AVDeviceNameRecord m_defaultDevices;
  VideoOSDParam m_videoOSD;
  std::map<uint8_t, ChannelRecord> m_channelRecords;
  MediaShareEncodeParam m_mediaShare;
  FlagPair m_flagPair;
  LocalRecordParam m_localRecord;
  FolderRecord m_folders;
  IdTextRecord m_idText;
  IdPairRecord m_secondIdPair;
  SwitchSet m_switchSet;
  LiveOutputSettings m_liveOutput;
  VideoOrderList m_videoOrder;
  WBASELIB::WLock m_lock;  // guards every member above but m_appConfig
};

#undef MEETING_CONFIG_RECORD_FAMILY

}  // namespace meetingcore
