#pragma once
// The one writer and reader of QoS packets. The owner calls the writers, which hand
// finished packets to the sink; Parse validates an incoming packet and calls exactly
// one operation of the processor per accepted packet. The parser owns neither and has
// no lock: every call runs on its caller's thread, and owners serialise their calls.
// Packet fields are little-endian; TLV items and the feedback body are big-endian and
// travel as opaque bytes here.
#include <cstdint>

#include "Sonvix/avqostransfer/IAVQos.h"
#include "Sonvix/avqostransfer/IAVQosMsgProcessor.h"
#include "Sonvix/avqostransfer/QosState.h"

namespace avqos_transfer {

class CAVQosMsgParser {
 public:
  // Payloads and packets of this many bytes or more are refused.
  static constexpr uint32_t kMaxPayloadBytes = 1400;
  static constexpr uint32_t kMaxFeedbackBytes = 1397;
  static constexpr uint32_t kMaxNackReqV1Entries = 200;
  // The V0 NACK count is one byte.
  static constexpr uint32_t kMaxNackEntries = 255;
  static constexpr uint32_t kPacedBufferBytes = 1500;

  CAVQosMsgParser() = default;
  virtual ~CAVQosMsgParser() = default;

  bool SetMsgProcessor(IAVQosMsgProcessor* processor);
  // The sink the writers hand their packets to; assigned by the owner.
  IAVQosMsgCallback* m_pMsgCallback = nullptr;

  void WriteDataUnit(int32_t mediaType, uint32_t k, uint32_t r, uint16_t sequence, const uint8_t* items,
                     uint32_t itemCount, uint32_t itemLength, uint32_t channelId, uint32_t sessionId);
  void WriteDataUnitV1MediaSeg(const uint8_t* segment, uint32_t length, int32_t mediaType, uint8_t keyFlag,
                               uint8_t spatialId, uint8_t temporalId, uint16_t sequence, uint32_t channelId,
                               uint32_t sessionId);
  void WriteDataUnitV1NackRes(const uint8_t* segment, uint32_t length, int32_t mediaType, uint8_t keyFlag,
                              uint8_t spatialId, uint8_t temporalId, uint16_t sequence, uint32_t channelId,
                              uint32_t sessionId);
  void WriteDataUnitV1ProbeMedia(const uint8_t* segment, uint32_t length, int32_t mediaType, uint8_t keyFlag,
                                 uint8_t spatialId, uint8_t temporalId, uint16_t sequence, uint32_t channelId,
                                 uint32_t sessionId);
  // Builds a sub-type-0 packet at the sink's headroom in `destination` (room for
  // headroom + 4 + length); sends nothing. Returns length + 4, or 0 when refused.
  uint32_t FillDataUnitV1MediaSeg(const uint8_t* segment, uint32_t length, int32_t ignored, uint8_t keyFlag,
                                  uint8_t spatialId, uint8_t temporalId, uint16_t sequence, uint8_t* destination);
  // Sets the sequence of a prepared packet (after the headroom) and sends it.
  void SendDataUnitV1WithSeq(int32_t mediaType, uint8_t* packet, uint32_t length, uint16_t sequence,
                             uint32_t channelId, uint32_t sessionId);
  // `buffer` holds 7 free bytes, then the FEC payload.
  void WriteDataUnitV1FecPacket(uint8_t* buffer, uint32_t payloadLength, int32_t mediaType, uint16_t firstSequence,
                                uint32_t memberMask, uint8_t repairIndex, uint32_t channelId, uint32_t sessionId);
  uint32_t GetFecPacketHeaderLen() const { return 7; }
  // flags bit 0: rtt; bit 1: mediaRemb and remb.
  void WriteState(const QosState& state, uint16_t reportSequence, uint32_t channelId, uint32_t sessionId,
                  uint32_t flags);
  void WriteVideoWndWidth(uint16_t width, uint16_t height, uint32_t channelId, uint32_t sessionId);
  void WriteNackRequest(const QosNackEntry* entries, uint32_t count, uint32_t channelId, uint32_t sessionId);
  void WriteRttMsg(const QosRttMsg* record, uint32_t channelId, uint32_t sessionId);
  void WriteCfgMsg(const uint8_t* cfg, uint32_t channelId, uint32_t sessionId);
  void WriteTransportFeedback(const uint8_t* body, uint32_t length, uint32_t channelId, uint32_t sessionId);
  void WriteKeyframeRequest(const QosRttMsg* record, uint32_t channelId, uint32_t sessionId);
  void WriteDelayMsg(const QosDelayMsg& delay, uint32_t channelId, uint32_t sessionId);
  // The 66-byte wire form of the encoder layer information.
  void WriteVideoEncInfoV1(const uint8_t* encInfo, uint32_t channelId, uint32_t sessionId);
  void WriteVideoWndSizeV1(const uint8_t* wndInfo, uint32_t channelId, uint32_t sessionId);
  void WriteWndInfoV1Ack(uint32_t version, uint32_t channelId, uint32_t sessionId);
  void WriteVideoEncInfoV1Ack(uint32_t version, uint32_t channelId, uint32_t sessionId);
  void WritenackReqV1(const QosNackReqV1Entry* entries, uint32_t count, uint32_t channelId, uint32_t sessionId);
  void WriteV1RecvInfoFeedback(const uint8_t* record, uint32_t channelId, uint32_t sessionId);

  // True when the packet was accepted (for a V0 data unit: the processor's result);
  // false for a packet dropped by a rule of the format, or without a processor.
  bool Parse(const uint8_t* data, uint32_t length, uint32_t channelId, uint32_t sessionId);
  bool ParseControlMsg(const uint8_t* data, uint32_t length, uint32_t channelId, uint32_t sessionId);
  // The V1 header length from byte 0 and the extension length after the base header
  // (computed in 16 bits); 0 for an invalid sub-type.
  static uint16_t GetDataUnitV1HeaderLen(const uint8_t* data);

 private:
  void WriteV1Data(const char* name, uint8_t subType, uint32_t kind, const uint8_t* segment, uint32_t length,
                   int32_t mediaType, uint8_t keyFlag, uint8_t spatialId, uint8_t temporalId, uint16_t sequence,
                   uint32_t channelId, uint32_t sessionId);
  void SendControl(const uint8_t* packet, uint32_t length, uint32_t channelId, uint32_t sessionId);
  bool ParseV1Data(const uint8_t* data, uint32_t length, uint32_t channelId, uint32_t sessionId);
  bool ParseDelayMsg(const uint8_t* data, uint32_t length, uint32_t channelId, uint32_t sessionId);

  IAVQosMsgProcessor* m_pProcessor = nullptr;
};

}  // namespace avqos_transfer
