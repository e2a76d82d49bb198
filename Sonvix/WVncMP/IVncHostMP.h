#pragma once
// The screen-share host ("VncHostMP"): captures the local screen and sends it, either to
// the room's screen-share server or as a source of the media processor over its tunnel
// connection. The screen-share engine completes the interface; the operations here keep
// their order among its others. Results are HRESULT-style codes.
//
// Threads: main thread; its events come through the notify record given to Initialize.
#include <cstdint>

#include "Sonvix/WVncMP/VncHostConfig.h"
#include "Sonvix/WVncMP/VncShareFrame.h"
#include "base/WBaseNotify.h"
#include "gantrel/framework/frameunknown.h"

class ISessionManager2;
class IMultiAVMP;
class IAudioDevice;

// 5B0E7C1A-3D52-4F7E-9A41-2C6D8E0F13A4
inline constexpr CLSID CLSID_VncHostMP = {0x5B0E7C1A, 0x3D52, 0x4F7E, {0x9A, 0x41, 0x2C, 0x6D, 0x8E, 0x0F, 0x13, 0xA4}};
// 6C1F8D2B-4E63-4A8F-8B52-3D7E9F1024B5
inline constexpr IID IID_IVncHostMP = {0x6C1F8D2B, 0x4E63, 0x4A8F, {0x8B, 0x52, 0x3D, 0x7E, 0x9F, 0x10, 0x24, 0xB5}};

class IVncHostMP : public IUnknown {
 public:
  virtual HRESULT Initialize(ISessionManager2* sessionManager, const WBASE_NOTIFY* notify, IMultiAVMP* multiAVMP,
                             IAudioDevice* audioDevice) = 0;
  // Direct mode: connects to the screen-share server. hostParam belongs to the engine.
  virtual HRESULT StartHost(const GUID& serverGuid, uint32_t localUserId, uint32_t checkCode, uint16_t appId,
                            const char* addrLink, void* hostParam) = 0;
  // Tunnel mode: the media processor carries the screen.
  virtual HRESULT StartHostJwp(void* hostParam) = 0;
  // Takes effect at once, on the host's worker. Null: 0x80004003.
  virtual HRESULT SetHostConfig(const vnchost::VncHostConfig* config) = 0;
  virtual HRESULT GetHostInfo(vnchost::VncHostConfig* config) = 0;
  // -10,000 .. 0; 0x80004005 while the sound is not shared.
  virtual HRESULT SetAudioVolume(int32_t volume) = 0;
  virtual HRESULT GetAudioVolume(int32_t* volume) = 0;
  virtual HRESULT StopHost() = 0;
  // Share mode 4 only (else 0x80004005): one Annex B chunk of an outside encoder.
  virtual HRESULT WriteH264Data(const uint8_t* data, uint32_t length) = 0;
  virtual HRESULT WriteAudioData(const uint8_t* data, uint32_t length) = 0;
  virtual HRESULT Reserved11() = 0;
  // Share mode 4 only: each entry of the list, in order, as by WriteH264Data.
  virtual HRESULT WriteH264Nals(const vnchost::VncHostNalList* nals) = 0;
  // Each captured picture goes to the callback too (null: no more); returns once no call
  // into the callback it replaces is under way.
  virtual HRESULT SetShareOption(void* owner, VncShareFrameCallback callback) = 0;

 protected:
  ~IVncHostMP() = default;
};
