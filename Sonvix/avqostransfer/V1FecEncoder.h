#pragma once
// Protects the media segments of a layered video stream: up to k consecutive segments
// of the protected temporal layers form a group (never spanning 24 or more sequence
// numbers), over which up to r repair payloads are computed. Each repair payload goes
// out as one V1 FEC packet naming the group by its first sequence number and a member
// mask. No lock: the owner calls it under its send lock.
#include <cstdint>
#include <memory>
#include <vector>

#include "Sonvix/avqostransfer/v1famepacker.h"
#include "Sonvix/avqostransfer/wfec.h"

namespace avqos_transfer {

inline constexpr int kV1FecMaxGroup = 16;
inline constexpr int kV1FecMaskSpan = 24;

// The FEC recovery header written into a segment's reserve: length (u16) and a byte
// of key flag (bit 0), spatial id (bits 1-3) and temporal id (bits 4-6).
void WriteV1FecRecoveryHeader(V1MediaSegment& segment);

// One encoded group. The buffers stay valid until the encoder encodes its next group.
struct V1FecPacketSet {
  // Repair payload j starts `reserve` bytes into buffers[j] and is `length` bytes long.
  uint8_t* buffers[kV1FecMaxGroup] = {};
  uint32_t length = 0;
  int repairCount = 0;
  uint32_t memberMask = 0;
  int seqCount = 0;
  uint16_t seqs[kV1FecMaxGroup] = {};
  uint16_t firstSeq = 0;
  uint16_t lastSeq = 0;
};

class V1FecEncoder {
 public:
  V1FecEncoder() = default;
  virtual ~V1FecEncoder();
  V1FecEncoder(const V1FecEncoder&) = delete;
  V1FecEncoder& operator=(const V1FecEncoder&) = delete;

  // k or r above 16 is refused and logged; k or r of 0 turns FEC off.
  bool AdjustFecParam(int stmid, int k, int r, int8_t maxTemporalLayer);
  // Number of filled results (0, 1 or 2).
  int AddSegment(const std::shared_ptr<V1MediaSegment>& segment, uint16_t seq, V1FecPacketSet* results);
  // 1 when a group was encoded, 0 when it was empty.
  int EncodeGroup(V1FecPacketSet* result);
  void Reset();
  void SetHeaderReserve(uint32_t bytes) { m_reserve = bytes; }
  uint32_t HeaderReserve() const { return m_reserve; }
  // FEC off and no group held: AddSegment would do nothing.
  bool Idle() const { return (m_k == 0 || m_r == 0) && m_count == 0; }
  int K() const { return m_k; }
  int R() const { return m_r; }

 private:
  struct Entry {
    std::shared_ptr<V1MediaSegment> segment;
    uint16_t seq = 0;
  };

  int m_k = 0;
  int m_r = 0;
  int m_codeK = 0;
  int m_codeR = 0;
  wfec_t* m_code = nullptr;
  std::vector<uint8_t> m_repair[kV1FecMaxGroup];
  Entry m_entries[kV1FecMaxGroup];
  uint32_t m_reserve = 0;
  int m_count = 0;
  int8_t m_maxTemporalLayer = -1;
  bool m_changed = false;
};

}  // namespace avqos_transfer
