#include "Sonvix/avqostransfer/V1NackBuffer.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "Sonvix/avqostransfer/QosLog.h"

namespace avqos_transfer {

void V1NackBuffer::SetNackParam(uint8_t enable) {
  AVQOS_LOG(2, "SetNackParam enable:%d", enable);
  m_enable = enable;
}

void V1NackBuffer::Add(uint32_t now, std::shared_ptr<V1MediaSegment> segment, uint16_t seq) {
  if (!segment) return;
  const int64_t keepMs = static_cast<int64_t>(m_rtt) + kKeepBeyondRttMs;
  while (!m_entries.empty() && static_cast<int64_t>(now - m_entries.front().storedTime) > keepMs) {
    m_entries.pop_front();
  }
  auto it = m_entries.end();
  while (it != m_entries.begin()) {
    auto prev = std::prev(it);
    if (!V1SeqNewer(prev->seq, seq)) {
      if (prev->seq == seq) {
        prev->segment = std::move(segment);
        return;
      }
      break;
    }
    it = prev;
  }
  m_entries.insert(it, {std::move(segment), now, 0, seq, 0});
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
  int total = 0;
  for (uint16_t seq : seqs) {
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [seq](const Entry& e) { return e.seq == seq; });
    if (it != m_entries.end() && now - it->lastResendTime > minGap) {
      const int copies = Copies(*it);
      pending.push_back({it->segment, seq, copies});
      ++it->resendCount;
      it->lastResendTime = now;
      total += copies;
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
  m_rtt = rtt;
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
  const uint32_t length = newest.segment->Length();
  if (length > budgetBytes) return 0;
  // The listener may drop the entry while it sends.
  const std::shared_ptr<V1MediaSegment> segment = newest.segment;
  if (m_listener) m_listener->OnProbeSegment(segment, newest.seq);
  return length;
}

int V1NackBuffer::ResendCount(uint16_t seq) const {
  for (const Entry& e : m_entries) {
    if (e.seq == seq) return e.resendCount;
  }
  return -1;
}

}  // namespace avqos_transfer
