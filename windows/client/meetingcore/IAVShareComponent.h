#pragma once
// The AV share component as the room and its actions call it, and the caller's login
// notify. Operations keep their slot order: callers reach them by slot.
#include <cstdint>
#include <string>
#include <vector>

#include "Sonvix/WAVDevice/IVideoRenderManager.h"
#include "base/WBaseNotify.h"

class IAudioDevice;
struct MediaShareFileInfo;
namespace sonvix {
class IJwpConnection;
}

namespace meetingcore {

struct AudioParam;
struct MediaShareEncodeParam;
struct RoomUserInfo;
struct VideoParam;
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
  // The application's audio devices take these for every meeting; false, and the
  // others do nothing, without them.
  virtual bool SetAudioDeviceParam(const AudioParam& param) = 0;
  virtual void SetEnableCapDevice(bool enable) = 0;
  virtual void SetCapVolume(int32_t volume) = 0;
  virtual void SelectCapDevice(int32_t index) = 0;
  virtual void SetEnablePlayDevice(bool enable) = 0;
  virtual void SetPlayVolume(int32_t volume) = 0;
  virtual void SelectPlayDevice(int32_t index) = 0;
  virtual void SetPlaySoftMute(bool mute) = 0;
  // Finds the stored device names again after the device lists changed.
  virtual void RestartAudioDevice() = 0;
  virtual void RestartAudioCapture() = 0;
  // The position of the exact name in the capture or play list, -1 when absent.
  virtual int32_t GetAudioDeviceIndexByName(const std::wstring& name, bool capture) = 0;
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
  // The application's cameras take these; false without them.
  virtual void SetEnableVideo(bool enable) = 0;
  virtual bool SetDefaultVideoDevice(int32_t deviceId) = 0;
  virtual bool SetVideoDeviceParam(uint8_t deviceId, const VideoParam& param) = 0;
  virtual bool ApplyVideoParam(const VideoParam& param) = 0;
  // The camera's place in the meeting's list, identifier text and name; false, with the
  // camera count in *position, for an absent device id.
  virtual bool GetVideoDeviceInfo(uint8_t deviceId, int32_t* position, std::wstring* identifier,
                                  std::wstring* name) = 0;
  virtual void GetVideoDeviceIndexList(std::vector<uint32_t>* ids) = 0;
  // The local media-file share at media id 240: a picture and a sound source for what
  // the file has.
  virtual bool StartMediaShare(const wchar_t* file, MediaShareFileInfo* info) = 0;
  virtual bool UpdateMediaShare(MediaShareFileInfo* info, int32_t value) = 0;
  // The next file of a play list on the same grabber.
  virtual bool StartNextMediaShare(const wchar_t* file, MediaShareFileInfo* info) = 0;
  virtual void StopMediaShare() = 0;
  virtual void ApplyMediaShareParam(const MediaShareEncodeParam& param) = 0;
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
