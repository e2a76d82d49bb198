#pragma once
// The interfaces of the meeting room's 24 feature actions (GetAction 1 to 24) and their
// observer interfaces. Every action first offers add, remove and clear of its
// observers; its further operations come with the feature. Called on the application
// pump's thread.
#include <cstdint>
#include <list>
#include <string>

#include "Sonvix/WVncMP/IVncViewMP.h"
#include "base/wtypes.h"

#include "windows/client/meetingcore/IMeetingStateAction.h"
#include "windows/client/meetingcore/RoomRecords.h"

struct MediaShareFileInfo;
struct WBASE_NOTIFY;
struct WFILELISTITEM;
namespace vnchost {
struct VncHostConfig;
}

namespace meetingcore {

template <class Notify>
class IObservedAction : public IAction {
 public:
  using NotifyType = Notify;
  virtual void AddNotify(Notify* notify) = 0;
  virtual void RemoveNotify(Notify* notify) = 0;
  virtual void ClearNotify() = 0;
};

struct AudioParam;
struct RemoteAudioParam;
struct RemoteConfigVideoParam;
struct RemoteVideoParam;
struct VideoCaptureDeviceInfo;
struct VideoParam;
struct VideoViewInfo;

// Sound in the meeting (index 15): broadcast states, audio rights, the remote audio
// settings between terminals, the device changes and the audio test's results.
class IMeetingAudioShareNotify : public INotify {
 public:
  virtual void OnUserAudioOn(uint32_t /*userId*/) {}
  virtual void OnUserAudioOff(uint32_t /*userId*/) {}
  virtual void OnUserAudioWait(uint32_t /*userId*/) {}
  virtual void OnAudioReserved() {}  // not called by the action
  virtual void OnRecvAudioParam(uint32_t /*srcUserId*/, const RemoteAudioParam& /*param*/) {}
  virtual void OnSetAudioParam(uint32_t /*srcUserId*/, const AudioParam& /*param*/) {}
  virtual void OnCapDeviceChange(const std::list<std::wstring>& /*added*/, const std::list<std::wstring>& /*removed*/) {}
  virtual void OnPlayDeviceChange(const std::list<std::wstring>& /*added*/,
                                  const std::list<std::wstring>& /*removed*/) {}
  virtual void OnRecordPausedNoPlayDevice() {}
  virtual void OnPlayingResult(int32_t /*result*/) {}
  virtual void OnHowlChanged(uint32_t /*result*/) {}
};
class IMeetingAudioShareAction : public IObservedAction<IMeetingAudioShareNotify> {
 public:
  // State 2 when broadcast, else 1 (waiting); only StopBroadUserAudio sets 0.
  virtual void BroadUserAudio(uint32_t userId, bool broadcast) = 0;
  virtual void StopBroadUserAudio(uint32_t userId) = 0;
  virtual bool AnswerApplyAudioRight(const ApplyAVRightInfo& answer) = 0;
  virtual bool ApplyOthersAudioRight(uint32_t srcUserId, uint32_t dstUserId, uint32_t type) = 0;
  // 6700 / 6718, 6719, 6735; false when not sent.
  virtual bool QueryUserAudioParam(uint32_t srcUserId, uint32_t dstUserId) = 0;
  virtual bool SendAudioParam(uint32_t srcUserId, uint32_t dstUserId, const RemoteAudioParam& param) = 0;
  virtual bool SetAudioParam(uint32_t srcUserId, uint32_t dstUserId, const AudioParam& param) = 0;
};

// Pictures in the meeting (index 16): views, broadcast states, video rights, the remote
// video settings between terminals, video polling and the local camera changes.
class IMeetingVideoShareNotify : public INotify {
 public:
  virtual void OnVideoChannelOpen(uint32_t /*userId*/, uint32_t /*channelId*/) {}
  virtual void OnVideoChannelClose(uint32_t /*userId*/, uint32_t /*channelId*/) {}
  virtual void OnVideoChannelFlagClear(uint32_t /*userId*/, uint32_t /*channelId*/) {}
  virtual void OnVideoChannelChange(uint32_t /*userId*/, uint32_t /*channelId*/) {}
  virtual void OnVideoReserved5() {}  // not called by the action
  virtual void OnRecvVideoParam(uint32_t /*srcUserId*/, const RemoteVideoParam& /*param*/) {}
  virtual void OnSetVideoParam(uint32_t /*srcUserId*/, const RemoteConfigVideoParam& /*param*/) {}
  virtual void OnVideoReserved8() {}  // not called by the action
  virtual void OnOperateVideoPollingRights(int32_t /*result*/, const OperateRightsData& /*data*/) {}
  virtual void OnVideoPollingList(bool /*fromServer*/, const std::list<VideoPollingParam>& /*pollings*/,
                                  bool /*ok*/) {}
  virtual void OnVideoPollingState(bool /*fromServer*/, const VideoPollingState& /*state*/) {}
  virtual void OnVideoDeviceChange(const std::list<VideoCaptureDeviceInfo>& /*added*/,
                                   const std::list<VideoCaptureDeviceInfo>& /*removed*/) {}
};
class IMeetingVideoShareAction : public IObservedAction<IMeetingVideoShareNotify> {
 public:
  // True when the view was made; a null view does nothing (false).
  virtual bool OpenVideoView(VideoViewInfo* view, const WBASE_NOTIFY* notify) = 0;
  virtual void SetVideoNotify(VideoViewInfo* view, const WBASE_NOTIFY* notify) = 0;
  virtual void CloseVideoView(VideoViewInfo* view) = 0;
  virtual void UpdateVideoView(VideoViewInfo* view) = 0;
  // Updates the view, then pauses its stream while it is hidden.
  virtual void ShowVideoView(VideoViewInfo* view) = 0;
  virtual void SetVideoDisplayMode(VideoViewInfo* view) = 0;
  virtual void SetAllVideoBackground(uint32_t ownerId, bool background) = 0;
  // State 2 when broadcast, else 1; only StopBroadUserVideo sets 0.
  virtual void BroadUserVideo(uint32_t userId, uint8_t mediaId, bool broadcast) = 0;
  virtual void StopBroadUserVideo(uint32_t userId, uint8_t mediaId) = 0;
  virtual bool AnswerApplyVideoRight(const ApplyAVRightInfo& answer) = 0;
  virtual bool ApplyBroadOtherVideo(const ApplyAVRightInfo& request) = 0;
  virtual bool ApplyViewOtherVideo(const ApplyAVRightInfo& request) = 0;
  // 6700 / 6737, 6720, 6705; false when not sent.
  virtual bool QueryVideoParam(uint32_t srcUserId, uint32_t dstUserId) = 0;
  virtual bool SendVideoParam(uint32_t srcUserId, uint32_t dstUserId, const RemoteVideoParam& param) = 0;
  virtual bool SetVideoParam(uint32_t srcUserId, uint32_t dstUserId, const VideoParam& param, bool enableQos) = 0;
  virtual void SetVideoOSDParam(const VideoOSDParam& param) = 0;
  virtual bool QueryOperateBroadcastVideoPolling(bool take) = 0;
  // On the server: 6534; else the local polling service posts its list.
  virtual bool QueryVideoPollingList(bool onServer) = 0;
  // A plan whose poll-on-server value (nType) is 0 runs locally and sends nothing.
  virtual bool OperateVideoPolling(int32_t operation, const VideoPollingParam& polling) = 0;
  // 6518 with SysMsgID 6.
  virtual bool SendSysMsg(uint32_t dstUserId) = 0;
};

// Other users' media-file shares as the room reports them.
class IMeetingMediaShareNotify : public INotify {
 public:
  virtual void OnUserMediaShareStart(uint32_t /*userId*/, const MediaShareState& /*share*/) {}
  virtual void OnUserMediaShareUpdate(uint32_t /*userId*/, const MediaShareState& /*share*/) {}
  virtual void OnUserMediaShareStop(uint32_t /*userId*/) {}
  virtual void OnPlayVolumeChange() {}
};
struct MediaShareEncodeParam;

// The local user's media-file share (its state announced to the server) and the
// reception of other users' shares (media id 240 and above).
class IMeetingMediaShareAction : public IObservedAction<IMeetingMediaShareNotify> {
 public:
  // Opens the file in the AV share component and announces the share of its kinds.
  virtual void StartMediaShare(const wchar_t* file, MediaShareFileInfo* info) = 0;
  // Flag 0 announces the record's play state first; the component takes both.
  virtual void UpdateMediaShare(MediaShareFileInfo* info, int32_t flag) = 0;
  virtual void StopMediaShare() = 0;
  virtual void RecvMediaShare(VideoViewInfo* view, uint8_t audioId, const WBASE_NOTIFY* target) = 0;
  virtual void PauseMediaShareVideo(VideoViewInfo* view, uint32_t unused, bool pause) = 0;
  virtual void StopRecvMediaShare(VideoViewInfo* view, uint8_t audioId) = 0;
  virtual void ApplyMediaShareParam(const MediaShareEncodeParam* param) = 0;
};

struct ServerParam;

// The room's file space and the offering of files to other members (index 10).
class IMeetingFileNotify : public INotify {
 public:
  virtual void OnSendFile(uint32_t /*srcUserId*/, const GUID& /*file*/, const std::wstring& /*name*/,
                          uint32_t /*size*/, const ServerParam& /*server*/) {}
  virtual void OnRecvFileState(uint32_t /*srcUserId*/, uint32_t /*dstUserId*/, const GUID& /*file*/,
                               uint8_t /*state*/) {}
  virtual void OnLoginResult(uint32_t /*result*/) {}
  virtual void OnAddFile(const WFILELISTITEM* /*file*/) {}
  virtual void OnDelFile(const GUID& /*file*/) {}
  virtual void OnAddDir(const WFILELISTITEM* /*dir*/) {}
  virtual void OnDelDir(const GUID& /*dir*/) {}
  virtual void OnRenameRep(const GUID& /*file*/, const wchar_t* /*name*/, int32_t /*result*/) {}
  virtual void OnMoveFileRep(const GUID& /*file*/, const GUID& /*parent*/, int32_t /*result*/) {}
};
class IMeetingFileAction : public IObservedAction<IMeetingFileNotify> {
 public:
  virtual bool LoginFileServer(const std::wstring& dataFolder) = 0;
  // 6516 to the users (none: an empty receiver list); false when not sent.
  virtual bool SendFile(const std::list<uint32_t>& users, const GUID& file, const std::wstring& name, uint32_t size,
                        const ServerParam& server) = 0;
  // 6700 / 6706.
  virtual bool TransDataFileStatus(uint32_t srcUserId, uint32_t dstUserId, const GUID& file, uint8_t state) = 0;
  virtual HRESULT ReName(const GUID* file, const wchar_t* name) = 0;
  virtual HRESULT DelFile(const GUID* file) = 0;
  virtual HRESULT DelDir(const GUID* dir) = 0;
  virtual HRESULT AddDir(const GUID* dir, const GUID* parent, const wchar_t* name) = 0;
};

// The whiteboard picture for recording and live push (index 11).
class IMeetingWhiteBoardNotify : public INotify {
 public:
  // 0: live push stopped, no more pictures wanted.
  virtual void OnWhiteBoardStreamRequest(int32_t /*value*/) {}
};
class IMeetingWhiteBoardAction : public IObservedAction<IMeetingWhiteBoardNotify> {
 public:
  // Dropped when size or data is zero.
  virtual void WriteWhiteBoardFrame(uint32_t width, uint32_t height, uint32_t size, const uint8_t* data) = 0;
  virtual void SetWhiteBoardStream(bool open) = 0;
};

// Desktop share: the local host, the viewing of another member's share, remote control
// (index 13).
class IMeetingAppShareNotify : public INotify {
 public:
  virtual void OnUserAppShareStart(uint32_t /*userId*/, uint8_t /*vncState*/, uint8_t /*audioId*/) {}
  virtual void OnUserAppShareStop(uint32_t /*userId*/) {}
  virtual void OnVNCControlState(uint32_t /*srcUserId*/, uint32_t /*dstUserId*/, uint8_t /*state*/) {}
};
class IMeetingAppShareAction : public IObservedAction<IMeetingAppShareNotify> {
 public:
  // 6700 / 6701; false when not sent.
  virtual bool QueryVncControl(uint32_t srcUserId, uint32_t dstUserId, uint8_t state) = 0;
  virtual bool AllowVncControl(uint32_t dstUserId, uint8_t state) = 0;
  virtual bool StartAppShareHost(const vnchost::VncHostConfig* host, int32_t value) = 0;
  virtual void SetAppShareHost(const vnchost::VncHostConfig* host, bool publish) = 0;
  virtual void StopAppShareHost() = 0;
  virtual bool StartAppShareView(uint32_t userId, uint32_t unused, const VncViewState& view) = 0;
  virtual void SetAppShareView(const VncViewState& view) = 0;
  virtual void StopAppShareView(uint32_t userId) = 0;
  // Audio id 0 stands for the share's sound, 253.
  virtual void RecvShareAudio(uint32_t userId, uint8_t audioId, bool on) = 0;
};

// The meeting's local recording (index 22).
class IMeetingRecorderNotify : public INotify {};
class IMeetingRecorderAction : public IObservedAction<IMeetingRecorderNotify> {
 public:
  // 0 started, 1 to 4 failures, 100000 without the AV share component.
  virtual int32_t StartRecord() = 0;
  virtual void StopRecord() = 0;
  virtual void PauseRestoreRecord() = 0;
  // 0 stopped, 1 paused, 2 recording.
  virtual int32_t GetRecordState() = 0;
  virtual std::wstring GetRecordFileName() = 0;
  virtual int32_t GetRecordTime() = 0;
  virtual void SetSystemAudioMode(bool on) = 0;
};

// The meeting's live push (index 23).
class IMeetingLiveNotify : public INotify {};
class IMeetingLiveAction : public IObservedAction<IMeetingLiveNotify> {
 public:
  virtual void StartPushLive() = 0;
  virtual void StopPushLive() = 0;
  virtual void UpdateLiveLayout() = 0;
  virtual uint32_t GetMediaStreamLastTime() = 0;
};

}  // namespace meetingcore
