#pragma once
// The process-wide store of the client's local media devices: the audio device
// component with the names of its microphones and speakers, and one video device
// component per camera in use (at most six, one without multi-video) with its local
// render manager and the cameras' descriptions, all keyed by the camera's device id.
// It reads the configuration, the component factory and the multi-AV component of the
// conference data container bound to it (CConfDataContainer binds itself).
//
// Ownership: the store holds one reference on every component in it; the release
// operations let them go. ClearDeviceMaps only forgets them (the camera switch puts
// the same ones back).
//
// Threads: main thread only; no lock.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Sonvix/WAVDevice/IAudioDevice.h"
#include "Sonvix/WAVDevice/IVideoDevice.h"
#include "Sonvix/WAVDevice/IVideoRenderManager.h"
#include "clientcommon/meetingcore/DevPriorList.h"

class CConfDataContainer;
struct AudioParam;
struct VideoParam;
struct RoomConfig;

class CAvDataContainer {
 public:
  static constexpr int32_t kMaxVideoDevices = 6;
  static constexpr int32_t kCameraTableSize = 12;
  // Device names are kept in at most this many UTF-8 bytes.
  static constexpr uint32_t kNameBytes = 256;

  static CAvDataContainer* GetInstance();
  // The container whose configuration, factory and media processor the store reads;
  // null leaves every operation without them.
  void SetConfDataContainer(CConfDataContainer* container) { m_container = container; }
  CConfDataContainer* GetConfDataContainer() const { return m_container; }

  // Audio.
  void CreateAudioComponent();
  void ReleaseAudioComponent();
  IAudioDevice* GetAudioDevice() const { return m_pAudioDevice; }
  // E_FAIL without a device.
  HRESULT StartCapture(int32_t index);
  // 1 (success) without a device.
  HRESULT StartPlay(int32_t index);
  int32_t GetAudioDeviceCount(bool capture);
  bool GetAudioDeviceName(int32_t index, std::string* out, bool capture);
  void LoadAudioDevice();
  // Position of the first name equal byte for byte; -1 when none.
  int32_t FindAudioDeviceIndex(const std::string& name, bool capture) const;
  const std::vector<std::string>& CaptureNames() const { return m_capNames; }
  const std::vector<std::string>& PlayNames() const { return m_playNames; }
  int32_t ApplyAudioDeviceParam(const AudioParam& param, bool applyVolumes);

  // Video.
  void CreateVideoDeviceComponent(bool refresh);
  // Each takes the caller's reference when it inserts; false (nothing taken) when the
  // id is present already.
  bool AddVideoDevice(int32_t id, IVideoDevice* device);
  bool AddRenderManager(int32_t id, IVideoRenderManager* manager);
  IVideoDevice* GetVideoDeviceByIndex(int32_t position) const;
  IVideoDevice* GetVideoDeviceByID(int32_t id) const;
  // -1 for a position outside the map.
  int32_t GetVideoDeviceID(int32_t position) const;
  IVideoRenderManager* GetRenderManagerByIndex(int32_t position) const;
  IVideoRenderManager* GetRenderManagerByID(int32_t id) const;
  int32_t GetVideoDeviceCount() const { return m_nVideoDevCount; }
  // `out` may be null: then only whether the camera is described.
  bool GetVideoDeviceInfo(int32_t id, VideoCapDevInfo* out) const;
  // Id of the first described camera whose name contains the text; -1 when none.
  int32_t FindVideoDeviceByName(const wchar_t* text) const;
  // The valid descriptions as the priority list reads them.
  std::vector<CameraDescription> Cameras() const;
  bool SetVideoDeviceParam(int32_t id);
  void EnableVideoDevices(bool enable);
  void ReleaseRenderManagers();
  void ReleaseVideoDevices();
  void ClearDeviceMaps();

 private:
  IAudioDevice* m_pAudioDevice = nullptr;
  std::vector<std::string> m_capNames;
  std::vector<std::string> m_playNames;
  int32_t m_nVideoDevCount = 0;
  int32_t m_nValidCameras = 0;
  std::map<int32_t, IVideoDevice*> m_videoDevices;
  VideoCapDevInfo m_cameras[kCameraTableSize];
  std::map<int32_t, IVideoRenderManager*> m_renderManagers;
  CConfDataContainer* m_container = nullptr;
};

// The video device's parameter record for camera `id` from a stored VideoParam, with
// the size capped by the room.
Video_Param MakeVideoDeviceParam(const VideoParam& param, int32_t id, const RoomConfig& room);
// SetParam on the device with the two log lines of the device operations.
HRESULT SetVideoDeviceParamLogged(IVideoDevice* device, const Video_Param& param);
