#pragma once
// The paced way out of a media sender: the pool of packet buffers with its FIFO queue,
// the byte-window pacer of the first QoS generation, the budget pacer of the second,
// and the poll of the V1 client's send rate.
//
// Threads: the send client fills the queue from whatever thread drives it; the pacing
// pass and the rate poll run on the sender's session thread; the parameter step comes
// from the encoder thread and the rate update from the thread that delivers the
// congestion controller's result. m_pacingLock guards every pacing member; it is never
// held while the sink is called, so the sink may take the QoS client's locks. The two
// pacing switches are written under it but atomic, as every packet reads them.
#include <atomic>
#include <cstdint>

#include "Sonvix/avqostransfer/IAVQos.h"
#include "Sonvix/congestionController/IntervalBudget.h"
#include "Sonvix/congestionController/JWBitrateEstimator.h"
#include "base/WLock.h"
#include "base/WPoolTemplate.h"

namespace wmultiavmp {

// What the pacer hands its packets to (the media sender).
class IPacedPacketSink {
 public:
  // One packet onto the session; data starts at the buffer (headroom included), length
  // counts the packet after the headroom.
  virtual void SendPacedPacket(uint8_t* data, uint32_t length) = 0;
  // A QoS control packet behind the V1 QoS header.
  virtual void SendPacedQos(const uint8_t* data, uint32_t length) = 0;
  virtual void OnPacedPacketSent(uint32_t kind, uint32_t timeMs, uint32_t payloadLength, uint16_t sequence) = 0;
  virtual void OnPacingWaitChanged(uint32_t waitMs) = 0;
  // The V1 client's ProcessBwe, then its measured send rate; false when no poll applies.
  virtual bool PollSendRate(uint32_t* kbps) = 0;

 protected:
  ~IPacedPacketSink() = default;
};

class CSenderPacer {
 public:
  static constexpr uint32_t kPoolBuffers = 512;
  static constexpr uint32_t kPoolBufferBytes = 1200;
  static constexpr uint32_t kInitialRateKbps = 65280;
  static constexpr uint32_t kInitialWindowMs = 100;
  static constexpr uint32_t kV0PacingLimitKbps = 10000;
  static constexpr uint32_t kPacingWaitMs = 3;
  static constexpr uint32_t kIdleWaitMs = 50;
  static constexpr uint32_t kPollIntervalMs = 3;

  CSenderPacer(IPacedPacketSink* sink, uint32_t now);

  void SetV1Pacing(bool on);
  bool V1Pacing();
  bool V0PacingOn();

  // The controller's pacing rate R (kbit/s).
  void UpdatePacingRate(uint32_t kbps, uint32_t now);
  // Drains the queue as far as the active pacer allows, then polls the send rate.
  void PacingPass(uint32_t now);
  void PollSendRate(uint32_t now);
  // New encoder parameters of the given total bitrate (bit/s), before the send client
  // sees them; stores the total as the encoder bitrate.
  void ParameterStep(uint32_t totalBitrate, uint32_t now);
  void SetEncoderBitrate(uint32_t bitrate);
  // Encoder bitrate and budget countdown back to 0 (a new connection).
  void ClearEncoderState();
  // After an overuse the probing starts again from the bottom.
  void ResetProbeRate();
  // Byte pacer off, initial rate and window, queue flushed, poll time cleared.
  void Reset();
  // Bytes per second of V1 media segments and probes sent.
  uint32_t GetSendByteRate(uint32_t now);

  // The pool, all without waiting.
  MediaSenderPacketBuffer* GetFreeBuffer() { return m_pool.GetFreeBuffer(0); }
  void Commit(MediaSenderPacketBuffer* buffer) { m_pool.PutDataBuffer(buffer); }
  void Release(MediaSenderPacketBuffer* buffer) { m_pool.PutFreeBuffer(buffer); }
  // A retransmission goes out at once, past queue and budget; anything else is queued.
  void Submit(MediaSenderPacketBuffer* buffer);
  // Copies the packet into a free buffer of the given kind and queues it; false when
  // no buffer is free or the packet does not fit one.
  bool QueueCopy(const uint8_t* data, uint32_t length, uint32_t kind);
  uint32_t QueuedCount() { return m_pool.GetDataCount(); }
  uint32_t FreeCount() { return m_pool.GetBufferCount() - QueuedCount(); }

  // The byte-window pacer's budget after elapsed ms with the given queue.
  static uint32_t V0WindowBudget(uint32_t elapsedMs, uint32_t queued, uint32_t rateKbps);

  struct State {
    bool v0PacingOn;
    uint32_t rateKbps;
    uint32_t windowStart;
    uint32_t windowMs;
    uint32_t bytesInWindow;
    uint32_t encoderBitrate;
    uint32_t probeRateKbps;
    int32_t countdown;
    int32_t budgetTargetKbps;
    int32_t budgetRemaining;
  };
  State GetState();

 private:
  void V1Pass(uint32_t now);
  void V0Pass(uint32_t now);
  // Sets the budget target from the probe rate and the encoder bitrate (lock held).
  void RetargetLocked();

  IPacedPacketSink* const m_sink;
  WBASELIB::WPoolTemplate<MediaSenderPacketBuffer> m_pool;

  WBASELIB::WLock m_pacingLock;  // guards every member below
  std::atomic<bool> m_bV0PacingOn{false};
  uint32_t m_nRateKbps = kInitialRateKbps;
  uint32_t m_nWindowStart;
  uint32_t m_nWindowMs = kInitialWindowMs;
  uint32_t m_nBytesInWindow = 0;
  uint32_t m_nLastPoll = 0;
  uint32_t m_nEncoderBitrate = 0;
  uint32_t m_nProbeRateKbps = 0;
  int32_t m_nCountdown = 0;
  bitrate_controller::IntervalBudget m_budget{int(kInitialRateKbps), true};
  bitrate_controller::JWBitrateEstimator m_sentRate;
  std::atomic<bool> m_bV1Pacing{false};
};

}  // namespace wmultiavmp
