#pragma once
// av_device::CGlobalDeviceManager: the process's camera slot table with the capture
// source of each slot, the audio device questions passed to the audio engine, the
// stream-id counter and the forbid-render switch. The AV environment embeds one and
// hands it out as IAVDevManager.
//
// Threads: any. m_infoLock is taken before m_devLock (listing, GetVideoDevSource, and
// the rebuilds, which so never clear a slot while its source is being started);
// m_devLock guards the table, the slot count and the retired sources. Neither is held
// while calling into the audio engine. A cleared slot's source is stopped, detached and
// kept until the manager goes, since a video device may still hold it.
#include <atomic>
#include <cstdint>
#include <vector>

#include "Sonvix/WAVDevice/IAVDevManager.h"
#include "Sonvix/WAVDevice/IAudioEngine.h"
#include "Sonvix/WVideo/CamCaptureSource/VideoCapDevRecord.h"
#include "Sonvix/WVideo/VideoDefs.h"
#include "base/WLock.h"

namespace av_device {

class CGlobalDeviceManager final : public IAVDevManager, public FRAMEWORKSDK::CFrameUnknown {
 public:
  static constexpr int32_t kTableSlots = 6;
  static constexpr int32_t kMaxListed = 64;

  CGlobalDeviceManager();
  ~CGlobalDeviceManager() override;

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
  FRAME_DECLARE_IUNKNOWN()

  HRESULT AddAudioPlugin(void* plugin, const wchar_t* name) override;
  HRESULT AddVideoPlugin(void* plugin, const wchar_t* name) override;
  HRESULT RemoveAudioPlugin(void* plugin) override;
  HRESULT RemoveVideoPlugin(void*) override { return S_OK; }
  uint32_t GetAudioCapDevCount() override;
  HRESULT GetAudioCapDevInfo(uint32_t index, wchar_t* name, uint32_t length) override;
  uint32_t GetVideoCapDevCount() override;
  HRESULT GetVideoCapDevInfo(uint32_t index, wchar_t* name, uint32_t length) override;
  uint32_t GetVideoCapDevInfoList(VideoCapDevInfo* list, uint32_t length) override;
  HRESULT NotifyCapDeviceChange() override;
  int32_t SetMaxVideoDevCount(int32_t count) override;
  int32_t AddVideoDevSourceExternal(IVideoDevSource* source, const wchar_t* name, const wchar_t* uniqueId) override;
  HRESULT RemoveVideoDevSource(IVideoDevSource* source) override;
  IVideoDevSource* FindVideoDevSource(uint32_t index) override;
  bool IsForbidRender() override;

  // Ids of every stream and render in the process, from 1 upward; any thread.
  static uint32_t NewStreamId();
  // Takes a reference on the engine and reads its device lists; false without one.
  bool Initialize(IAudioEngine* engine);
  void UnInitialize();
  void SetForbidRender(bool forbid);
  // Starts the source of the record's camera slot for the stream; S_OK also when the
  // slot has no source (then *out stays null).
  HRESULT GetVideoDevSource(uint32_t streamId, Video_Param* record, IVideoDevSource** out);

  // The slot count in use and the retired sources (for inspection).
  int32_t MaxVideoDevCount();
  size_t RetiredSourceCount();

 private:
  void UpdateAudioCaptureDevice();
  // Cameras listed now, at most m_nMaxDevCount, into records.
  int ListCameras(VideoCapDevRecord* records);
  // Under m_devLock.
  bool UpdateDevicesInfo(VideoCapDevRecord* list, int count);
  void ClearSlot(int32_t slot);
  IAudioEngine* Engine();

  WBASELIB::WLock m_infoLock;
  WBASELIB::WLock m_devLock;
  IAudioEngine* m_pAudioEngine = nullptr;       // one reference; set once by Initialize
  int32_t m_nMaxDevCount = kTableSlots;          // guarded by m_devLock
  VideoCapDevRecord m_devices[kTableSlots];      // guarded by m_devLock
  VideoCapDevRecord m_scratch[kMaxListed];       // guarded by m_devLock
  std::vector<IVideoDevSource*> m_retired;       // guarded by m_devLock; destroyed with the manager
  std::atomic<uint8_t> m_bForbidRender{0};
};

}  // namespace av_device
