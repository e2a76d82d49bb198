#pragma once
// Media data for a window. The media processor calls the engine-side AudioDataSink on
// its own threads; each delivery is copied into one of the sink's slots and handed to
// the window on the main thread, where the data stays valid for the call. The engine
// may reuse its buffer as soon as OnMediaData returns.
//
// At most kMaxWaiting deliveries of one sink wait for the main thread; further ones are
// dropped and counted. Deliveries keep the order in which they were queued, so each
// engine thread's order is kept.
//
// Lifetime: a sink, once registered with the media processor, may be called for as
// long as the process runs, so sinks are never freed; a SpeakerAudioDataCallBack that
// goes detaches its sink, which then drops what arrives (uncounted).
//
// Threads: OnMediaData from any thread; it takes the sink's mutex for a few pointer
// moves only (the main thread holds it no longer) and allocates only while a slot's
// buffer first grows to a block size. Everything else on the main thread.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "Sonvix/wmultiavmp/mediasession.h"
#include "platform/foundation/NSObject.h"

// The window that receives the data.
class IMediaDataSinkAdaptor {
 public:
  // data is valid during the call only; null with dataLen 0 when none was sent.
  virtual void OnMediaData(uint8_t mediaType, uint8_t mediaID, const uint8_t* data, uint32_t dataLen, uint32_t userID,
                           uint64_t userData) = 0;
  virtual wmultiavmp::IMediaDataSink* getMediaDataSink() = 0;

 protected:
  ~IMediaDataSinkAdaptor() = default;
};

class AudioDataSink;

class SpeakerAudioDataCallBack final : public NSObject {
 public:
  static constexpr size_t kMaxWaiting = 200;

  SpeakerAudioDataCallBack();
  ~SpeakerAudioDataCallBack() override;
  SpeakerAudioDataCallBack(const SpeakerAudioDataCallBack&) = delete;
  SpeakerAudioDataCallBack& operator=(const SpeakerAudioDataCallBack&) = delete;

  // The pointer to register with the media processor.
  AudioDataSink* audioDataSink() const { return m_sink; }
  void setObj_Ui(std::weak_ptr<IMediaDataSinkAdaptor> receiver) { m_receiver = std::move(receiver); }
  // Deliveries dropped because kMaxWaiting were already waiting.
  uint64_t droppedCount() const;

 private:
  friend class AudioDataSink;
  // Main thread: hands one delivery to the receiver, when it is still there.
  void deliver(uint8_t mediaType, uint8_t mediaID, const uint8_t* data, uint32_t dataLen, uint32_t userID);

  AudioDataSink* const m_sink;  // never freed, see above
  std::weak_ptr<IMediaDataSinkAdaptor> m_receiver;
};
