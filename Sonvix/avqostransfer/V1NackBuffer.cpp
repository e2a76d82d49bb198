#include "Sonvix/avqostransfer/V1NackBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "Sonvix/avqostransfer/QosLog.h"

namespace avqos_transfer {

void V1NackBuffer::SetNackParam(uint8_t enable) {
  AVQOS_LOG(2, "SetNackParam enable:%d", enable);
  m_enable = enable;
}

void V1NackBuffer::EntryRing::pop_front() {
  m_head = (m_head + 1) & (m_slots.size() - 1);
  --m_count;
  if (m_count > 0) m_oldestTime = front().storedTime;
  // The next entries to expire were written a retention ago; start their lines coming.
  if (m_count > 4) __builtin_prefetch(&(*this)[4]);
}

void V1NackBuffer::EntryRing::Grow() {
  std::vector<Entry> grown(std::max<size_t>(64, 2 * m_slots.size()));
  for (size_t k = 0; k < m_count; ++k) grown[k] = std::move((*this)[k]);
  m_slots.swap(grown);
  m_head = 0;
}

void V1NackBuffer::EntryRing::push_back(const std::shared_ptr<V1MediaSegment>& segment, uint32_t now,
                                        uint32_t length, uint16_t seq) {
  GrowIfFull();
  if (m_count == 0) m_oldestTime = now;
  Entry& slot = (*this)[m_count++];
  slot.segment = segment;
  slot.storedTime = now;
  slot.lastResendTime = 0;
  slot.length = length;
  slot.seq = seq;
  slot.resendCount = 0;
  if (m_count < m_slots.size()) __builtin_prefetch(&(*this)[m_count], 1);
}

void V1NackBuffer::EntryRing::insert(size_t i, Entry entry) {
  GrowIfFull();
  ++m_count;
  for (size_t k = m_count - 1; k > i; --k) (*this)[k] = std::move((*this)[k - 1]);
  if (i == 0) m_oldestTime = entry.storedTime;
  (*this)[i] = std::move(entry);
  // The slot the next packet goes to was last written a ring's length ago.
  if (m_count < m_slots.size()) __builtin_prefetch(&(*this)[m_count], 1);
}

void V1NackBuffer::DropOldest() {
  Entry& oldest = m_entries.front();
  m_storedBytes -= oldest.length;
  oldest.segment.reset();
  m_entries.pop_front();
}

size_t V1NackBuffer::Find(uint16_t seq) const {
  // The entries are in sequence order within half the sequence space, so their distance
  // back from the newest falls along the ring: a receiver asking for many sequences costs
  // a search each, not a walk of the store.
  const size_t n = m_entries.size();
  if (n == 0) return n;
  const uint16_t newest = m_entries[n - 1].seq;
  const uint16_t wanted = static_cast<uint16_t>(newest - seq);
  size_t low = 0, high = n;
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    if (static_cast<uint16_t>(newest - m_entries[middle].seq) > wanted) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low < n && m_entries[low].seq == seq ? low : n;
}

void V1NackBuffer::EvictOldestOverCap() {
  const uint64_t cap = ByteCap();
  // The newest segment stays: probes and the latest repair need it.
  while ((m_storedBytes > cap || m_entries.size() > kMaxEntries) && m_entries.size() > 1) DropOldest();
}

void V1NackBuffer::Clear() {
  while (!m_entries.empty()) DropOldest();
  m_storedBytes = 0;
}

void V1NackBuffer::Add(uint32_t now, const std::shared_ptr<V1MediaSegment>& segment, uint16_t seq) {
  if (!segment) return;
  const uint32_t length = segment->Length();
  const int64_t keepMs = static_cast<int64_t>(m_rtt) + kKeepBeyondRttMs;
  // The oldest entry's time is kept beside the ring: most packets expire nothing, and
  // the entry itself was last touched a second ago.
  while (!m_entries.empty() && static_cast<int64_t>(now - m_entries.OldestTime()) > keepMs) DropOldest();
  m_peakBytesPerSecond = std::max(m_peakBytesPerSecond, m_resends.Forwarded(now, length));
  // Most packets are the newest sequence yet.
  if (m_entries.empty() || V1SeqNewer(seq, m_entries.back().seq)) {
    m_entries.push_back(segment, now, length, seq);
    m_storedBytes += length;
    EvictOverCap();
    return;
  }
  size_t at = m_entries.size();
  while (at > 0) {
    Entry& prev = m_entries[at - 1];
    if (!V1SeqNewer(prev.seq, seq)) {
      if (prev.seq == seq) {
        m_storedBytes = m_storedBytes - prev.length + length;
        prev.segment = segment;
        prev.length = length;
        EvictOverCap();
        return;
      }
      break;
    }
    --at;
  }
  m_entries.insert(at, {segment, now, 0, length, seq, 0});
  m_storedBytes += length;
  EvictOverCap();
}

int V1NackBuffer::Copies(const Entry& entry) const {
  if (m_lossRate > 99 || entry.resendCount == 0) return 1;
  // Enough copies that all of them are lost with less than 1 % chance.
  const float loss = static_cast<float>(m_lossRate) / 100;
  const double target = 0.01f;
  int copies = 1;
  while (copies < kMaxCopies && std::pow(static_cast<double>(loss), copies) >= target) ++copies;
  if (m_extraFactor >= 11) copies += m_extraFactor / 10;
  return std::min(copies, kMaxCopies);
}

void V1NackBuffer::OnNackReq(uint32_t now, const std::vector<uint16_t>& seqs) {
  if (!m_enable || seqs.empty()) return;
  struct Pending {
    std::shared_ptr<V1MediaSegment> segment;
    uint16_t seq;
    int copies;
  };
  std::vector<Pending> pending;
  const uint32_t minGap = static_cast<uint32_t>(std::max(m_rtt, 40)) / 2;
  // Bounded: resends may take twice what this receiver was forwarded over the last second.
  uint64_t room = UINT64_MAX;
  size_t served = seqs.size();
  if (m_bounded) {
    room = m_resends.Room(now);
    served = std::min(served, kMaxSeqsPerRequest);
  }
  int total = 0;
  for (size_t i = 0; i < served; ++i) {
    const uint16_t seq = seqs[i];
    const size_t at = Find(seq);
    Entry* it = at < m_entries.size() ? &m_entries[at] : nullptr;
    if (it != nullptr && now - it->lastResendTime > minGap) {
      const uint64_t length = std::max<uint32_t>(it->length, 1);
      const uint64_t fits = room / length;
      if (fits == 0) break;
      const int copies = static_cast<int>(std::min<uint64_t>(Copies(*it), fits));
      pending.push_back({it->segment, seq, copies});
      ++it->resendCount;
      it->lastResendTime = now;
      total += copies;
      if (m_bounded) {
        room -= copies * length;
        m_resends.Spent(now, copies * length);
      }
    }
    if (m_budget != kUnlimited && total >= m_budget) break;
  }
  if (!m_listener) return;
  // Copies of different segments interleave, so a burst loss takes one copy of each.
  for (bool left = !pending.empty(); left;) {
    left = false;
    for (Pending& p : pending) {
      if (p.copies == 0) continue;
      m_listener->OnResendSegment(p.segment, p.seq);
      left |= --p.copies > 0;
    }
  }
}

void V1NackBuffer::UpdateState(int lossRate, int fecLossRate, int rtt) {
  const int smoothed = (4 * fecLossRate) / 10 + (6 * m_smoothedLoss) / 10;
  if (m_budget != kUnlimited) {
    if (smoothed > m_smoothedLoss) {
      m_budget = m_budget <= 1 ? 1 : m_budget - 1;
    } else {
      m_budget = m_budget < kMaxBudget ? m_budget + 1 : kMaxBudget;
    }
  }
  m_smoothedLoss = smoothed;
  m_lossRate = lossRate;
  m_fecLossRate = fecLossRate;
  // A report may carry any 32 bits; an RTT outside 0..1000 ms says nothing useful
  // (0x7FFFFFFF would keep segments for ever and space resends weeks apart; a negative
  // one would drop every segment at once).
  m_rtt = std::clamp(rtt, 0, kMaxRttMs);
}

void V1NackBuffer::SetLimited(bool flag) {
  if (!flag) {
    m_budget = kUnlimited;
  } else if (m_budget == kUnlimited) {
    m_budget = kMaxBudget;
  }
}

uint32_t V1NackBuffer::ProbeSend(uint32_t, uint32_t budgetBytes) {
  if (m_entries.empty()) return 0;
  const Entry& newest = m_entries.back();
  const uint32_t length = newest.length;
  if (length > budgetBytes) return 0;
  // The listener may drop the entry while it sends.
  const std::shared_ptr<V1MediaSegment> segment = newest.segment;
  if (m_listener) m_listener->OnProbeSegment(segment, newest.seq);
  return length;
}

int V1NackBuffer::ResendCount(uint16_t seq) const {
  const size_t at = Find(seq);
  return at < m_entries.size() ? m_entries[at].resendCount : -1;
}

}  // namespace avqos_transfer
