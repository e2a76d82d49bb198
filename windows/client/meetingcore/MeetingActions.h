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

#define MEETING_ACTION_INTERFACE(Name)                       \
  class Name##Notify : public INotify {};                   \
  class Name##Action : public IObservedAction<Name##Notify> {}

MEETING_ACTION_INTERFACE(IMeetingAudioShare);
MEETING_ACTION_INTERFACE(IMeetingVideoShare);

#undef MEETING_ACTION_INTERFACE

// Other users' media-file shares as the room reports them.
class IMeetingMediaShareNotify : public INotify {
 public:
  virtual void OnUserMediaShareStart(uint32_t /*userId*/, const MediaShareState& /*share*/) {}
  virtual void OnUserMediaShareUpdate(uint32_t /*userId*/, const MediaShareState& /*share*/) {}
  virtual void OnUserMediaShareStop(uint32_t /*userId*/) {}
  virtual void OnPlayVolumeChange() {}
};
struct MediaShareEncodeParam;
struct VideoViewInfo;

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
