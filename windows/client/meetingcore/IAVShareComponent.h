#pragma once
// The AV share component as the room and its actions call it, and the caller's login
// notify. The media views, remote receive, local parameters, media-file share and
// recording operations join this interface as they are built.
#include <cstdint>

class IAudioDevice;
namespace sonvix {
class IJwpConnection;
}

namespace meetingcore {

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
  // The meeting's audio device (no reference added) or null.
  virtual IAudioDevice* GetAudioDevice() = 0;
  virtual void SetPlaySoftMute(bool mute) = 0;
};

}  // namespace meetingcore
