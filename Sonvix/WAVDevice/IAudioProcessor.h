#pragma once
// The "AudioProcessor" component's interface: one send-side audio processor (format
// conversion, voice activity, pitch change, encoding) behind a component, so a module
// can encode PCM without linking the processor's function interface.
#include <cstdint>

#include "Sonvix/waudiofilter/AudioProcesser.h"
#include "gantrel/framework/frameunknown.h"

class IConfigCenter;

// {A18A0F2B-0503-4DA0-9595-0261144A72EA}
inline constexpr CLSID CLSID_AudioProcessor = {
    0xA18A0F2B, 0x0503, 0x4DA0, {0x95, 0x95, 0x02, 0x61, 0x14, 0x4A, 0x72, 0xEA}};
// {49DC2814-76DD-47FF-A382-2A4A7C6CC3EA}
inline constexpr IID IID_IAudioProcessor = {
    0x49DC2814, 0x76DD, 0x47FF, {0xA3, 0x82, 0x2A, 0x4A, 0x7C, 0x6C, 0xC3, 0xEA}};

class IAudioProcessor : public IUnknown {
 public:
  // E_POINTER for null parameters; replaces any processor; E_FAIL when creation fails.
  virtual HRESULT Create(const AudioProcesserParam* param, IConfigCenter* config) = 0;
  virtual HRESULT Destroy() = 0;
  virtual HRESULT SetParam(uint32_t id, const void* value, uint32_t size) = 0;
  virtual uint32_t GetEnergy() = 0;
  // 0 when a packet was produced, E_FAIL otherwise, E_POINTER for a null record.
  virtual HRESULT Process(audio_filter::AudioCodecFrame* frame) = 0;
  // Input bytes per encoder frame, 0 without a processor.
  virtual uint32_t GetFrameBytes() = 0;
  virtual HRESULT GetParam(uint32_t id, void* value, uint32_t size) = 0;

 protected:
  virtual ~IAudioProcessor() = default;
};
