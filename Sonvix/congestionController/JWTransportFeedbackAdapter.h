#pragma once
// Remembers every packet the sender sends and turns each transport-wide feedback into
// per-packet records (send time, arrival time in the sender's time base, size) for the
// throughput and delay estimators. AddPacket runs on the sending thread, everything
// else on the owner's thread; m_lock guards the send history. The last feedback list
// is only touched on the owner's thread.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Sonvix/congestionController/JWTimeClock.h"
#include "Sonvix/congestionController/PacketFeedback.h"
#include "Sonvix/congestionController/PacketSendHistory.h"
#include "Sonvix/congestionController/TransportFeedback.h"
#include "base/WLock.h"

namespace bitrate_controller {

// The probe cluster a packet belongs to; cluster id -1 for a packet that is no probe.
struct PacedPacketInfo {
  int32_t probeClusterId = -1;
  int32_t probeClusterMinProbes = 0;
  int32_t probeClusterMinBytes = 0;
};

class JWTransportFeedbackAdapter {
 public:
  explicit JWTransportFeedbackAdapter(const JWTimeClock* clock);
  virtual ~JWTransportFeedbackAdapter() = default;

  // Records a packet as created and sent now.
  void AddPacket(uint32_t ssrc, uint16_t sequence, size_t size, const PacedPacketInfo& probe);
  void OnTransportFeedback(const TransportFeedback& feedback);
  // The records built from the last feedback, in the feedback's order, found or not.
  std::vector<PacketFeedbackEntry> GetTransportFeedbackVector() const { return m_lastFeedback; }
  // Forgets the packets; the bytes in flight and the acknowledged mark stay.
  void ClearSendHistory();
  uint64_t GetOutstandingBytes();

 private:
  std::vector<PacketFeedbackEntry> BuildFeedbackVector(const TransportFeedback& feedback);

  WBASELIB::WLock m_lock;
  PacketSendHistory m_history;  // guarded by m_lock
  const JWTimeClock* m_clock;
  int64_t m_currentOffsetMs = -1;
  int64_t m_lastBaseTimeUs = -1;
  std::vector<PacketFeedbackEntry> m_lastFeedback;
  uint16_t m_localNetId = 0;
  uint16_t m_remoteNetId = 0;
};

}  // namespace bitrate_controller
