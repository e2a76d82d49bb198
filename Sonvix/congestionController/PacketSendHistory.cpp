/*
 * Keeps sent packets under their unwrapped sequence, along with a total of bytes in flight per
 * path. A packet counts once it has a send time and lies above the acknowledged mark; its bytes
 * leave the total when it ages out or when feedback moves the mark past it. Adds, sends and
 * feedback share one unwrapper, so each call shifts the reference point for the next.
 */
#include "Sonvix/congestionController/PacketSendHistory.h"

namespace bitrate_controller {

void PacketSendHistory::AddAndRemoveOld(const PacketFeedbackEntry& entry) {
  const int64_t now = m_clock->TimeInMilliseconds();
  while (!m_history.empty() && now - m_history.begin()->second.creationTimeMs > kAgeLimitMs) {
    // Must precede the erase, as it reads the entry; acknowledged entries pass through without
    // effect.
    RemoveInFlightBytes(m_history.begin()->second);
    m_history.erase(m_history.begin());
  }
  const int64_t longSequence = m_unwrapper.Unwrap(entry.sequenceNumber);
  const auto [it, inserted] = m_history.emplace(longSequence, entry);
  if (!inserted) return;
  // Set before the bytes are counted, because CountsInFlight compares this field with the
  // acknowledged mark.
  it->second.longSequenceNumber = longSequence;
  if (it->second.sendTimeMs >= 0) AddInFlightBytes(it->second);
}

bool PacketSendHistory::OnSentPacket(uint16_t sequence, int64_t sendTimeMs) {
  const auto it = m_history.find(m_unwrapper.Unwrap(sequence));
  if (it == m_history.end()) return false;
  const bool firstSend = it->second.sendTimeMs < 0;
  it->second.sendTimeMs = sendTimeMs;
  if (firstSend) AddInFlightBytes(it->second);
  return true;
}

bool PacketSendHistory::GetFeedback(PacketFeedbackEntry* entry, bool remove) {
  const int64_t longSequence = m_unwrapper.Unwrap(entry->sequenceNumber);
  // Done before the lookup, so feedback for an unknown sequence still acknowledges the packets
  // below it.
  AcknowledgeUpTo(longSequence);
  const auto it = m_history.find(longSequence);
  if (it == m_history.end()) return false;
  const int64_t arrival = entry->arrivalTimeMs;
  *entry = it->second;
  entry->arrivalTimeMs = arrival;
  // No bytes to adjust here: the entry is at or below the mark, so it no longer counts.
  if (remove) m_history.erase(it);
  return true;
}

uint64_t PacketSendHistory::GetOutstandingBytes(uint16_t localNetId, uint16_t remoteNetId) const {
  const auto it = m_inFlightBytes.find({localNetId, remoteNetId});
  return it == m_inFlightBytes.end() ? 0 : it->second;
}

void PacketSendHistory::AcknowledgeUpTo(int64_t longSequence) {
  if (m_lastAcked && *m_lastAcked >= longSequence) return;
  auto it = m_lastAcked ? m_history.lower_bound(*m_lastAcked) : m_history.begin();
  // The mark moves only after this loop, or CountsInFlight would reject these entries. With the
  // mark at 10 and feedback for 13, entry 10 is skipped and 11 to 13 are subtracted.
  for (; it != m_history.end() && it->first <= longSequence; ++it) RemoveInFlightBytes(it->second);
  m_lastAcked = longSequence;
}

bool PacketSendHistory::CountsInFlight(const PacketFeedbackEntry& entry) const {
  if (entry.sendTimeMs < 0 || entry.payloadSize == 0) return false;
  return !m_lastAcked || entry.longSequenceNumber > *m_lastAcked;
}

void PacketSendHistory::AddInFlightBytes(const PacketFeedbackEntry& entry) {
  if (!CountsInFlight(entry)) return;
  m_inFlightBytes[{entry.localNetId, entry.remoteNetId}] += entry.payloadSize;
}

void PacketSendHistory::RemoveInFlightBytes(const PacketFeedbackEntry& entry) {
  if (!CountsInFlight(entry)) return;
  const auto it = m_inFlightBytes.find({entry.localNetId, entry.remoteNetId});
  if (it == m_inFlightBytes.end()) return;
  // Never below 0: bytes are only taken away once they were counted.
  if (it->second <= entry.payloadSize) {
    m_inFlightBytes.erase(it);
  } else {
    it->second -= entry.payloadSize;
  }
}

}  // namespace bitrate_controller
