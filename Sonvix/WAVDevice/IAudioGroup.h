#pragma once
// The "AudioGroup" component's interface: one receive-side mixing group offered to other
// modules (the meeting recorder), plus the two PCM mixing helpers.
#include <cstdint>

#include "Sonvix/waudiofilter/AVPlayInterfaces.h"
#include "Sonvix/waudiofilter/PcmFormat.h"
#include "gantrel/framework/frameunknown.h"

// {A1557819-07D6-4392-A9DB-F3D58A8C0F9A}
inline constexpr CLSID CLSID_AudioGroup = {
    0xA1557819, 0x07D6, 0x4392, {0xA9, 0xDB, 0xF3, 0xD5, 0x8A, 0x8C, 0x0F, 0x9A}};
// {20259CFC-C0AB-458E-A7CF-EA7018C9E14B}
inline constexpr IID IID_IAudioGroup = {0x20259CFC, 0xC0AB, 0x458E, {0xA7, 0xCF, 0xEA, 0x70, 0x18, 0xC9, 0xE1, 0x4B}};

class IAudioGroup : public IUnknown {
 public:
  // destination[i] += source[i], clipped to -32767..32767.
  virtual HRESULT AddAudio(int16_t* destination, const int16_t* source, uint32_t samples) = 0;
  // out[i] = a[i] + b[i], clipped to -32767..32767.
  virtual HRESULT MixAudio(const int16_t* a, const int16_t* b, int16_t* out, uint32_t samples) = 0;
  // E_POINTER for null, E_FAIL for a format the group refuses; replaces any group.
  virtual HRESULT Create(const WAVEFORMATEX* format) = 0;
  virtual HRESULT Destroy() = 0;
  virtual bool SourceIsExist(uint32_t sourceId) = 0;
  // kind 1 encoded packets, kind 2 PCM in the WAVEFORMATEX given; the new id or 0.
  virtual uint32_t AddSource(uint32_t kind, const void* parameter) = 0;
  virtual HRESULT SetSyncTime(uint32_t sourceId, IPlaySyncTime* clock) = 0;
  virtual HRESULT RemoveSource(uint32_t sourceId) = 0;
  virtual HRESULT WriteSourceData(uint32_t sourceId, const uint8_t* data, uint32_t len) = 0;
  virtual HRESULT SetSourceVolume(uint32_t sourceId, uint32_t volume) = 0;
  virtual uint32_t GetSourceVolume(uint32_t sourceId) = 0;
  virtual HRESULT EnableSourceCalEnergy(uint32_t sourceId, bool enable) = 0;
  virtual uint32_t GetSourceEnergy(uint32_t sourceId) = 0;
  // The plain mix of len bytes; 0 without a group.
  virtual uint32_t ReadMixData(uint8_t* out, uint32_t len) = 0;
  virtual uint32_t GetEnergy() = 0;
  virtual HRESULT EnableCalEnergy(bool enable) = 0;

 protected:
  virtual ~IAudioGroup() = default;
};
