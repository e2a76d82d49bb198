#pragma once
// Screen pictures from one capture source to any number of consumers, each at its own
// frame rate. Neither sinks nor sources are reference counted: callers remove their
// sinks and clear the source before destroying them.
#include <cstdint>

#include "gantrel/framework/frameunknown.h"

// B243EF1E-08DC-4A86-95C5-010867FAED36
inline constexpr IID IID_IScreenCapService = {
    0xB243EF1E, 0x08DC, 0x4A86, {0x95, 0xC5, 0x01, 0x08, 0x67, 0xFA, 0xED, 0x36}};

// One captured picture with the four values its source passes along, handed on
// unchanged. Called on the source's thread.
class IScreenDataSink {
 public:
  virtual void OnScreenData(const uint8_t* picture, uint32_t a, uint32_t b, uint32_t c, uint32_t d) = 0;

 protected:
  ~IScreenDataSink() = default;
};

// The capture source a caller provides. It must not call the service from either
// operation.
class IScreenCapSrc {
 public:
  // Null stops delivery.
  virtual void SetDataSink(IScreenDataSink* sink) = 0;
  virtual void SetFrameRate(IScreenDataSink* sink, uint32_t rate) = 0;

 protected:
  ~IScreenCapSrc() = default;
};

class IScreenCapService : public IUnknown {
 public:
  virtual HRESULT AddScreenDataSink(IScreenDataSink* sink) = 0;
  virtual HRESULT RemoveScreenDataSink(IScreenDataSink* sink) = 0;
  // Sets the frame rate of a sink already added.
  virtual HRESULT AddScreenDataSinkEx(IScreenDataSink* sink, uint32_t rate) = 0;
  virtual HRESULT SetScreenCaptureSrc(IScreenCapSrc* source) = 0;

 protected:
  ~IScreenCapService() = default;
};
