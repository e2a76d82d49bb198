#pragma once
// The interfaces of the meeting room's 24 feature actions (GetAction 1 to 24) and their
// observer interfaces. Every action first offers add, remove and clear of its
// observers; its further operations come with the feature. Called on the application
// pump's thread.
#include <cstdint>

#include "windows/client/meetingcore/IMeetingStateAction.h"
#include "windows/client/meetingcore/RoomRecords.h"

struct MediaShareFileInfo;
struct WBASE_NOTIFY;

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

MEETING_ACTION_INTERFACE(IMeetingFile);
MEETING_ACTION_INTERFACE(IMeetingWhiteBoard);
MEETING_ACTION_INTERFACE(IMeetingAppShare);
MEETING_ACTION_INTERFACE(IMeetingAudioShare);
MEETING_ACTION_INTERFACE(IMeetingVideoShare);
MEETING_ACTION_INTERFACE(IMeetingRecorder);
MEETING_ACTION_INTERFACE(IMeetingLive);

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

}  // namespace meetingcore
