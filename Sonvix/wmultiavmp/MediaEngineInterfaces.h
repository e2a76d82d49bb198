#pragma once
// What the Multi-AV module uses of the audio engine, the video engine with its A/V
// environment, and the screen-sharing host and viewer, beyond the audio device, the
// video device and the render manager that the engines declare (Sonvix/WAVDevice).
// Those engines implement these interfaces; the module only calls them (and implements
// the sinks).
#include <cstdint>

#include "Sonvix/WAVDevice/AVPlayInterfaces.h"
#include "Sonvix/WAVDevice/IAVEnv.h"
#include "Sonvix/WAVDevice/IAudioDevice.h"
#include "Sonvix/WAVDevice/IAudioEncSource.h"
#include "Sonvix/WAVDevice/IVideoDevice.h"
#include "Sonvix/WAVDevice/IVideoEncSource.h"
#include "Sonvix/WAVDevice/IVideoRenderManager.h"
#include "Sonvix/WVideo/IVideoEncDataSink.h"
#include "Sonvix/avqostransfer/QosState.h"
#include "gantrel/framework/frameunknown.h"

namespace wmultiavmp {

// The A/V environment is the device layer's (IAVEnv.h).
using ::CLSID_AVEnv;
using ::IID_IAVEnv;
using ::IAVEnv;
using AVHardwareInfo = ::HardwareInfo;
// 86A6CC9B-EA77-4D28-AA38-66E247C56003
inline constexpr IID IID_IVncRenderManager = {
    0x86A6CC9B, 0xEA77, 0x4D28, {0xAA, 0x38, 0x66, 0xE2, 0x47, 0xC5, 0x60, 0x03}};
// 4285EF5A-9748-448B-B809-FF19E4A3E29A
inline constexpr IID IID_IInnerVncViewRM = {
    0x4285EF5A, 0x9748, 0x448B, {0xB8, 0x09, 0xFF, 0x19, 0xE4, 0xA3, 0xE2, 0x9A}};
// 2D32E8D9-54F6-4668-8707-ED966D41B48E
inline constexpr IID IID_IAvmpVncSource = {
    0x2D32E8D9, 0x54F6, 0x4668, {0x87, 0x07, 0xED, 0x96, 0x6D, 0x41, 0xB4, 0x8E}};

// Parameter of IAudioEncSource::SetParam: the encoder's target bitrate in bit/s (u32).
constexpr uint32_t kAudioParamTargetBitrate = 4117;

// --- Audio engine ---

// The sink and the encoded source are the device layer's (IAudioEncSource.h).
using ::IAudioDataSink;
using ::IAudioEncSource;
using ::IID_IAudioEncSource;

// --- Video engine ---

// The encoder's sink is the video engine's (IVideoEncDataSink.h): one declaration for
// the engine that calls it and the media sender that implements it.
using ::IVideoEncDataSink;

// The device layer declares the encoded source (IVideoEncSource.h).
using ::IID_IVideoEncSource;
using ::IVideoEncSource;

// --- Screen sharing ---

// The render manager of shared screens answers the video render manager's operations
// under its own interface id.
class IVncRenderManager : public ::IVideoRenderManager {
 protected:
  ~IVncRenderManager() = default;
};

class IInnerVncViewRM : public IUnknown {
 public:
  // eventCode: 0x1003 closed or 0x1006 reconnected.
  virtual HRESULT NotifySessionEvent(uint32_t renderId, uint32_t eventCode) = 0;

 protected:
  ~IInnerVncViewRM() = default;
};

// Implemented by the media sender of a screen-sharing stream.
class IAvmpVncSender {
 public:
  virtual HRESULT WriteVncData(const uint8_t* data, uint32_t length) = 0;

 protected:
  ~IAvmpVncSender() = default;
};

class IAvmpVncSource : public IUnknown {
 public:
  virtual HRESULT AddSender(IAvmpVncSender* sender) = 0;
  virtual HRESULT RemoveSender(IAvmpVncSender* sender) = 0;
  // Session event codes: 0x1001 logged in, 0x1003 stopped, 0x1004 viewer data,
  // 0x1007 the session can send again.
  virtual HRESULT Notify(uint32_t code, const uint8_t* data, uint32_t length) = 0;

 protected:
  ~IAvmpVncSource() = default;
};

}  // namespace wmultiavmp
