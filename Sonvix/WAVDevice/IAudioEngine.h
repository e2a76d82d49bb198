#pragma once
// What the device layer uses of the audio engine that the AV environment embeds, and
// the one function through which the environment gets its engine. The engine itself
// lives with the audio managers; until a process installs a creator, none is made.
#include <cstdint>

#include "gantrel/framework/frameunknown.h"

namespace av_device {

// F25C11F5-3851-4BF3-A544-E21256636C7D
inline constexpr IID IID_IAudioEngine = {0xF25C11F5, 0x3851, 0x4BF3, {0xA5, 0x44, 0xE2, 0x12, 0x56, 0x63, 0x6C, 0x7D}};

class IAudioEngine : public IUnknown {
 public:
  // Stops capture and playout and releases the audio manager. Returns 0.
  virtual HRESULT UnInitialize() = 0;
  // The number of capture devices (not an HRESULT).
  virtual uint32_t GetCapDevCount() = 0;
  // The capture device's name into `name` (at most `length` wide characters).
  virtual HRESULT GetAudioCapDevInfo(uint32_t index, wchar_t* name, uint32_t length) = 0;
  virtual HRESULT AddAudioPlugin(void* plugin, const wchar_t* name) = 0;
  virtual HRESULT RemoveAudioPlugin(void* plugin) = 0;
  // Re-reads the device lists: 0 when they changed, else E_FAIL.
  virtual HRESULT UpdateAudioDevice() = 0;

 protected:
  ~IAudioEngine() = default;
};

// Makes a new engine without an outer object and answers its non-delegating unknown
// with one reference, or null. Installed once per process before the first AV
// environment; null uninstalls.
using AudioEngineCreator = IUnknown* (*)();
void SetAudioEngineCreator(AudioEngineCreator creator);
// Null when no creator is installed or it fails.
IUnknown* CreateAudioEngine();

}  // namespace av_device
