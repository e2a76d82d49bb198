/*
 * Forms the boundary between reading packets and acting on them. The reader checks and splits a
 * packet, then makes a synchronous call with the decoded fields, so an implementer that needs the
 * bytes later has to copy them before returning. IAVQosMsgProcessor covers both protocol
 * generations, and AVQosV1Ignored supplies empty bodies for second-generation messages so that a
 * first-generation processor implements only its own.
 */
#pragma once
// What the packet reader dispatches to: one operation per accepted packet, on the
// thread that called Parse. Pointers point into the caller's packet and are valid only
// during the call. The origin's channel id and session id come last, except in OnState.
#include <cstdint>
#include <vector>

#include "Sonvix/avqostransfer/QosState.h"

namespace avqos_transfer {

class IAVQosMsgProcessor {
 public:
  // Its result is the result of Parse.
  virtual bool OnDataUnit(uint8_t k, uint8_t r, uint16_t sequence, const uint8_t* items, uint32_t itemCount,
                          uint32_t itemLength, uint32_t channelId, uint32_t sessionId) = 0;
  // The ids are followed by flagNibble here, so arguments copied from a neighbouring method would
  // land in the wrong places.
  virtual void OnState(const QosState& state, uint16_t reportSequence, uint32_t channelId, uint32_t sessionId,
                       uint8_t flagNibble) = 0;
  virtual void OnVideoWndWidth(uint16_t width, uint16_t height, uint32_t channelId, uint32_t sessionId) = 0;
  // Entries arrive as raw bytes with no alignment promise, so fields should be read bytewise
  // rather than through a cast pointer. In an entry's bitmap bit i stands for group * 32 + i:
  // group 2 with bit 5 set asks for packet 69.
  virtual void OnNACK(const uint8_t* entries, uint32_t count, uint32_t channelId, uint32_t sessionId) = 0;
  // The 5-byte record {kind, u32 time stamp} at byte 3.
  virtual void OnRttMsg(const uint8_t* record, uint32_t channelId, uint32_t sessionId) = 0;
  // Comes without a length, as the body has the fixed size kCfgMsgBytes, 8 bytes; reading further
  // leaves the message.
  virtual void OnCfgMsg(const uint8_t* cfg, uint32_t channelId, uint32_t sessionId) = 0;
  virtual void OnDelayMsg(const QosDelayMsg& delay, uint32_t channelId, uint32_t sessionId) = 0;
  virtual void OnTransportFeedback(const uint8_t* body, uint32_t length, uint32_t channelId, uint32_t sessionId) = 0;
  // Also a fixed-size body, kVideoEncInfoV1Bytes or 66 bytes.
  virtual void OnVideoEncInfoV1(const uint8_t* body, uint32_t channelId, uint32_t sessionId) = 0;
  virtual void OnVideoEncInfoV1Ack(uint32_t version, uint32_t channelId, uint32_t sessionId) = 0;
  virtual void OnWndInfoV1Ack(uint32_t version, uint32_t channelId, uint32_t sessionId) = 0;
  // Points at the same 5-byte layout as the RTT record, kind first and then the time stamp.
  virtual void OnKeyframeMsg(const uint8_t* record, uint32_t channelId, uint32_t sessionId) = 0;
  virtual void OnDataUnitV1MediaSeg(uint16_t sequence, const uint8_t* payload, uint32_t length, uint8_t keyFlag,
                                    uint8_t spatialId, uint8_t temporalId, uint32_t channelId, uint32_t sessionId) = 0;
  // The mask has 32 bits, so one repair packet can name at most 32 members, counted from a 16-bit
  // sequence that may wrap among them.
  virtual void OnDataUnitV1FecPacket(const uint8_t* payload, uint32_t length, uint16_t firstSequence, uint32_t memberMask,
                                     uint8_t repairIndex, uint32_t channelId, uint32_t sessionId) = 0;
  virtual void OnDataUnitV1NackPacket(uint16_t sequence, const uint8_t* payload, uint32_t length, uint8_t keyFlag,
                                      uint8_t spatialId, uint8_t temporalId, uint32_t channelId, uint32_t sessionId) = 0;
  virtual void OnDataUnitV1ProbePacket(uint16_t sequence, const uint8_t* payload, uint32_t length, uint8_t keyFlag,
                                       uint8_t spatialId, uint8_t temporalId, uint32_t channelId, uint32_t sessionId) = 0;
  // The body is kVideoWndSizeV1Bytes long, 32 bytes.
  virtual void OnVideoWndSizeV1(const uint8_t* body, uint32_t channelId, uint32_t sessionId) = 0;
  // Plain sequence numbers rather than base and bitmap pairs: an entry with base 65535 and bits 0
  // and 1 set stands for 65535 and 0.
  virtual void OnNackReqV1(const std::vector<uint16_t>& sequences, uint32_t channelId, uint32_t sessionId) = 0;
  // The body is kV1RecvInfoFeedbackBytes long, 30 bytes.
  virtual void OnV1RecvInfoFeedback(const uint8_t* body, uint32_t channelId, uint32_t sessionId) = 0;

 protected:
  ~IAVQosMsgProcessor() = default;
};

// A processor of the first generation: the second generation's messages are nothing
// for it to do.
class AVQosV1Ignored : public IAVQosMsgProcessor {
 public:
  // The first-generation operations are left pure, so this class is still abstract. A new
  // second-generation operation needs an empty body here as well, or the processors derived from
  // this class stop being instantiable. The override keyword turns a changed signature into a
  // compile error instead of a silent second method.
  void OnVideoEncInfoV1(const uint8_t*, uint32_t, uint32_t) override {}
  void OnVideoEncInfoV1Ack(uint32_t, uint32_t, uint32_t) override {}
  void OnWndInfoV1Ack(uint32_t, uint32_t, uint32_t) override {}
  void OnDataUnitV1MediaSeg(uint16_t, const uint8_t*, uint32_t, uint8_t, uint8_t, uint8_t, uint32_t,
                            uint32_t) override {}
  void OnDataUnitV1FecPacket(const uint8_t*, uint32_t, uint16_t, uint32_t, uint8_t, uint32_t, uint32_t) override {}
  void OnDataUnitV1NackPacket(uint16_t, const uint8_t*, uint32_t, uint8_t, uint8_t, uint8_t, uint32_t,
                              uint32_t) override {}
  void OnDataUnitV1ProbePacket(uint16_t, const uint8_t*, uint32_t, uint8_t, uint8_t, uint8_t, uint32_t,
                               uint32_t) override {}
  void OnVideoWndSizeV1(const uint8_t*, uint32_t, uint32_t) override {}
  void OnNackReqV1(const std::vector<uint16_t>&, uint32_t, uint32_t) override {}
  void OnV1RecvInfoFeedback(const uint8_t*, uint32_t, uint32_t) override {}

 protected:
  ~AVQosV1Ignored() = default;
};

}  // namespace avqos_transfer
