/*
 * Turns the sequence numbers of arriving packets into loss, burst and bitrate figures. The first
 * class folds an arrival straight into counters that GetStatistic reads and zeroes. The second
 * keeps segments sorted by wrapping sequence, oldest in front; the front is only a baseline, and
 * the others are charged for the numbers missing before them. InsertItem places a segment and
 * calls Forget when kept sums no longer hold; GetLossStatistic then judges what has come of age,
 * reports, and only afterwards purges the front, whose share is subtracted again.
 */
#include "Sonvix/avqostransfer/CPacketLostState.h"

#include <algorithm>

#include "Sonvix/avqostransfer/QosLog.h"
#include "base/WClock.h"

namespace avqos_transfer {

namespace {

// Rounds up so that the smallest loss still shows: 1 of 300 gives (100 + 299) / 300 = 1. The whole
// must not be 0; both callers return early in that case.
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
  // Only a repeat of the newest number is recognised here; it adds neither bytes nor loss.
  if (sequence == m_last) {
    AVQOS_LOG(2, "OnReceivePacket stmid[%d] repeat packet[%d]", m_stmid, sequence);
    return;
  }
  if (sequence > m_last) {
    Step(uint32_t(sequence - m_last), sequence);
  } else {
    const uint32_t back = uint32_t(m_last - sequence);
    // The gap may belong to a period already reported and zeroed, hence the check against 0. The
    // newest number stays, since a late packet does not advance the stream.
    if (back < 32768) {
      if (m_lost > 0) --m_lost;  // a late packet fills a gap counted before
    } else {
      // Forward across the 16-bit wrap: from 65534 to 1, back is 65533 and the advance 3, so 65535
      // and 0 count as lost.
      Step(65536 - back, sequence);
    }
  }
  m_bytes += bytes;
}

// Runs under the caller's lock. An advance of 1 is the normal next packet and adds no loss.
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
  // Both cases would divide by zero below. The period is not restarted, so bytes counted so far
  // carry over to the next call.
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

// Compares on the 16-bit circle: 2 is newer than 65534 because the difference wraps to 4. At
// exactly half the circle the larger value wins, so two different numbers are never both newer
// than each other.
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
    // With floor 99 and oldest 103, a late 101 is kept while 98 is refused.
    const bool stale = sequence == oldest || (!IsNewer(sequence, oldest) && m_floor >= 0 &&
                                              !IsNewer(sequence, static_cast<uint16_t>(m_floor)));
    if (stale) {
      AVQOS_LOG(2, "InsertItem, nCurSeqNum:%d, minSeqNum:%d, DISCARD", sequence, m_items.front().sequence);
      return true;
    }
  } else {
    m_purgeTime = now;
    m_statisticsTime = now;
    // After a Reset the window is empty, and stragglers from before it must not start the new one.
    if (m_lastBiggest >= 0 && !IsNewer(sequence, static_cast<uint16_t>(m_lastBiggest))) {
      AVQOS_LOG(2, "InsertItem, nCurSeqNum:%d, m_nLastBiggestSeqNum:%d, DISCARD", sequence, m_lastBiggest);
      return true;
    }
  }
  m_lastBiggest = -1;
  // Searches from the newest end, where an in-order segment finds its place at the first step.
  for (size_t at = m_items.size(); at-- > 0;) {
    Item& item = m_items[at];
    if (item.sequence == sequence) {
      ++item.repeats;
      // JudgeFrom has already passed this item and will not read its repeats again, so the sum is
      // raised here.
      if (at >= 1 && at < m_judged) ++m_duplicates;
      return true;
    }
    if (IsNewer(sequence, item.sequence)) {
      // Between judged items it changes their figures: they are counted again. At the
      // edge of the judged part it is judged with the others after it.
      if (at + 1 < m_judged) Forget();
      m_items.insert(at + 1, Item{now, length, kind, 0, sequence});
      return false;
    }
  }
  // The old front stops being the baseline and must now be charged for its own gap, so the kept
  // sums no longer hold.
  Forget();
  m_items.push_front(Item{now, length, kind, 0, sequence});
  return false;
}

V1PacketLostState::Share V1PacketLostState::ShareOf(size_t i) const {
  const Item& item = m_items[i];
  Share share{0, 0, 0, 0};
  // A repaired segment is present in the window but its original went missing, so it counts as
  // lost as well as repaired.
  if (item.kind == kRebuilt) {
    share.lost = 1;
    share.rebuilt = 1;
  } else if (item.kind == kRetransmitted) {
    share.lost = 1;
    share.retransmitted = 1;
  }
  // Between neighbours g apart, g - 1 numbers are missing.
  const uint32_t gap = static_cast<uint16_t>(item.sequence - m_items[i - 1].sequence);
  // The 16-bit cast keeps the gap right across the wrap: 65534 followed by 2 gives 4, so 3 are
  // missing.
  if (gap > 1) {
    share.lost += gap - 1;
    share.burst = gap - 1;
  }
  return share;
}

void V1PacketLostState::JudgeFrom(uint32_t now, uint32_t delay) {
  const int64_t before = int64_t{now} - int64_t{delay};
  // A shorter threshold (a longer delay, a clock moved back) may take judged items back.
  if (m_recountAlways || m_judged == 0 || before < m_judgedBefore) {
    m_judged = 1;
    m_lost = m_rebuilt = m_retransmitted = m_duplicates = 0;
    m_burst = m_burstCount = 0;
  }
  bool wrapped = false;
  for (; m_judged < m_items.size(); ++m_judged) {
    const Item& item = m_items[m_judged];
    // Stops at the first young item in sequence order, so a freshly repaired segment holds back
    // those behind it until it has aged too.
    if (item.arrival + delay > now) break;
    wrapped |= item.arrival > UINT32_MAX - delay;
    const Share share = ShareOf(m_judged);
    m_lost += share.lost;
    m_rebuilt += share.rebuilt;
    m_retransmitted += share.retransmitted;
    m_duplicates += item.repeats;
    if (share.burst > m_burst) {
      m_burst = share.burst;
      m_burstCount = 1;
    } else if (share.burst != 0 && share.burst == m_burst) {
      ++m_burstCount;
    }
  }
  m_judgedBefore = before;
  // An arrival whose sum with the delay wrapped is mature for no threshold: keep nothing.
  if (wrapped) Forget();
}

// Needed only when the last run of the longest length has left, since the next longest is not
// kept.
void V1PacketLostState::RecountBurst() {
  m_burst = m_burstCount = 0;
  for (size_t i = 1; i < m_judged; ++i) {
    const uint32_t burst = ShareOf(i).burst;
    if (burst > m_burst) {
      m_burst = burst;
      m_burstCount = 1;
    } else if (burst != 0 && burst == m_burst) {
      ++m_burstCount;
    }
  }
}

// The front leaves the window: its neighbour, now the front, no longer counts.
void V1PacketLostState::DropJudgedFront() {
  if (m_judged >= 2) {
    // The share is read before the pop because it needs the old front: with 10, 13, 14, dropping
    // 10 takes back the 2 lost numbers charged to 13.
    const Share share = ShareOf(1);
    m_lost -= share.lost;
    m_rebuilt -= share.rebuilt;
    m_retransmitted -= share.retransmitted;
    m_duplicates -= m_items[1].repeats;
    --m_judged;
    m_items.pop_front();
    if (share.burst != 0 && share.burst == m_burst && --m_burstCount == 0) RecountBurst();
    return;
  }
  m_items.pop_front();
  if (m_items.empty()) Forget();
}

// Distance from the oldest number to the newest mature one, the base of the percentages: oldest
// 100 and newest mature 107 give 7. When nothing past the front is mature, the whole window is
// used; a single item gives 0.
uint16_t V1PacketLostState::MatureSpan(uint32_t now, uint32_t delay) const {
  if (m_items.empty()) return 0;
  const uint16_t oldest = m_items.front().sequence;
  for (size_t i = m_items.size() - 1; i >= 1; --i) {
    if (m_items[i].arrival + delay <= now) return static_cast<uint16_t>(m_items[i].sequence - oldest);
  }
  return static_cast<uint16_t>(m_items.back().sequence - oldest);
}

void V1PacketLostState::GetLossStatistic(uint32_t now, QosState* record, uint32_t rtt) {
  // Called again too soon, the record is left untouched. Unsigned subtraction keeps the interval
  // right when the clock wraps.
  if (now - m_statisticsTime < 100) return;
  const uint32_t delay = MatureDelay(rtt);
  const uint32_t span = MatureSpan(now, delay);
  if (span == 0) {
    record->recvBitrate = 0;
    record->lossRate = 0;
    record->lossBurst = 0;
    return;
  }
  JudgeFrom(now, delay);
  const uint32_t lost = m_lost, rebuilt = m_rebuilt, retransmitted = m_retransmitted;
  record->lossBurst = m_burst;
  record->lossRate = std::min<uint32_t>(CeilPercent(lost, span), 100);
  // What stayed missing after repair: lost 5, rebuilt 2 and retransmitted 1 leave 2, which over a
  // span of 100 gives a lossRate of 5 and a fecLossRate of 2.
  const uint32_t unrepaired = lost > rebuilt + retransmitted ? lost - rebuilt - retransmitted : 0;
  record->fecLossRate = CeilPercent(unrepaired, span);
  record->reserved[0] = lost & 0xFFFF;
  record->reserved[1] = rebuilt;
  record->reserved[2] = retransmitted;
  record->reserved[3] = m_duplicates;
  // Purging follows judging so that this report still includes the leaving items. The floor moves
  // along to let InsertItem refuse their late copies.
  while (!m_items.empty() && now - m_items.front().arrival >= 1200) {
    m_floor = m_items.front().sequence;
    DropJudgedFront();
    m_purgeTime = now;
  }
  m_statisticsTime = now;
}

void V1PacketLostState::Reset() {
  m_purgeTime = 0;
  // The newest number must be saved before the clear; an already empty window keeps the earlier
  // marks.
  if (!m_items.empty()) m_lastBiggest = m_floor = m_items.back().sequence;
  m_items.clear();
  Forget();
}

}  // namespace avqos_transfer
