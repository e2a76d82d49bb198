#pragma once
// The packets sent in the last minute, by unwrapped transport sequence number, and the
// bytes sent but not yet acknowledged. No lock: the feedback adapter guards it.
#include <cstdint>
#include <map>
#include <optional>
#include <utility>

#include "Sonvix/congestionController/JWTimeClock.h"
#include "Sonvix/congestionController/PacketFeedback.h"
#include "Sonvix/congestionController/SequenceNumberUnwrapper.h"

namespace bitrate_controller {

class PacketSendHistory {
 public:
  static constexpr int64_t kAgeLimitMs = 60000;

  explicit PacketSendHistory(const JWTimeClock* clock) : m_clock(clock) {}

  // Drops what is older than the age limit, then keeps the entry unless its sequence
  // is already there.
  void AddAndRemoveOld(const PacketFeedbackEntry& entry);
  // False for an unknown sequence. A retransmission only moves the send time.
  bool OnSentPacket(uint16_t sequence, int64_t sendTimeMs);
  // Acknowledges everything up to the entry's sequence, then fills the entry from the
  // history (keeping its arrival time); false when the history does not know it.
  bool GetFeedback(PacketFeedbackEntry* entry, bool remove);
  uint64_t GetOutstandingBytes(uint16_t localNetId, uint16_t remoteNetId) const;
  void Clear() { m_history.clear(); }

 private:
  void AddInFlightBytes(const PacketFeedbackEntry& entry);
  void RemoveInFlightBytes(const PacketFeedbackEntry& entry);
  void AcknowledgeUpTo(int64_t longSequence);
  bool CountsInFlight(const PacketFeedbackEntry& entry) const;

  const JWTimeClock* m_clock;
  SequenceNumberUnwrapper m_unwrapper;
  std::map<int64_t, PacketFeedbackEntry> m_history;
  std::optional<int64_t> m_lastAcked;
  std::map<std::pair<uint16_t, uint16_t>, uint64_t> m_inFlightBytes;
};

}  // namespace bitrate_controller
