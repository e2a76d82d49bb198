/*
 * Matches media segments with the repair packets that cover them, whichever come first. The first
 * FEC packet of a group opens it and fixes its members and unit length, then pulls the members
 * already waiting in m_pending; later segments go straight into the group. An arrival at an
 * unfinished group leads to CheckPushGroup, which either reports the shortfall or decodes and
 * hands the rebuilt segments to the listener. A finished group stays in m_inUse as an empty marker
 * until its place is needed for a new one.
 */
#include "Sonvix/avqostransfer/V1FecDecoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "Sonvix/avqostransfer/QosLog.h"

namespace avqos_transfer {

V1FecDecoder::V1FecDecoder() {
  for (Group& group : m_groups) m_free.push_back(&group);
  m_spareRepairs.reserve(static_cast<size_t>(kGroups) * kV1FecMaxGroup);
}

V1FecDecoder::~V1FecDecoder() { wfec_free(m_code); }

void V1FecDecoder::Reset() {
  for (Group* group : m_inUse) EmptyGroup(*group);
  m_free.splice(m_free.end(), m_inUse);
  m_pending.clear();
}

// Repair buffers go to the spares with their capacity, and segment references are dropped. first
// is left as it was, which lets a decoded group still be recognised; the caller sets decoded again
// afterwards.
void V1FecDecoder::EmptyGroup(Group& group) {
  for (int j = 0; j < kV1FecMaxGroup; ++j) {
    if (group.repair[j].capacity() != 0) {
      group.repair[j].clear();
      m_spareRepairs.emplace_back().swap(group.repair[j]);
    }
    group.repairFilled[j] = false;
  }
  for (auto& member : group.members) member.reset();
  group.seqs.clear();
  group.mask = 0;
  group.k = 0;
  group.L = 0;
  group.complete = false;
  group.inUse = false;
  group.decoded = false;
}

void V1FecDecoder::AddSeg(uint16_t seq, const std::shared_ptr<V1MediaSegment>& segment) {
  if (!segment) return;
  for (Group* group : m_inUse) {
    const uint16_t offset = V1SeqDistance(seq, group->first);
    // Far behind the stream, the mark could match a group of the next sequence cycle.
    if (group->decoded && offset >= 0x4000 && offset < 0x8000) group->decoded = false;
    // The span test must come before the shift, which is defined only for offsets below 32.
    // Decoded groups have inUse false, so a late segment of theirs goes on to m_pending.
    if (!group->inUse || offset >= kV1FecMaskSpan || !(group->mask & (1u << offset))) continue;
    group->members[offset] = segment;
    AVQOS_LOG(2, "AddSeg segnet:%d, groupo:%d", seq, group->first);
    if (!group->complete) CheckPushGroup(*group);
    return;
  }
  while (m_pending.size() >= kMaxPending) m_pending.pop_front();
  // Searched from the back, where a segment that comes in order finds its place at once. One with
  // a known number replaces the waiting one.
  size_t at = m_pending.size();
  for (; at > 0; --at) {
    Pending& before = m_pending[at - 1];
    if (before.seq == seq) {
      before.segment = segment;
      return;
    }
    if (V1SeqNewer(seq, before.seq)) break;
  }
  m_pending.insert(at, Pending{seq, segment});
}

std::shared_ptr<V1MediaSegment> V1FecDecoder::TakePending(uint16_t seq) {
  for (size_t at = 0; at < m_pending.size(); ++at) {
    if (m_pending[at].seq != seq) continue;
    std::shared_ptr<V1MediaSegment> segment = std::move(m_pending[at].segment);
    m_pending.erase(at);
    return segment;
  }
  return nullptr;
}

void V1FecDecoder::AddFec(const uint8_t* payload, uint32_t length, uint16_t firstSeq, uint32_t mask, uint8_t j) {
  mask &= (1u << kV1FecMaskSpan) - 1;
  // At most kV1FecMaxGroup members are let in, so the fixed arrays in CheckPushGroup hold one
  // entry for each.
  if (j >= kV1FecMaxGroup || std::popcount(mask) > kV1FecMaxGroup || mask == 0) return;
  Group* group = nullptr;
  for (Group* candidate : m_inUse) {
    if (candidate->first != firstSeq) continue;
    if (candidate->decoded) return;
    if (candidate->inUse) {
      group = candidate;
      break;
    }
  }
  if (group == nullptr) {
    // A free group, else the oldest in use, becomes the newest.
    if (!m_free.empty()) {
      m_inUse.splice(m_inUse.end(), m_free, m_free.begin());
    } else {
      // With no free group, the oldest gives up its members and repairs, decoded or not.
      m_inUse.splice(m_inUse.end(), m_inUse, m_inUse.begin());
    }
    group = m_inUse.back();
    EmptyGroup(*group);
    group->first = firstSeq;
    group->mask = mask;
    group->L = length;
    group->inUse = true;
    for (int i = 0; i < kV1FecMaskSpan; ++i) {
      if (!(mask & (1u << i))) continue;
      group->seqs.push_back(static_cast<uint16_t>(firstSeq + i));
      ++group->k;
    }
    uint32_t moved = 0;
    for (int i = 0; i < kV1FecMaskSpan; ++i) {
      if (!(mask & (1u << i))) continue;
      if ((group->members[i] = TakePending(static_cast<uint16_t>(firstSeq + i)))) ++moved;
    }
    // Nothing was lost, so repairs of this group are ignored from here on.
    if (moved == group->k) group->complete = true;
  }
  if (group->complete) return;
  // CheckPushGroup copies L bytes from each repair it uses, so a stored repair must have exactly
  // that length.
  if (length != group->L) {
    AVQOS_LOG(2, "AddFec repair of group %d dropped: length %u, group length %u", firstSeq, length, group->L);
    return;
  }
  std::vector<uint8_t>& repair = group->repair[j];
  if (repair.capacity() < length) {
    if (!m_spareRepairs.empty()) {
      repair.swap(m_spareRepairs.back());
      m_spareRepairs.pop_back();
    }
    // Room for the longest unit a segment makes: a spare then fits any later repair.
    if (repair.capacity() < length) repair.reserve(std::max(length, kMaxUnitLength));
  }
  repair.assign(payload, payload + length);
  group->repairFilled[j] = true;
  CheckPushGroup(*group);
}

void V1FecDecoder::CheckPushGroup(Group& group) {
  int r = 0, R = 0;
  for (int j = 0; j < kV1FecMaxGroup; ++j) {
    if (!group.repairFilled[j]) continue;
    // r is the highest repair index plus one and R the number held: with only repair 2 stored, r
    // is 3 and R is 1. The code needs r, as indices run up to k + r - 1.
    r = j + 1;
    ++R;
  }
  uint32_t D = 0;
  for (int i = 0; i < kV1FecMaskSpan; ++i) {
    if ((group.mask & (1u << i)) && group.members[i]) ++D;
  }
  // Any k packets will do. With k 5, three members and one repair, one is reported missing, and
  // again at each further arrival that leaves the group short.
  if (static_cast<uint32_t>(R) + D < group.k) {
    if (R > 0 && m_listener) m_listener->OnFecGroupLoss(group.seqs, static_cast<int>(group.k - R - D));
    return;
  }
  const uint32_t k = group.k, L = group.L;
  // The code depends on k and r only: groups of another unit length keep it.
  if (m_code == nullptr || k != m_codeK || static_cast<uint32_t>(r) != m_codeR) {
    wfec_free(m_code);
    m_codeK = k;
    m_codeR = static_cast<uint32_t>(r);
    m_code = wfec_new(static_cast<int>(k), static_cast<int>(k) + r);
  }
  // Each entry is a unit of exactly L bytes: members are copied in, zero-padded.
  m_scratch.assign(static_cast<size_t>(k) * L, 0);
  uint8_t* entries[kV1FecMaxGroup];
  int indices[kV1FecMaxGroup];
  int missingOffsets[kV1FecMaxGroup];
  int missingCount = 0;
  int nextRepair = 0;
  uint32_t n = 0;
  bool usable = m_code != nullptr;
  for (int offset = 0; usable && offset < kV1FecMaskSpan; ++offset) {
    if (!(group.mask & (1u << offset))) continue;
    uint8_t* unit = m_scratch.data() + static_cast<size_t>(n) * L;
    entries[n] = unit;
    if (const std::shared_ptr<V1MediaSegment>& member = group.members[offset]) {
      if (member->FecUnitLength() > L) {
        AVQOS_LOG(2, "CheckPushGroup group %d undecodable: member %d of %u bytes, unit length %u", group.first,
                  static_cast<uint16_t>(group.first + offset), member->FecUnitLength(), L);
        usable = false;
        break;
      }
      // The sender computed its repairs over units with this header in place, so members need the
      // same bytes before they are copied.
      WriteV1FecRecoveryHeader(*member);
      std::memcpy(unit, member->FecUnit(), member->FecUnitLength());
      indices[n] = static_cast<int>(n);
    } else {
      while (nextRepair < kV1FecMaxGroup - 1 && !group.repairFilled[nextRepair]) ++nextRepair;
      if (L > 0) std::memcpy(unit, group.repair[nextRepair].data(), L);
      indices[n] = static_cast<int>(k) + nextRepair;
      ++nextRepair;
      // Packs the entry index in the low byte and the mask offset above it: entry 2 at offset 5 is
      // 0x502.
      missingOffsets[missingCount++] = static_cast<int>(n) | (offset << 8);
    }
    ++n;
  }
  if (usable && wfec_decode(m_code, entries, indices, static_cast<int>(L)) != 0) {
    AVQOS_LOG(2, "CheckPushGroup group %d decode failed", group.first);
    usable = false;
  }
  // Set before the listener runs: if it feeds a rebuilt segment back through AddSeg, the group is
  // not decoded a second time.
  group.complete = true;
  for (int m = 0; usable && m < missingCount; ++m) {
    const int index = missingOffsets[m] & 0xFF;
    const uint16_t seq = static_cast<uint16_t>(group.first + (missingOffsets[m] >> 8));
    const uint8_t* unit = entries[index];
    // The header is read back as WriteV1FecRecoveryHeader laid it out: bytes E8 03 are length
    // 1000, and a third byte of 0x25 is key flag 1, sid 2, tid 2.
    const uint32_t f = L >= kV1FecReserveBytes ? static_cast<uint32_t>(unit[0] | (unit[1] << 8)) : 0;
    const uint8_t b = L >= kV1FecReserveBytes ? unit[2] : 0;
    const uint8_t sid = (b >> 1) & 7, tid = (b >> 4) & 7;
    // A length beyond the unit would read past it: garbage like any other.
    if (L < kV1FecReserveBytes || f > kMaxRebuiltLength || f > L - kV1FecReserveBytes || (b & 0x08) || tid > 4) {
      AVQOS_LOG(2, "CheckPushGroup invalid fecData datalen:%d, layer:%d,%d", static_cast<int>(f), sid, tid);
      break;
    }
    // The data lies in m_scratch, which the next decode overwrites, so the listener must use or
    // copy it during the call.
    if (m_listener) m_listener->OnFecSegment(seq, unit + kV1FecReserveBytes, f, b & 1, sid, tid);
  }
  // Done for a failed decode too, so further repairs of the group are dropped. The mark comes
  // second because EmptyGroup clears it.
  EmptyGroup(group);
  group.decoded = true;
}

}  // namespace avqos_transfer
