#include "Sonvix/avqostransfer/V1NackReq.h"

#include <algorithm>
#include <utility>

#include "Sonvix/avqostransfer/QosLog.h"
#include "Sonvix/avqostransfer/v1famepacker.h"
#include "base/WClock.h"

namespace avqos_transfer {

namespace {

// Position after the newest entry not newer than seq (0 when every entry is newer), and
// whether that entry holds seq itself. Searching from the newest end finds the place of
// an arriving packet in a step or two.
template <typename List>
std::pair<size_t, bool> SerialSlot(const List& list, uint16_t seq) {
  for (size_t at = list.size(); at > 0; --at) {
    const uint16_t before = list[at - 1].seq;
    if (!V1SeqNewer(before, seq)) return {at, before == seq};
  }
  return {0, false};
}

}  // namespace

void V1NackReq::SetNackParam(uint8_t enable, int32_t rttThreshold) {
  AVQOS_LOG(2, "SetNackParam enable:%d, nRttTheadshold:%d", enable, rttThreshold);
  m_enable = enable;
  m_rttThreshold = rttThreshold;
}

void V1NackReq::ReceivedPacket(uint32_t now, uint16_t seq, uint8_t flag, bool repaired) {
  if (!m_enable) return;
  if (!repaired) m_lastSeq = seq;
  if (m_initialized) {
    const bool wasLost = EraseLost(seq);
    // A late repair of a sequence no longer expected. It stays a gap between the
    // received packets around it: the next scan of the whole window finds it again.
    if (repaired && V1SeqNewer(m_base, seq)) {
      m_rescanAll |= wasLost;
      return;
    }
  } else {
    m_initialized = 1;
    // The stream is taken to start at 0.
    if (seq <= 2) {
      for (uint16_t k = 0; k < seq; ++k) m_lost.push_back(Lost{now, k, 0});
    } else {
      AVQOS_LOG(2, "ReceivedPacket first Seg mayerror %d", seq);
    }
  }
  if (m_resetBase) {
    m_base = seq;
    m_resetBase = 0;
  }
  InsertReceived(now, seq, flag);

  while (!m_received.empty() && now - m_received.front().time > kReceivedWindowMs) {
    m_base = m_received.front().seq;
    DropLostUpToBase();
    m_received.pop_front();
  }
  if (m_received.empty()) {
    AVQOS_LOG(2, "ReceivedPacket m_listRecved may error");
    return;
  }
  if (m_rescanAll) {
    m_rescanAll = false;
    for (size_t i = 1; i < m_received.size(); ++i) ScanGap(now, i);
    return;
  }
  // Every other gap was found when the packets around it arrived, and time only closes
  // gaps: only the two beside this packet can be new.
  auto [slot, present] = SerialSlot(m_received, seq);
  if (!present) return;
  const size_t i = slot - 1;
  if (i > 0) ScanGap(now, i);
  if (i + 1 < m_received.size()) ScanGap(now, i + 1);
}

void V1NackReq::ScanGap(uint32_t now, size_t i) {
  const Received& p = m_received[i - 1];
  const Received& c = m_received[i];
  if (V1SeqIsNext(c.seq, p.seq) || now - c.time > kReceivedWindowMs) return;
  const uint16_t first = static_cast<uint16_t>(p.seq + 1);
  const uint16_t gap = V1SeqDistance(c.seq, first);
  if (gap > kMaxGap) return;
  for (uint16_t k = 0; k < gap; ++k) InsertLost(now, static_cast<uint16_t>(first + k));
}

int V1NackReq::BuildRequests(uint32_t now, std::span<QosNackReqV1Entry> rows) {
  if (!m_active || !m_enable || m_lost.empty() || rows.empty()) return 0;
  const size_t maxRows = std::min<size_t>(kMaxRows, rows.size());
  size_t opened = 0;
  int used = 0;
  uint32_t sum = 0;
  for (size_t at = 0; at < m_lost.size(); ++at) {
    Lost& entry = m_lost[at];
    if (entry.count >= kMaxRequests || now - entry.time <= m_interval) continue;
    // Under heavy loss the newest gaps wait for packets that are only reordered.
    if (m_loss >= 3 && V1SeqDistance(m_lastSeq, entry.seq) < 8) continue;
    if (used > m_maxPerRound) break;
    const bool opensRow = opened == 0 || V1SeqDistance(entry.seq, rows[opened - 1].base) >= 32;
    if (opensRow && opened == maxRows) break;
    ++used;
    ++entry.count;
    entry.time = now;
    if (opensRow) {
      rows[opened++] = {entry.seq, 1};
      // A second row ends the walk.
      if (opened > 1) break;
      continue;
    }
    rows[opened - 1].bitmap |= 1u << V1SeqDistance(entry.seq, rows[opened - 1].base);
    sum += entry.count;
  }
  if (used > 0) {
    const uint32_t average = sum / static_cast<uint32_t>(used);
    m_maxPerRound = average <= 1 ? 8 : average <= 4 ? 4 : average <= 6 ? 2 : 1;
  }
  return static_cast<int>(opened);
}

void V1NackReq::UpdateRtt(uint32_t rtt, uint32_t loss) {
  m_rtt = rtt;
  m_loss = loss;
  m_active = m_enable;
  m_interval = rtt <= 100 ? rtt / 5 : 20;
}

void V1NackReq::OnFecGroupLoss(const std::vector<uint16_t>& seqs, int missing) {
  const uint32_t now = WBASELIB::WGetTickCount();
  int kept = 0;
  for (uint16_t seq : seqs) {
    auto [slot, present] = SerialSlot(m_lost, seq);
    if (!present) continue;
    if (kept++ <= missing) continue;
    m_lost.erase(slot - 1);
    InsertReceived(now, seq, 0);
    // Splits a gap without a scan: the next packet looks at the whole window.
    m_rescanAll = true;
  }
}

void V1NackReq::SetBase(uint16_t seq) {
  m_base = seq;
  DropLostUpToBase();
  m_received.remove_if([this](const Received& entry) { return !V1SeqNewer(entry.seq, m_base); });
}

void V1NackReq::Clear() {
  m_received.clear();
  m_lost.clear();
  m_resetBase = 1;
}

void V1NackReq::Reset() {
  m_received.clear();
  m_lost.clear();
  m_base = 0;
  m_rtt = 0;
  m_loss = 0;
  m_active = m_enable;
  m_interval = 0;
  m_initialized = 0;
}

std::vector<uint16_t> V1NackReq::LostSequences() const {
  std::vector<uint16_t> out;
  for (size_t at = 0; at < m_lost.size(); ++at) out.push_back(m_lost[at].seq);
  return out;
}

void V1NackReq::InsertReceived(uint32_t now, uint16_t seq, uint8_t flag) {
  auto [slot, present] = SerialSlot(m_received, seq);
  if (!present) m_received.insert(slot, Received{now, seq, flag});
}

void V1NackReq::InsertLost(uint32_t now, uint16_t seq) {
  auto [slot, present] = SerialSlot(m_lost, seq);
  if (!present) m_lost.insert(slot, Lost{now, seq, 0});
}

bool V1NackReq::EraseLost(uint16_t seq) {
  auto [slot, present] = SerialSlot(m_lost, seq);
  if (present) m_lost.erase(slot - 1);
  return present;
}

void V1NackReq::DropLostUpToBase() {
  m_lost.remove_if([this](const Lost& entry) { return !V1SeqNewer(entry.seq, m_base); });
}

}  // namespace avqos_transfer
