#pragma once
// The AV share component as the room and its actions call it, and the caller's login
// notify. Operations keep their slot order; the local parameters, media-file share and
// recording operations join this interface in their slots as they are built.
#include <cstdint>
#include <string>

#include "Sonvix/WAVDevice/IVideoRenderManager.h"
#include "base/WBaseNotify.h"

class IAudioDevice;
namespace sonvix {
class IJwpConnection;
}

namespace meetingcore {

struct RoomUserInfo;
struct VideoViewInfo;

// The media processor's login as its caller follows it.
class IAVMPLoginNotify {
 public:
  virtual ~IAVMPLoginNotify() = default;
  // 0 logged in, 4097 failed.
  virtual void OnLoginResult(int32_t state) = 0;
  // A later change of the media processor's state.
  virtual void OnStateChange() = 0;
};

class IAVShareComponent {
 public:
  virtual ~IAVShareComponent() = default;
  // False when the room enables neither audio nor video, when the media processor cannot
  // be made or the login result cannot be received; else what the login answers. The
  // result arrives later on the pump's thread (notify not owned).
  virtual bool LoginMultiAVMP(sonvix::IJwpConnection* connection, IAVMPLoginNotify* notify) = 0;
  // Only when logged in: stops recording, live push, capture and play. A login still
  // waiting for its result is dropped: that result changes nothing.
  virtual void LogoutMultiAVMP() = 0;
  // Parks every view of an owner window in the background (its streams paused, its
  // renders hidden) or brings them back.
  virtual void SetAllVideoBackground(uint32_t ownerId, bool background) = 0;
  // The meeting's audio device (no reference added) or null.
  virtual IAudioDevice* GetAudioDevice() = 0;
  // Operation 2 starts receiving the user's audio stream, any other stops it; the audio
  // source id started or stopped, 0 when none.
  virtual uint32_t RecvAudio(uint32_t userId, const RoomUserInfo* info, uint8_t operation, uint8_t mediaId,
                             bool updateState) = 0;
  virtual void PauseAudio(uint32_t userId, uint8_t mediaId, bool pause) = 0;
  virtual void SetPlaySoftMute(bool mute) = 0;
  // No reference added.
  virtual IVideoRenderManager* GetRemoteRenderManager() = 0;
  // The view's outputs filled; false, logged, when no render was made.
  virtual bool CreateLocalVideoView(VideoViewInfo* view, const WBASE_NOTIFY* notify) = 0;
  virtual bool CreateRemoteVideoView(VideoViewInfo* view, const WBASE_NOTIFY* notify) = 0;
  virtual void SetRenderNotify(VideoViewInfo* view, const WBASE_NOTIFY* notify) = 0;
  virtual void DestroyVideoView(VideoViewInfo* view, bool removeFromTable) = 0;
  virtual void SetVideoViewPos(VideoViewInfo* view, const VideoRenderRect* rect) = 0;
  virtual void ShowVideoView(VideoViewInfo* view) = 0;
  virtual void SetVideoDisplayMode(VideoViewInfo* view) = 0;
  virtual void UpdateDraw(VideoViewInfo* view) = 0;
  // Operation 2 starts receiving the view's stream into its render, any other stops it.
  virtual void RecvVideo(VideoViewInfo* view, uint8_t operation) = 0;
  virtual int32_t PauseVideo(VideoViewInfo* view, bool remote, bool pause) = 0;
  // A stream the recording and live push may take (added) or must drop.
  virtual void SetInputMedia(uint32_t userId, uint8_t mediaType, uint8_t mediaId, bool added) = 0;
  // The stream manager's recording and live push, reached only through these.
  virtual int32_t StartRecord() = 0;
  virtual void StopRecord() = 0;
  // Pauses a running recording, resumes a paused one.
  virtual void PauseRestoreRecord() = 0;
  // 0 stopped, 1 paused, 2 recording.
  virtual int32_t GetRecordState() = 0;
  virtual std::wstring GetRecordFileName() = 0;
  virtual int32_t GetRecordTime() = 0;
  virtual void SetSystemAudioMode(bool on) = 0;
  virtual bool StartPushLive() = 0;
  virtual void StopPushLive() = 0;
  virtual void UpdateLiveLayout() = 0;
  virtual uint32_t GetMediaStreamLastTime() = 0;
  virtual void WriteVideoFrame(uint8_t mediaType, uint8_t mediaId, uint32_t width, uint32_t height, uint32_t length,
                               const uint8_t* data) = 0;
  virtual void WritePicture(uint32_t width, uint32_t height, uint32_t length, const uint8_t* data) = 0;
};

}  // namespace meetingcore
