#pragma once
// Rebuilds lost media segments of a layered video stream from V1 FEC packets. Every
// received segment and FEC packet is fed in; up to 64 groups are kept, with the
// segments no group has claimed yet waiting in sequence order. A group that gathers k
// packets is decoded and its rebuilt segments go to the listener; one that cannot be
// decoded yet reports how many packets it still needs.
// Every decode entry is a scratch unit of exactly the group's unit length L (taken from
// the FEC packet that opened it): repair packets of another length are dropped, and a
// member longer than L makes the group undecodable.
// No lock: the owner calls it under its stream lock; the listener runs inside the calls.
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "Sonvix/avqostransfer/RingDeque.h"
#include "Sonvix/avqostransfer/V1FecEncoder.h"
#include "Sonvix/avqostransfer/v1famepacker.h"
#include "Sonvix/avqostransfer/wfec.h"

namespace avqos_transfer {

class IV1FecDecoderListener {
 public:
  virtual void OnFecSegment(uint16_t seq, const uint8_t* data, uint32_t length, uint8_t keyFlag, uint8_t sid,
                            uint8_t tid) = 0;
  // The group's sequence numbers and how many more packets it needs.
  virtual void OnFecGroupLoss(const std::vector<uint16_t>& seqs, int missing) = 0;

 protected:
  ~IV1FecDecoderListener() = default;
};

class V1FecDecoder {
 public:
  static constexpr int kGroups = 64;
  // A group's repair leaves when the sender's next protected segment closes the group,
  // which may be many unprotected segments and seconds later: segments wait by count.
  static constexpr size_t kMaxPending = 1536;
  // A rebuilt segment longer than this is taken for garbage.
  static constexpr uint32_t kMaxRebuiltLength = 1000;

  V1FecDecoder();
  ~V1FecDecoder();
  V1FecDecoder(const V1FecDecoder&) = delete;
  V1FecDecoder& operator=(const V1FecDecoder&) = delete;

  void SetListener(IV1FecDecoderListener* listener) { m_listener = listener; }
  void AddSeg(uint16_t seq, const std::shared_ptr<V1MediaSegment>& segment);
  void AddFec(const uint8_t* payload, uint32_t length, uint16_t firstSeq, uint32_t mask, uint8_t j);
  void Reset();

  size_t PendingCount() const { return m_pending.size(); }
  size_t InUseCount() const { return m_inUse.size(); }

 private:
  struct Group {
    std::vector<uint8_t> repair[kV1FecMaxGroup];
    bool repairFilled[kV1FecMaxGroup] = {};
    std::shared_ptr<V1MediaSegment> members[kV1FecMaskSpan];
    std::vector<uint16_t> seqs;
    uint32_t mask = 0;
    uint32_t k = 0;
    uint32_t L = 0;
    uint16_t first = 0;
    bool complete = false;
    bool inUse = false;
    // Emptied after decoding: first still names it, so late FEC packets of the group
    // are recognised instead of opening a group that reports its members lost.
    bool decoded = false;
  };
  struct Pending {
    uint16_t seq = 0;
    std::shared_ptr<V1MediaSegment> segment;
  };

  static constexpr uint32_t kMaxUnitLength = kV1MaxSegmentBytes + kV1FecReserveBytes;

  void EmptyGroup(Group& group);
  void CheckPushGroup(Group& group);
  std::shared_ptr<V1MediaSegment> TakePending(uint16_t seq);

  Group m_groups[kGroups];
  // Groups move between the two by splicing, so no list node is made after start.
  std::list<Group*> m_free;
  std::list<Group*> m_inUse;  // oldest first
  IV1FecDecoderListener* m_listener = nullptr;
  uint32_t m_codeK = 0;
  uint32_t m_codeR = 0;
  wfec_t* m_code = nullptr;
  // By sequence, oldest first.
  RingDeque<Pending> m_pending;
  std::vector<uint8_t> m_scratch;
  // Repair buffers of emptied groups, for the next group that stores a repair: their
  // number stays what the most repairs held at once needed.
  std::vector<std::vector<uint8_t>> m_spareRepairs;
};

}  // namespace avqos_transfer
