#pragma once
// The AV environment's manager of USB share dongles: it numbers nothing itself, it
// reports dongle arrivals and states by device handle, pairs dongles with a Wi-Fi access
// point, plays their sound on an audio device and draws their video into windows. It is
// reached by an interface query on an "AVEnv" component; the environment of this
// platform has no dongle hardware and does not answer it. Not the device list of the
// same name in IAVDevManager.h: its own id and operations. Slot order is the declaration
// order.
#include <cstdint>

#include "base/WBaseNotify.h"
#include "gantrel/framework/frameunknown.h"

class IAudioDevice;

namespace sharedongle {

// B250B92C-992E-4A1E-9125-3863B452330C
inline constexpr IID IID_IAVDevManager = {0xB250B92C, 0x992E, 0x4A1E, {0x91, 0x25, 0x38, 0x63, 0xB4, 0x52, 0x33, 0x0C}};

// The message value of every dongle event: (kEventMessage, event id, device handle).
inline constexpr uint32_t kEventMessage = 0x4000;

class IAVDevManager : public IUnknown {
 public:
  virtual HRESULT Setup(int32_t value) = 0;
  // The dongles join the access point with these; the channel as decimal text.
  virtual HRESULT MakePair(const char* ssid, const char* password, const char* address, const char* channel) = 0;
  virtual HRESULT SetAudioDevice(IAudioDevice* device) = 0;
  // params: the 52 words of a video capture parameter record.
  virtual HRESULT SetRenderParam(int32_t reserved, const uint32_t* params) = 0;
  // The render id, 0 when none was made.
  virtual uint32_t AddRender(uint32_t deviceHandle, int32_t reserved, void* window, int32_t option) = 0;
  virtual HRESULT RemoveRender(uint32_t renderId) = 0;
  // Null unregisters; once that returns no callback runs or follows.
  virtual HRESULT SetEventNotify(const WBASE_NOTIFY* notify) = 0;
  virtual HRESULT StartScreenShare(int32_t value) = 0;
  virtual HRESULT StopScreenShare(int32_t value) = 0;

 protected:
  ~IAVDevManager() = default;
};

}  // namespace sharedongle
