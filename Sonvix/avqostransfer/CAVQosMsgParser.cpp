/*
 * Builds and reads the packets of the QoS protocol. The low four bits of the first byte hold the
 * packet type, the high bits a count, flags or a subtype, and wider fields travel low byte first.
 * Writers check sizes, lay out a packet and hand it to m_pMsgCallback, media as data units and the
 * rest through SendControl. Parse does the reverse: it checks lengths, branches by type and
 * subtype, and calls the matching method of m_pProcessor, which must be set first. Payload
 * pointers given to the processor point into the received packet.
 */
#include "Sonvix/avqostransfer/CAVQosMsgParser.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "Sonvix/avqostransfer/CTlvPacket.h"
#include "Sonvix/avqostransfer/QosLog.h"
#include "base/ByteOrder.h"

namespace avqos_transfer {

namespace {

constexpr int kLogLevel = 2;

// Travels in the low four bits of byte 0.
enum PacketType : uint8_t { kTypeDataUnit = 1, kTypeState = 2, kTypeControl = 3, kTypeReserved = 4, kTypeV1Data = 5 };

// Travels in the high four bits of byte 0, so it cannot exceed 15. Values without a name here are
// refused by ParseControlMsg.
enum ControlSubType : uint8_t {
  kCtlVideoWndWidth = 1,
  kCtlNack = 2,
  kCtlRtt = 3,
  kCtlCfg = 4,
  kCtlTransportFeedback = 6,
  kCtlKeyframe = 7,
  kCtlDelay = 9,
  kCtlVideoEncInfoV1 = 10,
  kCtlVideoWndSizeV1 = 11,
  kCtlV1InfoAck = 12,
  kCtlNackReqV1 = 13,
  kCtlV1RecvInfoFeedback = 14,
};

// Travels in bits 4 to 6 of byte 0. Bit 7 is kept apart: it announces a header extension.
enum V1SubType : uint8_t { kV1MediaSeg = 0, kV1Fec = 1, kV1Retransmission = 2, kV1Probe = 3 };

// Item tags shared by WriteDelayMsg and ParseDelayMsg. They are on the wire, so both ends must
// agree on the numbers.
enum DelayTag : uint8_t { kTagHopCount = 16, kTagTs = 17, kTagBufferDelay = 18, kTagHopRtts = 19, kTagText = 20, kTagLast = 21 };

// Type and subtype byte, then the 16-bit packet length.
constexpr uint32_t kControlHeaderBytes = 3;
// Type and subtype byte, layer byte, 16-bit sequence.
constexpr uint32_t kV1HeaderBytes = 4;
// Type and subtype byte, 16-bit first sequence, repair index, 24-bit member mask.
constexpr uint32_t kV1FecHeaderBytes = 7;
// Limits that ParseControlMsg puts on both sides of a reported window.
constexpr uint16_t kMinWndSide = 60;
constexpr uint16_t kMaxWndSide = 7680;

// k and r travel as value - 1 in four bits; 1 or less is stored as 0.
uint8_t FecNibble(uint32_t value) { return value <= 1 ? 0 : static_cast<uint8_t>((value - 1) & 0x0F); }

// The length counts the whole packet with these three bytes, because Parse drops a control packet
// whose field differs from the received length. A NACK (subtype 2) starts with byte 0x23.
void PutControlHeader(uint8_t* p, uint8_t subType, uint32_t length) {
  p[0] = static_cast<uint8_t>(kTypeControl | (subType << 4));
  WBASELIB::PutLe16(p + 1, static_cast<uint16_t>(length));
}

// Bit 0 is the key flag, bits 1 to 3 the spatial and bits 4 to 6 the temporal layer: key 1,
// spatial 2, temporal 3 give 0x35. The masks keep a large id from spilling into its neighbour, so
// ids must lie in 0 to 7 to arrive unchanged.
uint8_t V1LayerByte(uint8_t keyFlag, uint8_t spatialId, uint8_t temporalId) {
  return static_cast<uint8_t>((keyFlag & 1) | ((spatialId & 7) << 1) | ((temporalId & 7) << 4));
}

// Writes four bytes; a retransmission starts with 0x25. Bit 7 stays clear for the subtypes used
// here, so a reader finds the payload right behind the header.
void PutV1Header(uint8_t* p, uint8_t subType, uint8_t keyFlag, uint8_t spatialId, uint8_t temporalId,
                 uint16_t sequence) {
  p[0] = static_cast<uint8_t>(kTypeV1Data | (subType << 4));
  p[1] = V1LayerByte(keyFlag, spatialId, temporalId);
  WBASELIB::PutLe16(p + 2, sequence);
}

}  // namespace

// A null is refused and the processor set before stays in use.
bool CAVQosMsgParser::SetMsgProcessor(IAVQosMsgProcessor* processor) {
  if (processor == nullptr) return false;
  m_pProcessor = processor;
  return true;
}

// The common way out for state and control packets. Without a callback the packet is dropped
// silently.
void CAVQosMsgParser::SendControl(const uint8_t* packet, uint32_t length, uint32_t channelId, uint32_t sessionId) {
  if (m_pMsgCallback != nullptr) m_pMsgCallback->OnQosData(packet, length, channelId, sessionId);
}

// ---------------------------------------------------------------------------------
// Writers

void CAVQosMsgParser::WriteDataUnit(int32_t mediaType, uint32_t k, uint32_t r, uint16_t sequence,
                                    const uint8_t* items, uint32_t itemCount, uint32_t itemLength, uint32_t channelId,
                                    uint32_t sessionId) {
  // Multiplied in 64 bits: 65536 items of 65536 bytes would wrap to 0 in 32 bits and pass the size
  // check.
  const uint64_t total = uint64_t{itemCount} * itemLength;
  // The limit itself is refused too, so header and items fit the local array below.
  if (total >= kMaxPayloadBytes) {
    AVQOS_LOG(kLogLevel, "WriteDataUnit frames too big, frames[%ux%u] = %llu [%u, %u]", itemCount, itemLength,
              static_cast<unsigned long long>(total), channelId, sessionId);
    return;
  }
  // The count shares byte 0 with the type and has four bits there.
  if (itemCount > 15) {
    AVQOS_LOG(kLogLevel, "WriteDataUnit frames too big, frames = %u [%u, %u]", itemCount, channelId, sessionId);
    return;
  }
  // Null items are accepted when the total is 0; the packet is then the bare header.
  if (m_pMsgCallback == nullptr || (items == nullptr && total > 0)) return;
  uint8_t packet[4 + kMaxPayloadBytes];
  packet[0] = static_cast<uint8_t>(kTypeDataUnit | (itemCount << 4));
  // k = 10 and r = 3 become 9 and 2, the byte 0x29, and Parse adds the 1 back. The range is 1 to
  // 16: a 0 arrives as 1, and 17 would wrap to 1 as well.
  packet[1] = static_cast<uint8_t>(FecNibble(k) | (FecNibble(r) << 4));
  WBASELIB::PutLe16(packet + 2, sequence);
  if (total > 0) std::memcpy(packet + 4, items, total);
  // The packet lives on this stack frame, so a sink that needs it after the call must copy it.
  m_pMsgCallback->OnDataUnit(mediaType, packet, static_cast<uint32_t>(total + 4), channelId, sessionId);
}

// Shared body of the three V1 media writers. The name is for the log, subType goes on the wire,
// and kind tags a pooled buffer for the paced sender. Depending on UsePacedSend the packet is
// built in a pooled buffer or on the stack, with the same layout after the headroom.
void CAVQosMsgParser::WriteV1Data(const char* name, uint8_t subType, uint32_t kind, const uint8_t* segment,
                                  uint32_t length, int32_t mediaType, uint8_t keyFlag, uint8_t spatialId,
                                  uint8_t temporalId, uint16_t sequence, uint32_t channelId, uint32_t sessionId) {
  if (length >= kMaxPayloadBytes) {
    AVQOS_LOG(kLogLevel, "%s frames too big, %u [%u, %u]", name, length, channelId, sessionId);
    return;
  }
  // A null segment passes when its length is 0.
  if (m_pMsgCallback == nullptr || (segment == nullptr && length > 0)) return;
  const uint32_t headroom = m_pMsgCallback->GetPacketHeadroom();
  // Both paths below use an area of kPacedBufferBytes, so this one check covers headroom, header
  // and segment for either.
  if (headroom + kV1HeaderBytes + length > kPacedBufferBytes) {
    AVQOS_LOG(kLogLevel, "%s headroom too big, %u [%u, %u]", name, headroom, channelId, sessionId);
    return;
  }
  if (m_pMsgCallback->UsePacedSend()) {
    MediaSenderPacketBuffer* buffer = m_pMsgCallback->GetDataUnitBuffer();
    // A missing pooled buffer and a failed area take the same exit: the packet is logged and
    // dropped, with no fallback to the direct path.
    uint8_t* area = buffer ? buffer->GetBuffer(kPacedBufferBytes) : nullptr;
    if (area == nullptr) {
      AVQOS_LOG(kLogLevel, "%s get buffer fail [%u, %u]", name, channelId, sessionId);
      return;
    }
    // The first headroom bytes are left unwritten for the layer that sends the packet.
    PutV1Header(area + headroom, subType, keyFlag, spatialId, temporalId, sequence);
    if (length > 0) std::memcpy(area + headroom + kV1HeaderBytes, segment, length);
    // The data length leaves out the headroom, and payloadLength leaves out the header too: a
    // segment of 1000 bytes gives 1004 and 1000.
    buffer->SetDataLen(length + kV1HeaderBytes);
    buffer->kind = kind;
    buffer->payloadLength = length;
    buffer->sequence = sequence;
    // From here on the buffer is the callback's business; nothing below touches it.
    m_pMsgCallback->SendDataUnitBuffer(buffer);
    return;
  }
  // Same size as the pooled area, so the headroom check above holds here as well.
  uint8_t packet[kPacedBufferBytes];
  PutV1Header(packet + headroom, subType, keyFlag, spatialId, temporalId, sequence);
  if (length > 0) std::memcpy(packet + headroom + kV1HeaderBytes, segment, length);
  // The sink knows its headroom: the length counts the packet after it.
  m_pMsgCallback->OnDataUnit(mediaType, packet, length + kV1HeaderBytes, channelId, sessionId);
}

void CAVQosMsgParser::WriteDataUnitV1MediaSeg(const uint8_t* segment, uint32_t length, int32_t mediaType,
                                              uint8_t keyFlag, uint8_t spatialId, uint8_t temporalId,
                                              uint16_t sequence, uint32_t channelId, uint32_t sessionId) {
  WriteV1Data("WriteDataUnitV1MediaSeg", kV1MediaSeg, MediaSenderPacketBuffer::kMediaSegment, segment, length,
              mediaType, keyFlag, spatialId, temporalId, sequence, channelId, sessionId);
}

void CAVQosMsgParser::WriteDataUnitV1NackRes(const uint8_t* segment, uint32_t length, int32_t mediaType,
                                             uint8_t keyFlag, uint8_t spatialId, uint8_t temporalId,
                                             uint16_t sequence, uint32_t channelId, uint32_t sessionId) {
  WriteV1Data("WriteDataUnitV1NackRes", kV1Retransmission, MediaSenderPacketBuffer::kRetransmission, segment, length,
              mediaType, keyFlag, spatialId, temporalId, sequence, channelId, sessionId);
}

void CAVQosMsgParser::WriteDataUnitV1ProbeMedia(const uint8_t* segment, uint32_t length, int32_t mediaType,
                                                uint8_t keyFlag, uint8_t spatialId, uint8_t temporalId,
                                                uint16_t sequence, uint32_t channelId, uint32_t sessionId) {
  WriteV1Data("WriteDataUnitV1ProbeMedia", kV1Probe, MediaSenderPacketBuffer::kProbe, segment, length, mediaType,
              keyFlag, spatialId, temporalId, sequence, channelId, sessionId);
}

// Lays out the packet WriteDataUnitV1MediaSeg would send, but in the caller's memory and without
// sending it. The destination needs room for headroom, 4 header bytes and the segment. The result
// leaves out the headroom, and 0 means nothing was written. SendDataUnitV1WithSeq can send the
// packet later.
uint32_t CAVQosMsgParser::FillDataUnitV1MediaSeg(const uint8_t* segment, uint32_t length, int32_t /*ignored*/,
                                                 uint8_t keyFlag, uint8_t spatialId, uint8_t temporalId,
                                                 uint16_t sequence, uint8_t* destination) {
  if (destination == nullptr || (segment == nullptr && length > 0)) return 0;
  if (length >= kMaxPayloadBytes) {
    AVQOS_LOG(kLogLevel, "FillDataUnitV1MediaSeg frames too big, %u", length);
    return 0;
  }
  // SendDataUnitV1WithSeq asks for the headroom again, so it has to be the same at both calls or
  // the sequence lands in the wrong place.
  const uint32_t headroom = m_pMsgCallback ? m_pMsgCallback->GetPacketHeadroom() : 0;
  PutV1Header(destination + headroom, kV1MediaSeg, keyFlag, spatialId, temporalId, sequence);
  if (length > 0) std::memcpy(destination + headroom + kV1HeaderBytes, segment, length);
  return length + kV1HeaderBytes;
}

// Sends a packet already laid out with its headroom, under the sequence given now. The packet
// pointer is the start of the headroom, while the length counts from the header on.
void CAVQosMsgParser::SendDataUnitV1WithSeq(int32_t mediaType, uint8_t* packet, uint32_t length, uint16_t sequence,
                                            uint32_t channelId, uint32_t sessionId) {
  if (m_pMsgCallback == nullptr || packet == nullptr || length < kV1HeaderBytes) return;
  // Overwrites bytes 2 and 3 of the V1 header, in the caller's memory. The length check above
  // makes sure that those bytes belong to the packet.
  WBASELIB::PutLe16(packet + m_pMsgCallback->GetPacketHeadroom() + 2, sequence);
  m_pMsgCallback->OnDataUnit(mediaType, packet, length, channelId, sessionId);
}

// The caller leaves the first 7 bytes of the buffer free and puts the repair payload behind them;
// the header is written into that gap. payloadLength does not count the gap.
void CAVQosMsgParser::WriteDataUnitV1FecPacket(uint8_t* buffer, uint32_t payloadLength, int32_t mediaType,
                                               uint16_t firstSequence, uint32_t memberMask, uint8_t repairIndex,
                                               uint32_t channelId, uint32_t sessionId) {
  if (payloadLength >= kMaxPayloadBytes) {
    AVQOS_LOG(kLogLevel, "WriteDataUnitV1FecPacket frames too big, %u [%u, %u]", payloadLength, channelId, sessionId);
    return;
  }
  if (buffer == nullptr || m_pMsgCallback == nullptr) return;
  buffer[0] = static_cast<uint8_t>(kTypeV1Data | (kV1Fec << 4));
  buffer[1] = static_cast<uint8_t>(firstSequence);
  buffer[2] = static_cast<uint8_t>(firstSequence >> 8);
  buffer[3] = repairIndex;
  // The low 24 bits of the mask are sent and higher bits are dropped, so the members must fit bits
  // 0 to 23. A mask of 0x030201 travels as 01 02 03.
  buffer[4] = static_cast<uint8_t>(memberMask);
  buffer[5] = static_cast<uint8_t>(memberMask >> 8);
  buffer[6] = static_cast<uint8_t>(memberMask >> 16);
  const uint32_t packetLength = payloadLength + kV1FecHeaderBytes;
  if (!m_pMsgCallback->UsePacedSend()) {
    m_pMsgCallback->OnDataUnit(mediaType, buffer, packetLength, channelId, sessionId);
    return;
  }
  // On the paced path the finished packet is copied behind the headroom of a pooled buffer, which
  // is requested at just the size needed.
  const uint32_t headroom = m_pMsgCallback->GetPacketHeadroom();
  MediaSenderPacketBuffer* pooled = m_pMsgCallback->GetDataUnitBuffer();
  uint8_t* area = pooled ? pooled->GetBuffer(headroom + packetLength) : nullptr;
  if (area == nullptr) {
    AVQOS_LOG(kLogLevel, "WriteDataUnitV1FecPacketWithHeader get buffer fail [%u, %u]", channelId, sessionId);
    return;
  }
  std::memcpy(area + headroom, buffer, packetLength);
  pooled->SetDataLen(packetLength);
  pooled->kind = MediaSenderPacketBuffer::kFecPacket;
  pooled->payloadLength = payloadLength;
  m_pMsgCallback->SendDataUnitBuffer(pooled);
}

// Flag bit 0 announces the round-trip time and bit 1 the two bitrate estimates. The packet has 14
// bytes with neither, 18 with the first alone and 22 as soon as the second is set.
void CAVQosMsgParser::WriteState(const QosState& state, uint16_t reportSequence, uint32_t channelId,
                                 uint32_t sessionId, uint32_t flags) {
  uint8_t packet[22] = {};
  uint8_t nibble = 0;
  uint32_t length = 14;
  // The estimates sit at fixed offset 18, so the packet has 22 bytes even without flag 1. The rtt
  // bytes are then filled too, but bit 0x10 stays clear and the reader skips them.
  if (flags & 2) {
    nibble = 0x20 | ((flags & 1) ? 0x10 : 0);
    length = 22;
  } else if (flags & 1) {
    nibble = 0x10;
    length = 18;
  }
  packet[0] = static_cast<uint8_t>(kTypeState | nibble);
  // These seven fields get one byte each and the casts keep the low eight bits, so a value has to
  // lie in 0 to 255 to arrive unchanged.
  packet[1] = static_cast<uint8_t>(state.lossRate);
  packet[2] = static_cast<uint8_t>(state.lossBurst);
  packet[3] = static_cast<uint8_t>(state.fecLossRate);
  packet[4] = static_cast<uint8_t>(state.bovr);
  packet[5] = static_cast<uint8_t>(state.bplr);
  packet[6] = static_cast<uint8_t>(state.bpld);
  packet[7] = static_cast<uint8_t>(state.bfplr);
  // Two bytes each for these fields, so 65535 is the largest value that arrives unchanged.
  WBASELIB::PutLe16(packet + 8, static_cast<uint16_t>(state.bc));
  WBASELIB::PutLe16(packet + 10, static_cast<uint16_t>(state.recvBitrate));
  WBASELIB::PutLe16(packet + 12, reportSequence);
  if (length >= 18) WBASELIB::PutLe32(packet + 14, state.rtt);
  if (length >= 22) {
    WBASELIB::PutLe16(packet + 18, static_cast<uint16_t>(state.mediaRemb));
    WBASELIB::PutLe16(packet + 20, static_cast<uint16_t>(state.remb));
  }
  SendControl(packet, length, channelId, sessionId);
}

// The reader accepts sides from kMinWndSide to kMaxWndSide, or 0 for both; a packet with other
// values is dropped there.
void CAVQosMsgParser::WriteVideoWndWidth(uint16_t width, uint16_t height, uint32_t channelId, uint32_t sessionId) {
  uint8_t packet[7];
  PutControlHeader(packet, kCtlVideoWndWidth, sizeof(packet));
  WBASELIB::PutLe16(packet + 3, width);
  WBASELIB::PutLe16(packet + 5, height);
  SendControl(packet, sizeof(packet), channelId, sessionId);
}

void CAVQosMsgParser::WriteNackRequest(const QosNackEntry* entries, uint32_t count, uint32_t channelId,
                                       uint32_t sessionId) {
  // 64-bit product, so a huge count cannot wrap to a small length and pass the check.
  const uint64_t dataLength = uint64_t{count} * 4;
  if (entries == nullptr || dataLength >= kMaxPayloadBytes) {
    AVQOS_LOG(kLogLevel, "WriteNackRequest failed, uiDataLen = %llu. pbInNackMessage = %p [%u, %u]",
              static_cast<unsigned long long>(dataLength), static_cast<const void*>(entries), channelId, sessionId);
    return;
  }
  // Between the two limits the list is cut, not refused: the first kMaxNackEntries entries go out
  // and the others are left to a later request by the caller.
  if (count > kMaxNackEntries) {
    AVQOS_LOG(kLogLevel, "WriteNackRequest cut, count = %u, sent = %u [%u, %u]", count, kMaxNackEntries, channelId,
              sessionId);
    count = kMaxNackEntries;
  }
  uint8_t packet[4 + kMaxNackEntries * 4];
  const uint32_t length = 4 + count * 4;
  PutControlHeader(packet, kCtlNack, length);
  // The count has one byte, and the reader wants just four bytes per entry behind it.
  packet[3] = static_cast<uint8_t>(count);
  // Four bytes per entry, group first: the entry with index 2 has its group at offset 12 and its
  // bitmap at 14.
  for (uint32_t i = 0; i < count; ++i) {
    WBASELIB::PutLe16(packet + 4 + 4 * i, entries[i].group);
    WBASELIB::PutLe16(packet + 6 + 4 * i, entries[i].bitmap);
  }
  SendControl(packet, length, channelId, sessionId);
}

// Eight bytes: header, kind and a 32-bit timestamp. The reader refuses a kind above 3.
void CAVQosMsgParser::WriteRttMsg(const QosRttMsg* record, uint32_t channelId, uint32_t sessionId) {
  if (record == nullptr) {
    AVQOS_LOG(kLogLevel, "WriteRttMsg failed,pbInRttMessage = %p [%u, %u]", static_cast<const void*>(record),
              channelId, sessionId);
    return;
  }
  uint8_t packet[8];
  PutControlHeader(packet, kCtlRtt, sizeof(packet));
  packet[3] = record->kind;
  WBASELIB::PutLe32(packet + 4, record->timestamp);
  SendControl(packet, sizeof(packet), channelId, sessionId);
}

// Same layout as WriteRttMsg under a subtype of its own. Here the reader puts no limit on the
// kind.
void CAVQosMsgParser::WriteKeyframeRequest(const QosRttMsg* record, uint32_t channelId, uint32_t sessionId) {
  if (record == nullptr) {
    AVQOS_LOG(kLogLevel, "WriteKeyframeRequest failed,pbInRttMessage = %p [%u, %u]", static_cast<const void*>(record),
              channelId, sessionId);
    return;
  }
  uint8_t packet[8];
  PutControlHeader(packet, kCtlKeyframe, sizeof(packet));
  packet[3] = record->kind;
  WBASELIB::PutLe32(packet + 4, record->timestamp);
  SendControl(packet, sizeof(packet), channelId, sessionId);
}

// The configuration is an opaque block: kCfgMsgBytes bytes are read from the pointer whatever it
// holds, and the reader takes no other size.
void CAVQosMsgParser::WriteCfgMsg(const uint8_t* cfg, uint32_t channelId, uint32_t sessionId) {
  if (cfg == nullptr) {
    AVQOS_LOG(kLogLevel, "WriteCfgMsg failed,pbInRttMessage = %p [%u, %u]", static_cast<const void*>(cfg), channelId,
              sessionId);
    return;
  }
  uint8_t packet[kControlHeaderBytes + kCfgMsgBytes];
  PutControlHeader(packet, kCtlCfg, sizeof(packet));
  std::memcpy(packet + 3, cfg, kCfgMsgBytes);
  SendControl(packet, sizeof(packet), channelId, sessionId);
}

void CAVQosMsgParser::WriteTransportFeedback(const uint8_t* body, uint32_t length, uint32_t channelId,
                                             uint32_t sessionId) {
  // The body must be shorter than kMaxFeedbackBytes, which keeps it inside the array below.
  if (body == nullptr || length >= kMaxFeedbackBytes) {
    AVQOS_LOG(kLogLevel, "WriteTransportFeedback failed, dwLen = %u. pbFeedback = %p [%u, %u]", length,
              static_cast<const void*>(body), channelId, sessionId);
    return;
  }
  uint8_t packet[kControlHeaderBytes + kMaxFeedbackBytes];
  PutControlHeader(packet, kCtlTransportFeedback, length + kControlHeaderBytes);
  if (length > 0) std::memcpy(packet + 3, body, length);
  SendControl(packet, length + kControlHeaderBytes, channelId, sessionId);
}

// Sends the record as tagged items, since the text and the hop list vary in length. ParseDelayMsg
// finds the items by tag.
void CAVQosMsgParser::WriteDelayMsg(const QosDelayMsg& delay, uint32_t channelId, uint32_t sessionId) {
  CTlvPacket tlv;
  tlv.AddUInt8(kTagHopCount, delay.hopCount);
  tlv.AddUInt8(kTagLast, delay.lastValue);
  tlv.AddUInt16(kTagTs, delay.ts);
  tlv.AddUInt16(kTagBufferDelay, delay.bufferDelay);
  // The hop times are flattened to two bytes each, low byte first: 300 and 5 become 2C 01 05 00.
  std::vector<uint8_t> hops(delay.hopRtts.size() * 2);
  for (size_t i = 0; i < delay.hopRtts.size(); ++i) WBASELIB::PutLe16(hops.data() + 2 * i, delay.hopRtts[i]);
  tlv.AddBytes(kTagHopRtts, hops.data(), static_cast<uint32_t>(hops.size()), false);
  tlv.AddString(kTagText, delay.text);
  // Measured before serializing: a text or hop list too long for one packet is refused.
  const uint64_t length = uint64_t{kControlHeaderBytes} + tlv.GetLength();
  if (length >= kMaxPayloadBytes) {
    AVQOS_LOG(kLogLevel, "WriteDelayMsg failed, too big, dwLen = %llu [%u, %u]", static_cast<unsigned long long>(length),
              channelId, sessionId);
    return;
  }
  tlv.Serialize();
  std::vector<uint8_t> packet(length);
  // The length fits the 16-bit field because of the limit checked above.
  PutControlHeader(packet.data(), kCtlDelay, static_cast<uint32_t>(length));
  std::memcpy(packet.data() + 3, tlv.GetData(), tlv.GetLength());
  SendControl(packet.data(), static_cast<uint32_t>(length), channelId, sessionId);
}

void CAVQosMsgParser::WriteVideoEncInfoV1(const uint8_t* encInfo, uint32_t channelId, uint32_t sessionId) {
  if (encInfo == nullptr) return;
  // The two extra bytes at the end stay zero from the initialiser. They have to be sent, since the
  // reader counts them in its minimum length.
  uint8_t packet[kControlHeaderBytes + kVideoEncInfoV1Bytes + 2] = {};
  PutControlHeader(packet, kCtlVideoEncInfoV1, sizeof(packet));
  std::memcpy(packet + 3, encInfo, kVideoEncInfoV1Bytes);
  SendControl(packet, sizeof(packet), channelId, sessionId);
}

void CAVQosMsgParser::WriteVideoWndSizeV1(const uint8_t* wndInfo, uint32_t channelId, uint32_t sessionId) {
  if (wndInfo == nullptr) return;
  // No padding here, unlike WriteVideoEncInfoV1: header and record fill the packet.
  uint8_t packet[kControlHeaderBytes + kVideoWndSizeV1Bytes];
  PutControlHeader(packet, kCtlVideoWndSizeV1, sizeof(packet));
  std::memcpy(packet + 3, wndInfo, kVideoWndSizeV1Bytes);
  SendControl(packet, sizeof(packet), channelId, sessionId);
}

void CAVQosMsgParser::WriteWndInfoV1Ack(uint32_t version, uint32_t channelId, uint32_t sessionId) {
  uint8_t packet[8];
  PutControlHeader(packet, kCtlV1InfoAck, sizeof(packet));
  // Both acknowledgements share one subtype, and this byte tells them apart: 1 for window
  // information, 2 for encoder information.
  packet[3] = 1;
  WBASELIB::PutLe32(packet + 4, version);
  SendControl(packet, sizeof(packet), channelId, sessionId);
}

// Same packet as WriteWndInfoV1Ack except for byte 3, which sends it to OnVideoEncInfoV1Ack at the
// other end.
void CAVQosMsgParser::WriteVideoEncInfoV1Ack(uint32_t version, uint32_t channelId, uint32_t sessionId) {
  uint8_t packet[8];
  PutControlHeader(packet, kCtlV1InfoAck, sizeof(packet));
  packet[3] = 2;
  WBASELIB::PutLe32(packet + 4, version);
  SendControl(packet, sizeof(packet), channelId, sessionId);
}

void CAVQosMsgParser::WritenackReqV1(const QosNackReqV1Entry* entries, uint32_t count, uint32_t channelId,
                                     uint32_t sessionId) {
  if (entries == nullptr) return;
  // A list that is too long is cut to its first kMaxNackReqV1Entries entries and still sent.
  if (count >= kMaxNackReqV1Entries) {
    AVQOS_LOG(kLogLevel, "WritenackReqV1 failed, uiDataLen = %llu. pbInNackMessage = %p [%u, %u]",
              static_cast<unsigned long long>(uint64_t{count} * 6), static_cast<const void*>(entries), channelId,
              sessionId);
    count = kMaxNackReqV1Entries;
  }
  uint8_t packet[5 + kMaxNackReqV1Entries * 6];
  // Three header bytes and a 16-bit count, then six bytes per entry: ten entries make 65 bytes.
  const uint32_t length = 5 + count * 6;
  PutControlHeader(packet, kCtlNackReqV1, length);
  WBASELIB::PutLe16(packet + 3, static_cast<uint16_t>(count));
  // Bit j of the bitmap asks for sequence base + j, so one entry covers up to 32 sequences in a
  // row.
  for (uint32_t i = 0; i < count; ++i) {
    WBASELIB::PutLe16(packet + 5 + 6 * i, entries[i].base);
    WBASELIB::PutLe32(packet + 7 + 6 * i, entries[i].bitmap);
  }
  SendControl(packet, length, channelId, sessionId);
}

// Reads kV1RecvInfoFeedbackBytes bytes from the record, so the caller must supply at least that
// many.
void CAVQosMsgParser::WriteV1RecvInfoFeedback(const uint8_t* record, uint32_t channelId, uint32_t sessionId) {
  if (record == nullptr) return;
  uint8_t packet[kControlHeaderBytes + kV1RecvInfoFeedbackBytes];
  PutControlHeader(packet, kCtlV1RecvInfoFeedback, sizeof(packet));
  std::memcpy(packet + 3, record, kV1RecvInfoFeedbackBytes);
  SendControl(packet, sizeof(packet), channelId, sessionId);
}

// ---------------------------------------------------------------------------------
// Reading

uint16_t CAVQosMsgParser::GetDataUnitV1HeaderLen(const uint8_t* data) {
  const uint8_t subType = (data[0] >> 4) & 7;
  if (subType > kV1Probe) return 0;
  const uint16_t base = subType == kV1Fec ? 6 : 3;
  if ((data[0] & 0x80) == 0) return base + 1;
  return static_cast<uint16_t>(base + 1 + WBASELIB::GetLe16(data + base + 1));
}

// True means the packet was delivered or is of a kind that is ignored on purpose, false that it
// was refused. For a data unit the processor's own answer is passed on.
bool CAVQosMsgParser::Parse(const uint8_t* data, uint32_t length, uint32_t channelId, uint32_t sessionId) {
  if (data == nullptr || length == 0 || m_pProcessor == nullptr) {
    AVQOS_LOG(kLogLevel, "Parse Args[%p %u %p] Error [%u, %u]", static_cast<const void*>(data), length,
              static_cast<void*>(m_pProcessor), channelId, sessionId);
    return false;
  }
  const uint8_t type = data[0] & 0x0F;
  switch (type) {
    case kTypeDataUnit: {
      // Four header bytes and at least one byte of items.
      if (length < 5) {
        AVQOS_LOG(kLogLevel, "Parse type[%d] data len[%u] err [%u, %u]", type, length, channelId, sessionId);
        return false;
      }
      const uint32_t count = data[0] >> 4;
      // Accepted without a call to the processor. The test also protects the division by count
      // below.
      if (count == 0) return true;
      // Undoes the minus 1 of FecNibble, so k and r are between 1 and 16 here.
      const uint8_t k = (data[1] & 0x0F) + 1;
      const uint8_t r = (data[1] >> 4) + 1;
      // The item length is not sent but worked out: 2004 bytes with 4 items give 500 each. Bytes
      // left over by the division belong to no item.
      return m_pProcessor->OnDataUnit(k, r, WBASELIB::GetLe16(data + 2), data + 4, count, (length - 4) / count, channelId,
                                      sessionId);
    }
    case kTypeState: {
      const uint8_t nibble = data[0] & 0xF0;
      // The flags say how long the packet is; one that is shorter is not read.
      const uint32_t needed = (nibble & 0x20) ? 22 : (nibble & 0x10) ? 18 : 14;
      if (length < needed) {
        AVQOS_LOG(kLogLevel, "Parse err type[%d] data len[%u] need[%u] [%u, %u]", type, length, needed, channelId,
                  sessionId);
        return false;
      }
      QosState state;
      state.lossRate = data[1];
      state.lossBurst = data[2];
      state.fecLossRate = data[3];
      state.bovr = data[4];
      state.bplr = data[5];
      state.bpld = data[6];
      state.bfplr = data[7];
      state.bc = WBASELIB::GetLe16(data + 8);
      state.recvBitrate = WBASELIB::GetLe16(data + 10);
      // Fields whose flag is clear keep the initial values of QosState, even when the packet has
      // bytes at their place.
      if (nibble & 0x10) state.rtt = WBASELIB::GetLe32(data + 14);
      if (nibble & 0x20) {
        state.mediaRemb = WBASELIB::GetLe16(data + 18);
        state.remb = WBASELIB::GetLe16(data + 20);
      }
      // Shifted down, the flags have the form WriteState takes them in: 0x20 becomes 2.
      m_pProcessor->OnState(state, WBASELIB::GetLe16(data + 12), channelId, sessionId, nibble >> 4);
      return true;
    }
    case kTypeControl:
      if (length < kControlHeaderBytes) {
        AVQOS_LOG(kLogLevel, "Parse err type[%d] data len[%u] [%u, %u]", type, length, channelId, sessionId);
        return false;
      }
      // A control packet carries its own length, so one that was cut short or has extra bytes
      // behind it is dropped here, before a subtype is looked at.
      if (WBASELIB::GetLe16(data + 1) != length) return false;
      return ParseControlMsg(data, length, channelId, sessionId);
    case kTypeReserved:
      // Ignored, but reported as handled.
      return true;
    case kTypeV1Data:
      return ParseV1Data(data, length, channelId, sessionId);
    default:
      return false;
  }
}

bool CAVQosMsgParser::ParseV1Data(const uint8_t* data, uint32_t length, uint32_t channelId, uint32_t sessionId) {
  // Enough for the type and layer bytes; the full header is checked once its length is known.
  if (length < 2) {
    AVQOS_LOG(kLogLevel, "Parse err type[%d] data len[%u] [%u, %u]", kTypeV1Data, length, channelId, sessionId);
    return false;
  }
  // Bit 7 is masked out because it is the extension flag, not part of the subtype.
  const uint8_t subType = (data[0] >> 4) & 7;
  if (subType > kV1Probe) return false;
  // The header and its extension must lie inside the packet; counted in 32 bits, so a
  // long extension cannot wrap the header length back into it.
  uint32_t headerLength = subType == kV1Fec ? kV1FecHeaderBytes : kV1HeaderBytes;
  // An extension value of 6 on a media packet moves the payload from byte 4 to byte 10. If the two
  // bytes of the value do not fit in the packet, it is not read; adding 2 then makes the check
  // below refuse the packet.
  if ((data[0] & 0x80) != 0 && headerLength + 2 <= length) headerLength += WBASELIB::GetLe16(data + headerLength);
  else if ((data[0] & 0x80) != 0) headerLength += 2;
  if (headerLength > length) {
    AVQOS_LOG(kLogLevel, "Parse err type[%d] header len[%u] data len[%u] [%u, %u]", kTypeV1Data, headerLength, length,
              channelId, sessionId);
    return false;
  }
  const uint8_t* payload = data + headerLength;
  // Can be 0 when the packet ends with its header; the processor is called all the same.
  const uint32_t payloadLength = length - headerLength;
  if (subType == kV1Fec) {
    // The header check above guarantees the seven bytes read here. This is the layout
    // WriteDataUnitV1FecPacket writes.
    const auto firstSequence = static_cast<uint16_t>(data[1] | (data[2] << 8));
    const uint32_t mask = uint32_t(data[4]) | (uint32_t(data[5]) << 8) | (uint32_t(data[6]) << 16);
    m_pProcessor->OnDataUnitV1FecPacket(payload, payloadLength, firstSequence, mask, data[3], channelId, sessionId);
    return true;
  }
  // Takes apart what V1LayerByte packed: 0x35 gives key 1, spatial 2, temporal 3.
  const uint8_t keyFlag = data[1] & 1;
  const uint8_t spatialId = (data[1] >> 1) & 7;
  const uint8_t temporalId = (data[1] >> 4) & 7;
  const uint16_t sequence = WBASELIB::GetLe16(data + 2);
  switch (subType) {
    case kV1MediaSeg:
      m_pProcessor->OnDataUnitV1MediaSeg(sequence, payload, payloadLength, keyFlag, spatialId, temporalId, channelId,
                                         sessionId);
      break;
    case kV1Retransmission:
      m_pProcessor->OnDataUnitV1NackPacket(sequence, payload, payloadLength, keyFlag, spatialId, temporalId, channelId,
                                           sessionId);
      break;
    // What is left here is the probe: FEC has returned above and larger subtypes were refused.
    default:
      m_pProcessor->OnDataUnitV1ProbePacket(sequence, payload, payloadLength, keyFlag, spatialId, temporalId,
                                            channelId, sessionId);
      break;
  }
  return true;
}

// Relies on ParseControlMsg having checked that the three header bytes are there; otherwise the
// subtraction would wrap.
bool CAVQosMsgParser::ParseDelayMsg(const uint8_t* data, uint32_t length, uint32_t channelId, uint32_t sessionId) {
  CTlvPacket tlv;
  if (!tlv.Parse(data + kControlHeaderBytes, length - kControlHeaderBytes)) {
    AVQOS_LOG(kLogLevel, "ParseControlMsg delay items run past the packet, len[%u] [%u, %u]", length, channelId,
              sessionId);
    return false;
  }
  QosDelayMsg delay;
  // The results of these reads are not looked at, so a message that lacks one of the items is
  // still delivered.
  tlv.GetUInt8(kTagHopCount, &delay.hopCount);
  tlv.GetUInt8(kTagLast, &delay.lastValue);
  tlv.GetUInt16(kTagTs, &delay.ts);
  tlv.GetUInt16(kTagBufferDelay, &delay.bufferDelay);
  tlv.GetString(kTagText, &delay.text);
  const uint8_t* hops = nullptr;
  uint32_t hopBytes = 0;
  if (tlv.GetBytes(kTagHopRtts, &hops, &hopBytes) && hops != nullptr) {
    // Two bytes per value. An odd byte at the end is left out: 5 bytes give two values.
    for (uint32_t i = 0; i + 1 < hopBytes; i += 2) delay.hopRtts.push_back(WBASELIB::GetLe16(hops + i));
  }
  m_pProcessor->OnDelayMsg(delay, channelId, sessionId);
  return true;
}

// Checks the length per subtype, since Parse has compared just the total. Some subtypes need an
// exact size; others set a minimum and ignore what follows. A false means the processor was not
// called.
bool CAVQosMsgParser::ParseControlMsg(const uint8_t* data, uint32_t length, uint32_t channelId, uint32_t sessionId) {
  if (data == nullptr || m_pProcessor == nullptr || length < kControlHeaderBytes) return false;
  const uint8_t* body = data + kControlHeaderBytes;
  switch (data[0] >> 4) {
    case kCtlVideoWndWidth: {
      if (length < 7) return false;
      const uint16_t width = WBASELIB::GetLe16(body);
      const uint16_t height = WBASELIB::GetLe16(body + 2);
      // Both sides must be in range, or both 0. A size of 0 by 720 is refused.
      const bool inRange = width >= kMinWndSide && width <= kMaxWndSide && height >= kMinWndSide && height <= kMaxWndSide;
      if (!inRange && !(width == 0 && height == 0)) return false;
      m_pProcessor->OnVideoWndWidth(width, height, channelId, sessionId);
      return true;
    }
    case kCtlNack:
      // The length has to match the count exactly: 3 entries need 16 bytes. A count of 0 with 4
      // bytes passes.
      if (length < 4 || length - 4 != 4u * body[0]) return false;
      // The entries go on in their wire form, four bytes each, not decoded.
      m_pProcessor->OnNACK(data + 4, body[0], channelId, sessionId);
      return true;
    case kCtlRtt:
      // Header, kind byte and 32-bit timestamp, with a kind from 0 to 3.
      if (length != 8 || body[0] > 3) return false;
      m_pProcessor->OnRttMsg(body, channelId, sessionId);
      return true;
    case kCtlCfg:
      if (length != kControlHeaderBytes + kCfgMsgBytes) return false;
      m_pProcessor->OnCfgMsg(body, channelId, sessionId);
      return true;
    case kCtlTransportFeedback:
      // At least one byte of feedback behind the header.
      if (length < 4) return false;
      m_pProcessor->OnTransportFeedback(body, length - kControlHeaderBytes, channelId, sessionId);
      return true;
    case kCtlKeyframe:
      if (length != 8) return false;
      m_pProcessor->OnKeyframeMsg(body, channelId, sessionId);
      return true;
    case kCtlDelay:
      return ParseDelayMsg(data, length, channelId, sessionId);
    case kCtlVideoEncInfoV1:
      // The minimum includes the two padding bytes, though the processor is handed just the start
      // of the record.
      if (length < kControlHeaderBytes + kVideoEncInfoV1Bytes + 2) return false;
      m_pProcessor->OnVideoEncInfoV1(body, channelId, sessionId);
      return true;
    case kCtlVideoWndSizeV1:
      if (length < kControlHeaderBytes + kVideoWndSizeV1Bytes) return false;
      m_pProcessor->OnVideoWndSizeV1(body, channelId, sessionId);
      return true;
    case kCtlV1InfoAck:
      // The byte must name one of the two acknowledgements; another value is refused before the
      // version is read.
      if (length < 8 || (body[0] != 1 && body[0] != 2)) return false;
      if (body[0] == 1) {
        m_pProcessor->OnWndInfoV1Ack(WBASELIB::GetLe32(body + 1), channelId, sessionId);
      } else {
        m_pProcessor->OnVideoEncInfoV1Ack(WBASELIB::GetLe32(body + 1), channelId, sessionId);
      }
      return true;
    case kCtlNackReqV1: {
      // Header, count and room for one entry, even if the count says 0.
      if (length < 11) return false;
      const uint32_t count = WBASELIB::GetLe16(body);
      // Every entry the count announces must lie inside the packet.
      if (count > (length - 5) / 6) {
        AVQOS_LOG(kLogLevel, "ParseControlMsg NackReqV1 count[%u] needs more than len[%u] [%u, %u]", count, length,
                  channelId, sessionId);
        return false;
      }
      // No writer sends more than kMaxNackReqV1Entries; a packet may announce 10,921,
      // which would make a list of 350,000 sequences under the relay's lock. Entries past
      // the writers' limit are left out, and the list takes only the sequences asked for.
      const uint32_t used = std::min(count, kMaxNackReqV1Entries);
      if (used < count) {
        AVQOS_LOG(kLogLevel, "ParseControlMsg NackReqV1 count[%u] read as [%u] [%u, %u]", count, used, channelId,
                  sessionId);
      }
      // A first pass counts the set bits, so the vector is allocated once at its final size.
      size_t asked = 0;
      for (uint32_t i = 0; i < used; ++i) asked += std::popcount(WBASELIB::GetLe32(data + 7 + 6 * i));
      std::vector<uint16_t> sequences;
      sequences.reserve(asked);
      for (uint32_t i = 0; i < used; ++i) {
        const uint16_t base = WBASELIB::GetLe16(data + 5 + 6 * i);
        const uint32_t bitmap = WBASELIB::GetLe32(data + 7 + 6 * i);
        for (uint32_t j = 0; j < 32; ++j) {
          // The cast wraps past 65535 as sequences do: base 65534 with bits 0 and 3 gives 65534
          // and 1. A sequence named by two entries is listed twice.
          if (bitmap & (1u << j)) sequences.push_back(static_cast<uint16_t>(base + j));
        }
      }
      m_pProcessor->OnNackReqV1(sequences, channelId, sessionId);
      return true;
    }
    case kCtlV1RecvInfoFeedback:
      // A minimum: extra bytes behind the record are accepted and not reported to the processor.
      if (length < kControlHeaderBytes + kV1RecvInfoFeedbackBytes) {
        AVQOS_LOG(kLogLevel, "dwlen:%u, needlen:%u [%u, %u]", length, kControlHeaderBytes + kV1RecvInfoFeedbackBytes,
                  channelId, sessionId);
        return false;
      }
      m_pProcessor->OnV1RecvInfoFeedback(body, channelId, sessionId);
      return true;
    default:
      return false;
  }
}

}  // namespace avqos_transfer
