/*
 * Builds, writes and parses a feedback message: a base sequence and time, packed status chunks for
 * consecutive sequences, then one arrival delta per received packet. SetBase comes before
 * AddReceivedPacket, which sends status symbols through a pending chunk; full chunks move to
 * m_chunks, and Serialize writes the pending one after them. ParseFrom rebuilds the same state,
 * keeping the last chunk pending. A symbol's value is also the byte size of its delta: 0 for not
 * received, 1 or 2.
 */
#include "Sonvix/congestionController/TransportFeedback.h"

#include "Sonvix/congestionController/CcLog.h"
#include "Sonvix/congestionController/SequenceNumberUnwrapper.h"
#include "base/ByteOrder.h"

namespace bitrate_controller {

namespace {

constexpr uint32_t kStartSizeBytes = 20;
constexpr uint16_t kMaxRunLength = 0x1FFF;
constexpr uint16_t kOneBitCapacity = 14;
constexpr uint16_t kTwoBitCapacity = 7;

int64_t WrapTimeUs(int64_t us) {
  int64_t r = us % TransportFeedback::kTimeWrapUs;
  // The remainder takes the sign of the dividend, so negative times are shifted into
  // 0..kTimeWrapUs - 1.
  if (r < 0) r += TransportFeedback::kTimeWrapUs;
  return r;
}

// The statuses one chunk stands for, at most `missing` of them.
void ExpandChunk(uint16_t chunk, uint32_t missing, std::vector<uint8_t>* out) {
  // Top bit clear means a run: 0x2005 is symbol 1 repeated 5 times. Otherwise the next bit selects
  // one-bit or two-bit symbols, packed from bit 13 downwards.
  if ((chunk & 0x8000) == 0) {
    const uint8_t symbol = (chunk >> 13) & 3;
    const uint32_t run = chunk & kMaxRunLength;
    for (uint32_t i = 0; i < run && i < missing; ++i) out->push_back(symbol);
  } else if ((chunk & 0x4000) == 0) {
    for (uint32_t i = 0; i < kOneBitCapacity && i < missing; ++i) out->push_back((chunk >> (13 - i)) & 1);
  } else {
    for (uint32_t i = 0; i < kTwoBitCapacity && i < missing; ++i) out->push_back((chunk >> (2 * (6 - i))) & 3);
  }
}

}  // namespace

// Accepts a symbol only while one encoding can still hold the whole chunk: any mix up to 7, no 2
// up to 14, beyond that equal symbols only. After seven 2s another 2 fits, but a 1 does not.
bool TransportFeedback::PendingChunk::CanAdd(uint8_t symbol) const {
  if (size < kTwoBitCapacity) return true;
  if (size < kOneBitCapacity && !hasLarge && symbol != 2) return true;
  return size < kMaxRunLength && allSame && symbols[0] == symbol;
}

void TransportFeedback::PendingChunk::Add(uint8_t symbol) {
  // Longer chunks are runs, for which the first symbol is enough. Storing comes first so that the
  // opening symbol is compared with itself below.
  if (size < kOneBitCapacity) symbols[size] = symbol;
  ++size;
  allSame = allSame && symbol == symbols[0];
  hasLarge = hasLarge || symbol == 2;
}

uint16_t TransportFeedback::PendingChunk::EncodeRunLength() const {
  return static_cast<uint16_t>((symbols[0] << 13) | size);
}

uint16_t TransportFeedback::PendingChunk::EncodeOneBit(uint16_t count) const {
  uint16_t chunk = 0x8000;
  for (uint16_t i = 0; i < count; ++i) chunk |= static_cast<uint16_t>(symbols[i] << (13 - i));
  return chunk;
}

uint16_t TransportFeedback::PendingChunk::EncodeTwoBit(uint16_t count) const {
  uint16_t chunk = 0xC000;
  for (uint16_t i = 0; i < count; ++i) chunk |= static_cast<uint16_t>(symbols[i] << (2 * (6 - i)));
  return chunk;
}

// Called when CanAdd has refused a symbol, so at least 7 are held. Eight 1s and a 0 followed by a
// 2 emit the first seven and keep 1, 0; at most 6 stay, so the refused symbol then fits.
uint16_t TransportFeedback::PendingChunk::Emit() {
  if (allSame) {
    const uint16_t chunk = EncodeRunLength();
    Clear();
    return chunk;
  }
  if (size == kOneBitCapacity) {
    const uint16_t chunk = EncodeOneBit(kOneBitCapacity);
    Clear();
    return chunk;
  }
  // A two-bit vector of the first seven; the rest (fewer than 14, all stored) stays.
  const uint16_t chunk = EncodeTwoBit(kTwoBitCapacity);
  const uint16_t rest = size - kTwoBitCapacity;
  uint8_t kept[kOneBitCapacity];
  for (uint16_t i = 0; i < rest; ++i) kept[i] = symbols[kTwoBitCapacity + i];
  // Clearing and adding again recomputes allSame and hasLarge for the remaining symbols alone.
  Clear();
  for (uint16_t i = 0; i < rest; ++i) Add(kept[i]);
  return chunk;
}

uint16_t TransportFeedback::PendingChunk::EncodeLast() const {
  if (allSame) return EncodeRunLength();
  if (size <= kTwoBitCapacity) return EncodeTwoBit(size);
  return EncodeOneBit(size);
}

TransportFeedback::TransportFeedback() : m_sizeBytes(kStartSizeBytes) {}

void TransportFeedback::SetBase(uint16_t baseSequence, int64_t referenceTimeUs) {
  m_baseSequence = baseSequence;
  m_baseTimeTicks = static_cast<int32_t>(WrapTimeUs(referenceTimeUs) / kBaseTickUs);
  // Starts from the truncated base time, the one a reader sees, so the first delta absorbs the
  // remainder.
  m_lastTimestampUs = static_cast<int64_t>(m_baseTimeTicks) * kBaseTickUs;
}

bool TransportFeedback::AddStatus(uint8_t symbol) {
  if (m_statusCount == kMaxStatuses) return false;
  // The pending chunk's 2 bytes are charged when it opens, so the running size already covers it
  // before it is emitted.
  const uint32_t chunkBytes = m_pending.Empty() ? 2 : 0;
  if (m_sizeBytes + symbol + chunkBytes > kMaxSizeBytes) return false;
  if (m_pending.CanAdd(symbol)) {
    m_sizeBytes += chunkBytes;
    m_pending.Add(symbol);
    ++m_statusCount;
    return true;
  }
  // Checked before Emit, so a refusal leaves the pending chunk intact. The 2 bytes are for the
  // chunk that opens next.
  if (m_sizeBytes + symbol + 2 > kMaxSizeBytes) return false;
  m_chunks.push_back(m_pending.Emit());
  m_sizeBytes += 2;
  m_pending.Add(symbol);
  ++m_statusCount;
  return true;
}

bool TransportFeedback::AddReceivedPacket(uint16_t sequence, int64_t arrivalUs) {
  int64_t deltaFull = WrapTimeUs(arrivalUs - m_lastTimestampUs);
  // A difference above half the wrap period is read as a step back in time, so reordered arrivals
  // give negative deltas.
  if (deltaFull > kTimeWrapUs / 2) deltaFull -= kTimeWrapUs;
  // Half a tick away from zero makes the truncating division round to the nearest tick for both
  // signs.
  deltaFull += deltaFull < 0 ? -(kDeltaTickUs / 2) : kDeltaTickUs / 2;
  deltaFull /= kDeltaTickUs;
  const auto delta = static_cast<int16_t>(deltaFull);
  if (delta != deltaFull) {
    CC_LOG(CC_LOG_ERROR, "Delta value too large ( >= 2^16 ticks )");
    return false;
  }

  uint16_t next = static_cast<uint16_t>(m_baseSequence + m_statusCount);
  if (sequence != next) {
    const auto last = static_cast<uint16_t>(next - 1);
    // Refuses duplicates and sequences older than the last one reported.
    if (!IsNewerSequenceNumber(sequence, last)) return false;
    // Skipped sequences are reported as not received: with 103 next and 105 arriving, 103 and 104
    // get status 0.
    for (; next != sequence; ++next) {
      if (!AddStatus(0)) return false;
    }
  }

  const uint8_t symbol = (delta >= 0 && delta <= 0xFF) ? 1 : 2;
  if (!AddStatus(symbol)) return false;
  m_packets.push_back({sequence, delta});
  // Advances by the rounded delta, not to the real arrival time, so it matches the reader's sum
  // and rounding errors do not build up.
  m_lastTimestampUs += static_cast<int64_t>(delta) * kDeltaTickUs;
  m_sizeBytes += symbol;
  return true;
}

bool TransportFeedback::Serialize(uint8_t* buffer, uint32_t* position, uint32_t capacity) const {
  if (m_statusCount == 0 || buffer == nullptr || position == nullptr) return false;
  const uint64_t rounded = (static_cast<uint64_t>(m_sizeBytes) + 3) & ~uint64_t{3};
  // The running size of a parsed report holds no spare bytes for the padding, so the
  // padded end of what is written is checked as well.
  uint64_t bytes = kHeaderBytes + 2 * static_cast<uint64_t>(m_chunks.size()) + (m_pending.Empty() ? 0 : 2);
  for (const ReceivedPacket& packet : m_packets) bytes += (packet.deltaTicks >= 0 && packet.deltaTicks <= 0xFF) ? 1 : 2;
  const uint64_t paddedEnd = (*position + bytes + 3) & ~uint64_t{3};
  if (capacity < *position + rounded || capacity < paddedEnd) {
    CC_LOG(CC_LOG_ERROR, "ERR,buff over flow.");
    return false;
  }
  uint8_t* p = buffer + *position;
  WBASELIB::PutBe32(p, m_senderSsrc);
  WBASELIB::PutBe32(p + 4, m_mediaSsrc);
  WBASELIB::PutBe16(p + 8, m_baseSequence);
  WBASELIB::PutBe16(p + 10, m_statusCount);
  const auto ticks = static_cast<uint32_t>(m_baseTimeTicks);
  p[12] = static_cast<uint8_t>(ticks >> 16);
  p[13] = static_cast<uint8_t>(ticks >> 8);
  p[14] = static_cast<uint8_t>(ticks);
  p[15] = m_feedbackCount;
  p += kHeaderBytes;
  for (uint16_t chunk : m_chunks) {
    WBASELIB::PutBe16(p, chunk);
    p += 2;
  }
  if (!m_pending.Empty()) {
    WBASELIB::PutBe16(p, m_pending.EncodeLast());
    p += 2;
  }
  for (const ReceivedPacket& packet : m_packets) {
    if (packet.deltaTicks >= 0 && packet.deltaTicks <= 0xFF) {
      *p++ = static_cast<uint8_t>(packet.deltaTicks);
    } else {
      WBASELIB::PutBe16(p, static_cast<uint16_t>(packet.deltaTicks));
      p += 2;
    }
  }
  // Padding aligns the offset from the start of the buffer, not from the start of this message.
  uint32_t end = static_cast<uint32_t>(p - buffer);
  while (end % 4 != 0) buffer[end++] = 0;
  *position = end;
  return true;
}

std::unique_ptr<TransportFeedback> TransportFeedback::ParseFrom(const uint8_t* data, uint32_t length) {
  if (data == nullptr || length <= kHeaderBytes + 1) {
    CC_LOG(CC_LOG_ERROR, "Buffer too small (%u bytes) to fit a FeedbackPacket. Minimum size =", length);
    return nullptr;
  }
  auto packet = std::make_unique<TransportFeedback>();
  packet->m_senderSsrc = WBASELIB::GetBe32(data);
  packet->m_mediaSsrc = WBASELIB::GetBe32(data + 4);
  packet->m_baseSequence = WBASELIB::GetBe16(data + 8);
  const uint16_t statusCount = WBASELIB::GetBe16(data + 10);
  uint32_t ticks = (uint32_t(data[12]) << 16) | (uint32_t(data[13]) << 8) | data[14];
  // Sign-extends the 24-bit base time: 0xFFFFFF becomes -1.
  if (ticks & 0x800000) ticks |= 0xFF000000u;
  packet->m_baseTimeTicks = static_cast<int32_t>(ticks);
  packet->m_feedbackCount = data[15];
  packet->m_lastTimestampUs = packet->GetBaseTimeUs();
  if (statusCount == 0) {
    CC_LOG(CC_LOG_ERROR, "Empty feedback messages not allowed.");
    return nullptr;
  }

  std::vector<uint8_t> statuses;
  statuses.reserve(statusCount);
  uint32_t index = kHeaderBytes;
  uint16_t lastChunk = 0;
  size_t lastChunkStart = 0;
  bool haveChunk = false;
  while (statuses.size() < statusCount && index + 2 <= length) {
    // A chunk is stored only once another follows it, which keeps the last one out of m_chunks.
    if (haveChunk) packet->m_chunks.push_back(lastChunk);
    lastChunk = WBASELIB::GetBe16(data + index);
    index += 2;
    haveChunk = true;
    lastChunkStart = statuses.size();
    ExpandChunk(lastChunk, statusCount - static_cast<uint32_t>(statuses.size()), &statuses);
  }
  if (statuses.size() < statusCount) {
    CC_LOG(CC_LOG_ERROR, "Buffer overflow while parsing packet.");
    return nullptr;
  }
  // Replaying the last chunk's symbols lets AddStatus continue it; EncodeLast may then choose
  // another encoding than the one read.
  for (size_t i = lastChunkStart; i < statuses.size(); ++i) packet->m_pending.Add(statuses[i]);
  packet->m_statusCount = statusCount;

  uint16_t sequence = packet->m_baseSequence;
  for (uint8_t symbol : statuses) {
    if (symbol == 3) {
      CC_LOG(CC_LOG_ERROR, "Invalid delta_size for seq_no %d", sequence);
      return nullptr;
    }
    if (symbol != 0) {
      if (index + symbol > length) {
        CC_LOG(CC_LOG_ERROR, "Buffer overflow while parsing packet.");
        return nullptr;
      }
      // One-byte deltas are unsigned, 0 to 255; two-byte ones are signed.
      const int16_t delta =
          symbol == 1 ? static_cast<int16_t>(data[index]) : static_cast<int16_t>(WBASELIB::GetBe16(data + index));
      index += symbol;
      packet->m_packets.push_back({sequence, delta});
      packet->m_lastTimestampUs += static_cast<int64_t>(delta) * kDeltaTickUs;
    }
    ++sequence;
  }
  packet->m_sizeBytes = index;
  return packet;
}

}  // namespace bitrate_controller
