#pragma once
// Every change of the local media devices: creating and releasing the device
// components, starting capture and playback, applying the stored audio and video
// parameters, receiving each participant's audio and switching the camera of a client
// without multi-video, telling the room where it must. Besides the local video
// channels kept across a group room it keeps no state of its own: it works on the
// device store (CAvDataContainer), the configuration, the room's participant table, the
// command writer and the multi-AV component of the conference data container the store
// is bound to.
//
// Threads: main thread only.
#include <cstdint>

#include "clientcommon/meetingcore/CAvDataContainer.h"
#include "clientcommon/meetingcore/ConfRecords.h"

struct AudioParam;
struct VideoParam;

class CAvDeviceManager {
 public:
  // The container's last device error: capture, playback or video capture failed to start.
  static constexpr uint32_t kAudioCaptureFailed = 256;
  static constexpr uint32_t kAudioPlayFailed = 257;
  static constexpr uint32_t kVideoCaptureFailed = 258;

  static CAvDeviceManager* GetInstance();

  void CreateAudioComponent() { Store()->CreateAudioComponent(); }
  void ReleaseAudioComponent() { Store()->ReleaseAudioComponent(); }
  IAudioDevice* GetAudioDevice() { return Store()->GetAudioDevice(); }
  void LoadAudioDevice() { Store()->LoadAudioDevice(); }
  // Finds the stored devices again by name, else the first present one the user
  // prefers, else device 0, and stores the result.
  bool UpdateAudioDeviceIndex();
  // The same into *param, storing nothing.
  bool ResolveAudioDeviceIndex(AudioParam* param);
  bool StartAudioCapture();
  bool StartAudioPlayer();
  // Applies a new audio record (mapFlag: a negative device index keeps the stored
  // device); the local participant's capture state.
  bool ApplyAudioParam(AudioParam& param, bool mapFlag);
  // The audio source id the participant is received under, 0 for none.
  uint32_t StartRecvUserAudio(uint32_t userId);
  // The source id removed, 0 for none. The participant's source id goes back to 0, so a
  // second stop removes nothing.
  uint32_t StopRecvUserAudio(uint32_t userId);

  void CreateVideoComponent();
  void InitVideoDevice(bool refresh);
  void ReleaseVideoComponent();
  IVideoDevice* GetVideoDevice(int32_t position) { return Store()->GetVideoDeviceByIndex(position); }
  IVideoRenderManager* GetLocalRenderManager(int32_t position) { return Store()->GetRenderManagerByIndex(position); }
  int32_t GetVideoDeviceCount() { return Store()->GetVideoDeviceCount(); }
  bool SetVideoDeviceParam(int32_t id) { return Store()->SetVideoDeviceParam(id); }
  void AddVideoDeviceToAVMP(int32_t id, IVideoDevice* device);
  void AddAllVideoDevicesToAVMP();
  // userId 0: the local camera param.nCapDevIndex; any other user has no camera here.
  bool ApplyVideoParam(const VideoParam& param, uint32_t userId);
  bool SetVideoParam(const VideoParam& param, uint32_t userId);
  // Switch the one camera of a client without multi-video to camera newId; the first
  // tells the room, the second does not.
  bool ModifyDeviceMap(int32_t newId) { return SwitchCamera(newId, true); }
  bool ModifyDefaultDevice(int32_t newId) { return SwitchCamera(newId, false); }
  void EnableVideoDevices(bool enable) { Store()->EnableVideoDevices(enable); }
  // The local participant's video channels as they stood when the user went into a
  // group room, kept for the way back.
  void KeepLocalVideoChannels(const CVideoChannelManager& channels) { m_keptChannels = channels; }
  const CVideoChannelManager& KeptLocalVideoChannels() const { return m_keptChannels; }

 private:
  static CAvDataContainer* Store() { return CAvDataContainer::GetInstance(); }
  bool SwitchCamera(int32_t newId, bool tellRoom);

  CVideoChannelManager m_keptChannels;
};
