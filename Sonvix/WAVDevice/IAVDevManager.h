#pragma once
// The process's device list and stream numbering as the video devices, the render
// managers and the audio device see them (av_device::CGlobalDeviceManager). Slot order
// is the declaration order. Wide strings hold UTF-32.
#include <cstdint>

#include "Sonvix/WAVDevice/IVideoDevice.h"
#include "gantrel/framework/frameunknown.h"

class IVideoDevSource;

// B250B92C-992E-4A1E-9125-3863B452330B
inline constexpr IID IID_IAVDevManager = {0xB250B92C, 0x992E, 0x4A1E, {0x91, 0x25, 0x38, 0x63, 0xB4, 0x52, 0x33, 0x0B}};

class IAVDevManager : public IUnknown {
 public:
  virtual HRESULT AddAudioPlugin(void* plugin, const wchar_t* name) = 0;
  // Always fails: no video plug-in is registered.
  virtual HRESULT AddVideoPlugin(void* plugin, const wchar_t* name) = 0;
  virtual HRESULT RemoveAudioPlugin(void* plugin) = 0;
  virtual HRESULT RemoveVideoPlugin(void* plugin) = 0;
  virtual uint32_t GetAudioCapDevCount() = 0;
  virtual HRESULT GetAudioCapDevInfo(uint32_t index, wchar_t* name, uint32_t length) = 0;
  // The cameras the platform lists now.
  virtual uint32_t GetVideoCapDevCount() = 0;
  // Camera number `index`'s name; a buffer below 64 characters is left as it is.
  virtual HRESULT GetVideoCapDevInfo(uint32_t index, wchar_t* name, uint32_t length) = 0;
  // The in-use slots; answers the number written.
  virtual uint32_t GetVideoCapDevInfoList(VideoCapDevInfo* list, uint32_t length) = 0;
  // Rebuilds the slot table from the platform's camera list.
  virtual HRESULT NotifyCapDeviceChange() = 0;
  // 1 when 1 <= count <= 64 (the table keeps at most its six slots), else 0.
  virtual int32_t SetMaxVideoDevCount(int32_t count) = 0;
  // The number of devices now listed, or 0 when the source is null or does not fit.
  virtual int32_t AddVideoDevSourceExternal(IVideoDevSource* source, const wchar_t* name,
                                            const wchar_t* uniqueId) = 0;
  virtual HRESULT RemoveVideoDevSource(IVideoDevSource* source) = 0;
  // The source of the slot with that index, no reference added; null when none.
  virtual IVideoDevSource* FindVideoDevSource(uint32_t index) = 0;
  virtual bool IsForbidRender() = 0;

 protected:
  ~IAVDevManager() = default;
};
