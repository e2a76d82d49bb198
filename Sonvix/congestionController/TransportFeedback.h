#pragma once
// The transport-wide feedback report: which transport sequence numbers arrived and
// when, as the receiver sends it to the sender's congestion controller. The wire form
// is the feedback control information of the RTCP transport-wide congestion control
// message without the RTCP header (all fields big-endian); a reader rejects status
// symbol 3. A report is built on the receiving side (SetBase, AddReceivedPacket,
// Serialize) or parsed on the sending side (ParseFrom). One thread at a time.
#include <cstdint>
#include <memory>
#include <vector>

namespace bitrate_controller {

class TransportFeedback {
 public:
  struct ReceivedPacket {
    uint16_t sequence;
    int16_t deltaTicks;  // units of 250 us
  };

  static constexpr int64_t kDeltaTickUs = 250;
  static constexpr int64_t kBaseTickUs = 64000;
  static constexpr int64_t kTimeWrapUs = kBaseTickUs << 24;
  static constexpr uint32_t kMaxStatuses = 0xFFFF;
  static constexpr uint32_t kMaxSizeBytes = 0x40000;
  // The fixed part of the body on the wire.
  static constexpr uint32_t kHeaderBytes = 16;

  TransportFeedback();

  void SetBase(uint16_t baseSequence, int64_t referenceTimeUs);
  void SetFeedbackSequenceNumber(uint8_t count) { m_feedbackCount = count; }
  // False (the report unchanged from before the failing status) when the sequence is
  // older than the last one added, when the delta does not fit 16 bits of 250 us
  // ticks, or when the report is full.
  bool AddReceivedPacket(uint16_t sequence, int64_t arrivalUs);
  // Writes the body at *position and pads with zeros until *position is a multiple
  // of 4; false (nothing written) without statuses or when the buffer is too small.
  bool Serialize(uint8_t* buffer, uint32_t* position, uint32_t capacity) const;
  // A new report read from a body, or null (logged) when it is malformed.
  static std::unique_ptr<TransportFeedback> ParseFrom(const uint8_t* data, uint32_t length);

  uint16_t GetBaseSequence() const { return m_baseSequence; }
  int64_t GetBaseTimeUs() const { return static_cast<int64_t>(m_baseTimeTicks) * kBaseTickUs; }
  const std::vector<ReceivedPacket>& GetReceivedPackets() const { return m_packets; }
  uint16_t GetStatusCount() const { return m_statusCount; }
  uint8_t GetFeedbackSequenceNumber() const { return m_feedbackCount; }
  int32_t GetBaseTimeTicks() const { return m_baseTimeTicks; }
  uint32_t GetSenderSsrc() const { return m_senderSsrc; }
  uint32_t GetMediaSsrc() const { return m_mediaSsrc; }
  // The complete chunks (the last one stays pending until serialization).
  const std::vector<uint16_t>& GetChunks() const { return m_chunks; }
  // The running size: 4 bytes the body does not carry plus every chunk and delta byte.
  uint32_t GetSizeBytes() const { return m_sizeBytes; }

 private:
  // The chunk being filled: up to 14 statuses stored, up to 8,191 counted.
  struct PendingChunk {
    uint8_t symbols[14] = {};
    uint16_t size = 0;
    bool allSame = true;
    bool hasLarge = false;

    bool Empty() const { return size == 0; }
    bool CanAdd(uint8_t symbol) const;
    void Add(uint8_t symbol);
    // Hands out one complete chunk, keeping what does not go into it.
    uint16_t Emit();
    // The chunk as written at serialization, leaving it as it is.
    uint16_t EncodeLast() const;
    void Clear() { *this = PendingChunk(); }

   private:
    uint16_t EncodeRunLength() const;
    uint16_t EncodeOneBit(uint16_t count) const;
    uint16_t EncodeTwoBit(uint16_t count) const;
  };

  bool AddStatus(uint8_t symbol);

  uint16_t m_baseSequence = 0;
  uint16_t m_statusCount = 0;
  int32_t m_baseTimeTicks = 0;
  uint8_t m_feedbackCount = 0;
  uint32_t m_senderSsrc = 0;
  uint32_t m_mediaSsrc = 0;
  int64_t m_lastTimestampUs = 0;
  std::vector<ReceivedPacket> m_packets;
  std::vector<uint16_t> m_chunks;
  PendingChunk m_pending;
  uint32_t m_sizeBytes;
};

}  // namespace bitrate_controller
