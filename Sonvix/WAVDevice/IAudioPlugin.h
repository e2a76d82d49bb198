#pragma once
// An outside source of capture data that the audio engine lists as an extra capture
// entry. The engine calls only EnableStream, SetDataCallback and SetFormat, always on
// stream 1; the plugin calls the data callback on a thread of its own.
#include <cstdint>

#include "gantrel/framework/frameunknown.h"

namespace av_device {

#pragma pack(push, 4)
// The format the engine asks of a plugin, filled from the application format.
struct AudioPluginFormat {
  uint32_t size;  // always 20
  uint32_t formatTag;
  uint32_t sampleRate;
  uint32_t channels;
  uint32_t bitsPerSample;
};
#pragma pack(pop)
static_assert(sizeof(AudioPluginFormat) == 20);

// What a plugin hands its data callback; the format record may be null.
struct AudioPluginSample {
  uint64_t reserved1;
  const AudioPluginFormat* format;
  uint32_t formatLength;
  uint64_t reserved2;
  const uint8_t* data;
  uint32_t length;
};

using AudioPluginDataCallback = void (*)(const AudioPluginSample* sample, void* user);

class IAudioPlugin : public IUnknown {
 public:
  virtual HRESULT Reserved3() = 0;
  virtual HRESULT EnableStream(uint32_t stream, int32_t on) = 0;
  virtual HRESULT SetDataCallback(uint32_t stream, AudioPluginDataCallback callback, void* user) = 0;
  virtual HRESULT Reserved6() = 0;
  virtual HRESULT Reserved7() = 0;
  virtual HRESULT Reserved8() = 0;
  virtual HRESULT SetFormat(uint32_t stream, const AudioPluginFormat* format, uint32_t length) = 0;

 protected:
  ~IAudioPlugin() = default;
};

}  // namespace av_device
