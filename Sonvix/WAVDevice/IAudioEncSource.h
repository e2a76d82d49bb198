#pragma once
// The consumer of audio data and the encoded side of the local audio stream. The audio
// device fills every sink list with IAudioDataSink objects; the media sender of each
// outgoing audio stream registers through IAudioEncSource. Slot order is the
// declaration order.
#include <cstdint>

#include "gantrel/framework/frameunknown.h"

// 557CA888-1602-4CCB-B737-1AFE31E66FA9
inline constexpr IID IID_IAudioEncSource = {
    0x557CA888, 0x1602, 0x4CCB, {0xB7, 0x37, 0x1A, 0xFE, 0x31, 0xE6, 0x6F, 0xA9}};

// Called on the producer's worker thread while the producer holds the list's lock: a
// sink must not add or remove sinks of the same list from inside. Not reference
// counted; the owner removes it before it goes away.
class IAudioDataSink {
 public:
  // value: the one given when the sink was added.
  virtual void OnAudioData(const uint8_t* data, uint32_t length, uint64_t value) = 0;

 protected:
  ~IAudioDataSink() = default;
};

class IAudioEncSource : public IUnknown {
 public:
  // Each encoded packet, beginning with the audio packet header, goes to the sink.
  virtual HRESULT AddDataSink(IAudioDataSink* sink, uint64_t value) = 0;
  virtual HRESULT RemoveDataSink(IAudioDataSink* sink) = 0;
  virtual HRESULT SetParam(uint32_t id, const void* value, uint32_t size) = 0;
  virtual HRESULT GetParam(uint32_t id, void* out, uint32_t size) = 0;
  // Low byte 0: encoded packets are no longer handed to the sinks.
  virtual HRESULT SetSourceType(uint32_t type) = 0;

 protected:
  ~IAudioEncSource() = default;
};
