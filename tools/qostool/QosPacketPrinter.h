#pragma once
// Describes QoS packets in one line each: the packet reader's dispatch, printed with
// every decoded field (the TLV items of a Delay message, the statuses and deltas of a
// transport-wide feedback body), or why the packet was dropped. One thread at a time.
#include <cstdint>
#include <string>
#include <vector>

#include "Sonvix/avqostransfer/CAVQosMsgParser.h"
#include "Sonvix/avqostransfer/IAVQosMsgProcessor.h"

namespace qostool {

class QosPacketPrinter final : public avqos_transfer::IAVQosMsgProcessor {
 public:
  QosPacketPrinter();
  virtual ~QosPacketPrinter() = default;

  // Parses one packet and returns its line.
  std::string Describe(const uint8_t* data, uint32_t length, uint32_t channelId = 0, uint32_t sessionId = 0);
  // Parses one packet; the dispatched lines (normally one) and Parse's result.
  bool Parse(const uint8_t* data, uint32_t length, uint32_t channelId, uint32_t sessionId);
  const std::vector<std::string>& Lines() const { return m_lines; }
  void Clear() { m_lines.clear(); }

  bool OnDataUnit(uint8_t k, uint8_t r, uint16_t sequence, const uint8_t* items, uint32_t itemCount,
                  uint32_t itemLength, uint32_t channelId, uint32_t sessionId) override;
  void OnState(const QosState& state, uint16_t reportSequence, uint32_t channelId, uint32_t sessionId,
               uint8_t flagNibble) override;
  void OnVideoWndWidth(uint16_t width, uint16_t height, uint32_t channelId, uint32_t sessionId) override;
  void OnNACK(const uint8_t* entries, uint32_t count, uint32_t channelId, uint32_t sessionId) override;
  void OnRttMsg(const uint8_t* record, uint32_t channelId, uint32_t sessionId) override;
  void OnCfgMsg(const uint8_t* cfg, uint32_t channelId, uint32_t sessionId) override;
  void OnDelayMsg(const avqos_transfer::QosDelayMsg& delay, uint32_t channelId, uint32_t sessionId) override;
  void OnTransportFeedback(const uint8_t* body, uint32_t length, uint32_t channelId, uint32_t sessionId) override;
  void OnVideoEncInfoV1(const uint8_t* body, uint32_t channelId, uint32_t sessionId) override;
  void OnVideoEncInfoV1Ack(uint32_t version, uint32_t channelId, uint32_t sessionId) override;
  void OnWndInfoV1Ack(uint32_t version, uint32_t channelId, uint32_t sessionId) override;
  void OnKeyframeMsg(const uint8_t* record, uint32_t channelId, uint32_t sessionId) override;
  void OnDataUnitV1MediaSeg(uint16_t sequence, const uint8_t* payload, uint32_t length, uint8_t keyFlag,
                            uint8_t spatialId, uint8_t temporalId, uint32_t channelId, uint32_t sessionId) override;
  void OnDataUnitV1FecPacket(const uint8_t* payload, uint32_t length, uint16_t firstSequence, uint32_t memberMask,
                             uint8_t repairIndex, uint32_t channelId, uint32_t sessionId) override;
  void OnDataUnitV1NackPacket(uint16_t sequence, const uint8_t* payload, uint32_t length, uint8_t keyFlag,
                              uint8_t spatialId, uint8_t temporalId, uint32_t channelId, uint32_t sessionId) override;
  void OnDataUnitV1ProbePacket(uint16_t sequence, const uint8_t* payload, uint32_t length, uint8_t keyFlag,
                               uint8_t spatialId, uint8_t temporalId, uint32_t channelId, uint32_t sessionId) override;
  void OnVideoWndSizeV1(const uint8_t* body, uint32_t channelId, uint32_t sessionId) override;
  void OnNackReqV1(const std::vector<uint16_t>& sequences, uint32_t channelId, uint32_t sessionId) override;
  void OnV1RecvInfoFeedback(const uint8_t* body, uint32_t channelId, uint32_t sessionId) override;

 private:
  void Add(const std::string& text, uint32_t channelId, uint32_t sessionId);
  void AddV1(const char* name, uint16_t sequence, const uint8_t* payload, uint32_t length, uint8_t keyFlag,
             uint8_t spatialId, uint8_t temporalId, uint32_t channelId, uint32_t sessionId);

  avqos_transfer::CAVQosMsgParser m_parser;
  std::vector<std::string> m_lines;
};

// Lower-case hex of the bytes, no separators.
std::string Hex(const uint8_t* data, uint32_t length);
// Bytes from hex digits, ignoring spaces; false on an odd count or another character.
bool ParseHex(const std::string& text, std::vector<uint8_t>* out);

}  // namespace qostool
