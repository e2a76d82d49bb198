#pragma once
// One stream of the V0 loop: a send client and its receive client, joined by whatever
// carries their packets (two functions). The receive client gets a packet reader whose
// processor it is, as the receive-client wrapper would give it, and runs under this
// stream's lock, which the wrapper would hold. What the receive client writes back is
// read once more on the way out, to note its State reports and NACKs.
//
// Threads: samples from the writer threads, packets from either side's event thread,
// Tick from the loop's 10 ms thread; the stream lock guards the receive client and
// what it delivered.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "Sonvix/avqostransfer/IAVQos.h"
#include "Sonvix/avqostransfer/QosState.h"

namespace qostool {

struct V0LoopStreamRecord {
  std::vector<std::vector<uint8_t>> delivered;  // samples, in delivery order
  std::vector<QosState> states;                 // every State the receiver wrote
  uint32_t nackPackets = 0;                     // NACK packets the receiver wrote
  uint32_t sendFailures = 0;                    // packets the sessions would not take
};

class V0LoopStream {
 public:
  // (bytes, length): false when it could not be sent.
  using Carrier = std::function<bool(const uint8_t*, uint32_t)>;
  enum Media { kAudio = 1, kVideo = 2 };

  // Data units go by dataUnits when one is given (a sender that reports what it sends to
  // a congestion controller), else by toReceiver as every other packet.
  V0LoopStream(Media media, bool nack, Carrier toReceiver, Carrier toSender, Carrier dataUnits = nullptr);
  ~V0LoopStream();
  V0LoopStream(const V0LoopStream&) = delete;
  V0LoopStream& operator=(const V0LoopStream&) = delete;

  // Hands the send client its packet callback (it then sends its priming units); events
  // stands for the sending pipeline (null: nothing the send client reports matters).
  void Start(uint32_t videoBitrate, int fps, IAVQosClientSCallback* events = nullptr);
  // The send client's FEC group size and repair count (k, r).
  void GetFecParam(int* k, int* r);
  void WriteAudio(const uint8_t* data, uint32_t length);
  void WriteVideo(const uint8_t* data, uint32_t length, bool key);
  // A packet that reached the receiver's side, or the sender's.
  void AtReceiver(const uint8_t* data, uint32_t length);
  void AtSender(const uint8_t* data, uint32_t length);
  // The receive client's 10 ms step.
  void Tick();

  // A copy of what has been recorded so far.
  V0LoopStreamRecord Record();
  // Only the counts and the last State (cheap, for the per-second line).
  void Summary(size_t* delivered, uint32_t* nackPackets, QosState* lastState, bool* haveState);

 private:
  struct Parts;
  std::unique_ptr<Parts> m_parts;
};

}  // namespace qostool
