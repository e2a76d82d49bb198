/*
 * Gathers protected segments into a group and turns it into repair payloads when it has k members,
 * when the next segment lies too far ahead for the mask, or when the settings have changed.
 * AddSegment decides when to close, and EncodeGroup fills the caller's packet set and empties the
 * group. The repair bytes stay in the encoder's own buffers.
 */
#include "Sonvix/avqostransfer/V1FecEncoder.h"

#include <algorithm>

#include "Sonvix/avqostransfer/QosLog.h"

namespace avqos_transfer {

// Low length byte first: 998 is stored as E6 03. Key flag 1, sid 2 and tid 1 make the third byte 1
// + 4 + 16 = 21.
void WriteV1FecRecoveryHeader(V1MediaSegment& segment) {
  uint8_t* unit = segment.FecUnit();
  unit[0] = static_cast<uint8_t>(segment.Length());
  unit[1] = static_cast<uint8_t>(segment.Length() >> 8);
  unit[2] = static_cast<uint8_t>((segment.keyFlag & 1) | ((segment.sid & 7) << 1) | ((segment.tid & 7) << 4));
}

V1FecEncoder::~V1FecEncoder() { wfec_free(m_code); }

bool V1FecEncoder::AdjustFecParam(int stmid, int k, int r, int8_t maxTemporalLayer) {
  // As unsigned, a negative value becomes huge, so one comparison rejects both ends.
  if (static_cast<unsigned>(k) > kV1FecMaxGroup || static_cast<unsigned>(r) > kV1FecMaxGroup) {
    AVQOS_LOG(2, "AdjustFecParam stmid[%d] args[%d %d] Error", stmid, k, r);
    return false;
  }
  if (k != m_k || r != m_r || maxTemporalLayer != m_maxTemporalLayer) m_changed = true;
  m_k = k;
  m_r = r;
  m_maxTemporalLayer = maxTemporalLayer;
  // Without k or r the open group is dropped, with no repairs made for it.
  if (k == 0 || r == 0) Reset();
  return true;
}

void V1FecEncoder::Reset() {
  for (int i = 0; i < m_count; ++i) m_entries[i].segment.reset();
  m_count = 0;
}

int V1FecEncoder::AddSegment(const std::shared_ptr<V1MediaSegment>& segment, uint16_t seq,
                             V1FecPacketSet* results) {
  if (m_k == 0 || m_r == 0) {
    Reset();
    return 0;
  }
  if (m_count > 0 && m_changed) return EncodeGroup(&results[0]);
  m_changed = false;
  if (static_cast<int8_t>(segment->tid) > m_maxTemporalLayer) return 0;
  int produced = 0;
  // The mask has no bit for a segment this far from the first, so the group is closed before the
  // segment joins.
  if (m_count > 0 && V1SeqDistance(seq, m_entries[0].seq) >= kV1FecMaskSpan) produced = EncodeGroup(&results[0]);
  m_entries[m_count++] = Entry{segment, seq};
  if (m_count >= m_k) produced += EncodeGroup(&results[produced]);
  return produced;
}

int V1FecEncoder::EncodeGroup(V1FecPacketSet* result) {
  if (m_count == 0) return 0;
  // A group closed early gets no more repairs than members: two members with r 3 give 2.
  const int rc = std::min(m_r, m_count);
  const uint8_t* units[kV1FecMaxGroup];
  uint32_t L = 0;
  uint32_t mask = 0;
  result->seqCount = 0;
  for (int i = 0; i < m_count; ++i) {
    V1MediaSegment& segment = *m_entries[i].segment;
    WriteV1FecRecoveryHeader(segment);
    units[i] = segment.FecUnit();
    L = std::max(L, segment.FecUnitLength());
    // Bits count from the first member: 100, 101 and 103 give binary 1011.
    mask |= 1u << V1SeqDistance(m_entries[i].seq, m_entries[0].seq);
    result->seqs[result->seqCount++] = m_entries[i].seq;
  }
  // The code depends on k and r only: groups of another unit length keep it.
  if (m_code == nullptr || m_count != m_codeK || rc != m_codeR) {
    wfec_free(m_code);
    m_codeK = m_count;
    m_codeR = rc;
    m_code = wfec_new(m_count, m_count + rc);
  }
  uint8_t* rooms[kV1FecMaxGroup];
  for (int j = 0; j < rc; ++j) {
    std::vector<uint8_t>& buffer = m_repair[j];
    // m_reserve bytes stay free before each payload, and length leaves them out. The next group
    // reuses these buffers, so the caller must be done with them by then.
    buffer.resize(m_reserve + L);
    rooms[j] = buffer.data() + m_reserve;
    result->buffers[j] = buffer.data();
  }
  // Segment units are zero-filled beyond their length, so every unit reads L bytes.
  wfec_encode_repairs(m_code, units, rooms, m_count, rc, static_cast<int>(L));
  result->length = L;
  result->repairCount = rc;
  result->firstSeq = m_entries[0].seq;
  result->lastSeq = m_entries[m_count - 1].seq;
  result->memberMask = mask;
  // The units point into the segments, so these are released only after encoding.
  Reset();
  return 1;
}

}  // namespace avqos_transfer
