#pragma once
// Layered video travels as media segments: `CFramePackerV1` cuts one encoded frame into
// segments behind a small header (11 bytes on the first segment, 3 on the others) and
// hands each to its callback; `V1MediaSegment` is the record both ends keep of one
// segment, shared by the send history, FEC and the sample buffer.
// Threads: WriteSample runs under the packer's own lock (the callback too); the frame
// length is a plain store the owner makes under its send lock.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/WLock.h"

namespace avqos_transfer {

// Serial order of 16-bit numbers: a is newer than b when (a - b) mod 65536 lies in
// 1..32767, or is 32768 and a is numerically larger.
inline bool V1SeqNewer(uint16_t a, uint16_t b) {
  const uint16_t d = static_cast<uint16_t>(a - b);
  return (d != 0 && d < 0x8000) || (d == 0x8000 && a > b);
}
inline bool V1SeqIsNext(uint16_t a, uint16_t b) { return a == static_cast<uint16_t>(b + 1); }
inline uint16_t V1SeqDistance(uint16_t a, uint16_t b) { return static_cast<uint16_t>(a - b); }

inline constexpr uint32_t kV1FirstHeaderBytes = 11;
inline constexpr uint32_t kV1NextHeaderBytes = 3;
inline constexpr uint32_t kV1MaxFrameLen = 1000;
// No packet, and so no segment, is longer.
inline constexpr uint32_t kV1MaxSegmentBytes = 1400;
// Room the FEC encoder writes its recovery header into, ahead of the segment.
inline constexpr uint32_t kV1FecReserveBytes = 3;

class V1MediaSegment {
 public:
  // Null for a segment that is empty, longer than kV1MaxSegmentBytes or shorter than
  // its own header.
  static std::shared_ptr<V1MediaSegment> Make(const uint8_t* bytes, uint32_t length, uint8_t keyFlag, uint8_t sid,
                                              uint8_t tid);
  virtual ~V1MediaSegment() = default;

 private:
  struct MakeKey {
    explicit MakeKey() = default;
  };

 public:
  // For Make only (the key is private): an empty segment.
  explicit V1MediaSegment(MakeKey) {}

  // Segment bytes, header first; the FEC reserve lies in front of them.
  const uint8_t* Data() const { return m_buffer + kV1FecReserveBytes; }
  uint32_t Length() const { return m_length; }
  // The FEC unit: reserve + segment, zero-filled up to kV1FecReserveBytes + kV1MaxSegmentBytes.
  uint8_t* FecUnit() { return m_buffer; }
  uint32_t FecUnitLength() const { return m_length + kV1FecReserveBytes; }
  uint32_t HeaderLength() const { return m_headerLength; }
  uint32_t DataLength() const { return m_length - m_headerLength; }
  uint16_t SegSeq() const { return m_segSeq; }
  bool IsFirst() const { return m_first != 0; }
  bool IsLast() const { return m_last != 0; }
  // First-segment header fields (0 on other segments).
  uint32_t FrameLength() const;
  uint16_t FrameNumber() const;
  uint16_t RefFrameNumber() const;

  uint16_t netSeq = 0;
  uint8_t sid = 0;
  uint8_t tid = 0;
  uint8_t keyFlag = 0;

 private:
  // Filled by Make: the copy is written once and only the rest zeroed.
  uint8_t m_buffer[kV1FecReserveBytes + kV1MaxSegmentBytes];
  uint32_t m_length = 0;
  uint32_t m_headerLength = 0;
  uint16_t m_segSeq = 0;
  uint8_t m_first = 0;
  uint8_t m_last = 0;
};

class IFramePacketCallbackV1 {
 public:
  // The bytes are valid only during the call.
  virtual void OnFramePacket(const uint8_t* segment, uint32_t length, uint8_t keyFlag, int8_t sid, int8_t tid) = 0;

 protected:
  ~IFramePacketCallbackV1() = default;
};

// One packer per spatial layer: each layer has its own segment sequence and reference list.
class CFramePackerV1 {
 public:
  void SetCallback(IFramePacketCallbackV1* callback) { m_callback = callback; }
  // Largest segment in bytes, header included; above 1000 is refused and logged.
  void SetFrameLen(int length);
  int GetFrameLen() const { return m_frameLen.load(std::memory_order_relaxed); }
  void SetStmId(uint32_t stmid) { m_stmid = stmid; }
  // Cuts one frame (head then body) into segments. A non-key frame with no earlier
  // frame of its temporal layer or below to refer to is dropped silently; a frame whose
  // head does not fit the first segment is refused and logged. True when sent.
  bool WriteSample(const uint8_t* head, uint32_t headLength, const uint8_t* body, uint32_t bodyLength,
                   uint16_t frameNumber, uint8_t keyFlag, int8_t sid, int8_t tid);

 private:
  struct RefEntry {
    int8_t tid;
    uint16_t frameNumber;
  };

  WBASELIB::WLock m_lock;  // guards everything below but the frame length
  IFramePacketCallbackV1* m_callback = nullptr;
  std::vector<uint8_t> m_assembly;
  std::vector<RefEntry> m_refs;
  uint16_t m_segSeq = 0;
  std::atomic<int> m_frameLen{0};
  uint32_t m_stmid = 0;
};

}  // namespace avqos_transfer
