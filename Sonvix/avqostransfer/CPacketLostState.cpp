#include "Sonvix/avqostransfer/CPacketLostState.h"

#include <algorithm>

#include "Sonvix/avqostransfer/QosLog.h"
#include "base/WClock.h"

namespace avqos_transfer {

namespace {

uint32_t CeilPercent(uint32_t part, uint32_t whole) {
  return static_cast<uint32_t>((uint64_t(part) * 100 + whole - 1) / whole);
}

}  // namespace

bool CPacketLostState::HasPacket() {
  WBASELIB::WAutoLock guard(&m_lock);
  return !m_first;
}

uint32_t CPacketLostState::Expected() {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_expected;
}

void CPacketLostState::OnReceivePacket(uint16_t sequence, uint32_t bytes) {
  WBASELIB::WAutoLock guard(&m_lock);
  if (m_first) {
    m_last = sequence;
    m_expected = 1;
    m_lost = 0;
    m_bytes = bytes;
    m_first = false;
    m_windowStart = WBASELIB::WGetTickCount();
    return;
  }
  if (sequence == m_last) {
    AVQOS_LOG(2, "OnReceivePacket stmid[%d] repeat packet[%d]", m_stmid, sequence);
    return;
  }
  if (sequence > m_last) {
    Step(uint32_t(sequence - m_last), sequence);
  } else {
    const uint32_t back = uint32_t(m_last - sequence);
    if (back < 32768) {
      if (m_lost > 0) --m_lost;  // a late packet fills a gap counted before
    } else {
      Step(65536 - back, sequence);
    }
  }
  m_bytes += bytes;
}

void CPacketLostState::Step(uint32_t advance, uint16_t sequence) {
  if (advance > 256) AVQOS_LOG(2, "OnReceivePacket stmid[%d] diff too large [pre:%d cur:%d]", m_stmid, m_last, sequence);
  // The run is an 8-bit report field: a longer run reads as 255, not as its low bits.
  const uint32_t run = std::min<uint32_t>(advance - 1, 255);
  m_longestRun = std::max<uint8_t>(m_longestRun, static_cast<uint8_t>(run));
  m_lost += advance - 1;
  m_expected += advance;
  m_last = sequence;
}

void CPacketLostState::GetStatistic(QosState* record) {
  WBASELIB::WAutoLock guard(&m_lock);
  const uint32_t now = WBASELIB::WGetTickCount();
  if (now == m_windowStart || m_expected == 0) {
    record->recvBitrate = 0;
    record->lossRate = 0;
    record->lossBurst = 0;
    return;
  }
  record->lossBurst = m_longestRun;
  record->lossRate = std::min<uint32_t>(CeilPercent(m_lost, m_expected), 100);
  record->recvBitrate = static_cast<uint32_t>(uint64_t(m_bytes) * 8 / (now - m_windowStart));
  m_expected = 0;
  m_lost = 0;
  m_bytes = 0;
  m_longestRun = 0;
  m_windowStart = now;
}

bool V1PacketLostState::IsNewer(uint16_t a, uint16_t b) {
  if (a == b) return false;
  const uint16_t diff = static_cast<uint16_t>(a - b);
  if (diff == 32768) return a > b;
  return diff < 32768;
}

bool V1PacketLostState::InsertItem(uint32_t now, uint16_t sequence, uint32_t length, uint32_t kind) {
  if (!m_items.empty()) {
    // Older than the oldest kept: stale only below what the window already let go
    // (purged or reset). Before that it is a late packet of the window's start, such
    // as the repair of a stream's very first segment, and is kept.
    const uint16_t oldest = m_items.front().sequence;
    const bool stale = sequence == oldest || (!IsNewer(sequence, oldest) && m_floor >= 0 &&
                                              !IsNewer(sequence, static_cast<uint16_t>(m_floor)));
    if (stale) {
      AVQOS_LOG(2, "InsertItem, nCurSeqNum:%d, minSeqNum:%d, DISCARD", sequence, m_items.front().sequence);
      return true;
    }
  } else {
    m_purgeTime = now;
    m_statisticsTime = now;
    if (m_lastBiggest >= 0 && !IsNewer(sequence, static_cast<uint16_t>(m_lastBiggest))) {
      AVQOS_LOG(2, "InsertItem, nCurSeqNum:%d, m_nLastBiggestSeqNum:%d, DISCARD", sequence, m_lastBiggest);
      return true;
    }
  }
  m_lastBiggest = -1;
  for (auto it = m_items.end(); it != m_items.begin();) {
    --it;
    if (it->sequence == sequence) {
      ++it->repeats;
      return true;
    }
    if (IsNewer(sequence, it->sequence)) {
      m_items.insert(it + 1, Item{now, length, kind, 0, sequence});
      return false;
    }
  }
  m_items.push_front(Item{now, length, kind, 0, sequence});
  return false;
}

uint16_t V1PacketLostState::MatureSpan(uint32_t now, uint32_t delay) const {
  if (m_items.empty()) return 0;
  const uint16_t oldest = m_items.front().sequence;
  for (size_t i = m_items.size() - 1; i >= 1; --i) {
    if (m_items[i].arrival + delay <= now) return static_cast<uint16_t>(m_items[i].sequence - oldest);
  }
  return static_cast<uint16_t>(m_items.back().sequence - oldest);
}

void V1PacketLostState::GetLossStatistic(uint32_t now, QosState* record, uint32_t rtt) {
  if (now - m_statisticsTime < 100) return;
  const uint32_t delay = MatureDelay(rtt);
  const uint32_t span = MatureSpan(now, delay);
  if (span == 0) {
    record->recvBitrate = 0;
    record->lossRate = 0;
    record->lossBurst = 0;
    return;
  }
  uint32_t lost = 0, rebuilt = 0, retransmitted = 0, duplicates = 0, burst = 0;
  uint16_t previous = m_items.front().sequence;
  for (size_t i = 1; i < m_items.size(); ++i) {
    const Item& item = m_items[i];
    if (item.arrival + delay > now) break;
    duplicates += item.repeats;
    if (item.kind == kRebuilt) {
      ++lost;
      ++rebuilt;
    } else if (item.kind == kRetransmitted) {
      ++lost;
      ++retransmitted;
    }
    // Between neighbours g apart, g - 1 numbers are missing.
    const uint32_t gap = static_cast<uint16_t>(item.sequence - previous);
    if (gap > 1) {
      lost += gap - 1;
      burst = std::max(burst, gap - 1);
    }
    previous = item.sequence;
  }
  record->lossBurst = burst;
  record->lossRate = std::min<uint32_t>(CeilPercent(lost, span), 100);
  const uint32_t unrepaired = lost > rebuilt + retransmitted ? lost - rebuilt - retransmitted : 0;
  record->fecLossRate = CeilPercent(unrepaired, span);
  record->reserved[0] = lost & 0xFFFF;
  record->reserved[1] = rebuilt;
  record->reserved[2] = retransmitted;
  record->reserved[3] = duplicates;
  while (!m_items.empty() && now - m_items.front().arrival >= 1200) {
    m_floor = m_items.front().sequence;
    m_items.pop_front();
    m_purgeTime = now;
  }
  m_statisticsTime = now;
}

void V1PacketLostState::Reset() {
  m_purgeTime = 0;
  if (!m_items.empty()) m_lastBiggest = m_floor = m_items.back().sequence;
  m_items.clear();
}

}  // namespace avqos_transfer
