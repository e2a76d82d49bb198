#pragma once
// One channel reader: a thread that takes each frame from its shared-memory media
// channel (mediachannel::ChannelReader) and hands it, in place, to its sink, which passes
// it to the protocol object of every context that reads the channel. It waits in 50 ms
// slices, so a stop takes effect within one slice plus the frame in hand. Started and
// stopped by the stream manager's worker.
#include <atomic>
#include <cstdint>
#include <memory>

#include "base/WThread.h"
#include "windows/common/mediachannel/ChannelReader.h"

namespace streammanager {

class KQProtocol;

// The context an input stream reads for: its protocol object, or null once it is gone.
class IInputStreamOwner {
 public:
  virtual std::shared_ptr<KQProtocol> GetProtocol() = 0;

 protected:
  ~IInputStreamOwner() = default;
};

// Where a reader's frames go, on the reader's thread; the data are valid until it returns.
class IChannelFrameSink {
 public:
  virtual void OnChannelFrame(size_t reader, const mediachannel::Descriptor& d, const uint8_t* data) = 0;

 protected:
  ~IChannelFrameSink() = default;
};

class InputStream : public WBASELIB::WThread {
 public:
  static constexpr int kWaitSliceMs = 50;

  // reader: the number the sink knows this reader by.
  InputStream(IChannelFrameSink* sink, size_t reader, uint8_t mediaType, uint32_t port)
      : m_sink(sink), m_reader(reader), m_port(port), m_mediaType(mediaType) {}
  ~InputStream() override;

  // 0, or E_FAIL when the channel's semaphore or view cannot be had (no thread then).
  int32_t StartReceive();
  void StopReceive();
  uint8_t mediaType() const { return m_mediaType; }

  int ThreadProcEx() override;

 private:
  IChannelFrameSink* m_sink;
  const size_t m_reader;
  const uint32_t m_port;
  const uint8_t m_mediaType;
  mediachannel::ChannelReader m_channel;
  std::atomic<uint32_t> m_stop{0};
};

}  // namespace streammanager
