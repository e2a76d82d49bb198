/*
 * Turns the bytes of session packets into view structs and back, with no allocation and no state
 * kept between calls. Parsing goes through DecodeSessionHead first, then checks type and size, and
 * writes to the caller's view only once every check has passed. The encoders put fields at the
 * same fixed offsets the parsers read, so a layout change has to be made on both sides. They check
 * nothing, so the caller must supply a buffer of the packet's full length.
 */
#include "gantrel/sessionmanager/SessionPacket.h"

namespace {

// The header of a packet that must be exactly `len` bytes of type `type`.
bool CheckFixed(const uint8_t* p, uint32_t len, uint32_t expectedLen, uint8_t type, SessionPacketHead* head) {
  if (p == nullptr || len != expectedLen || !DecodeSessionHead(p, len, head)) return false;
  // The size field must agree with the bytes given as well: a 10-byte reply whose field says 12 is
  // refused.
  return head->wSize == len && head->bType == type;
}

}  // namespace

bool DecodeSessionHead(const uint8_t* p, uint32_t len, SessionPacketHead* head) {
  if (p == nullptr || len < kSessionHeadLen) return false;
  head->wSize = ReadBe16(p);
  head->wDstSessionID = ReadBe16(p + 2);
  // Byte 4 holds two values: 0x43 gives version 3 and type 4, a reconnect.
  head->bVersion = p[4] & 0x0f;
  head->bType = p[4] >> 4;
  return true;
}

void EncodeSessionHead(uint8_t* p, uint16_t size, uint16_t dstSessionID, uint8_t version, uint8_t type) {
  WriteBe16(p, size);
  WriteBe16(p + 2, dstSessionID);
  p[4] = uint8_t((type << 4) | (version & 0x0f));
}

bool IsSessionDatagram(const uint8_t* p, uint32_t len) {
  // The type is not looked at, and trailing bytes count against the packet: a size field of 13 in
  // a 14-byte datagram gives false.
  return p != nullptr && len >= kSessionHeadLen && ReadBe16(p) == len;
}

bool ParseSessionRequest(const uint8_t* p, uint32_t len, SessionRequestView* out) {
  SessionPacketHead head;
  if (p == nullptr || len < kSessionRequestFixedLen || !DecodeSessionHead(p, len, &head)) return false;
  if (head.bType != SESSION_PACKET_REQUEST || head.wSize != len) return false;
  // The count decides the length: 0x21 in byte 5 means session type 1 with two security types, and
  // then only 12 bytes pass. The minimum check above makes byte 5 readable.
  const uint8_t count = p[5] >> 4;
  if (len != kSessionRequestFixedLen + count) return false;
  out->bSessionType = p[5] & 0x0f;
  out->bSecurityCount = count;
  out->wDstApplicationID = ReadBe16(p + 6);
  out->wSrcSessionID = ReadBe16(p + 8);
  // Not a copy: the view is usable only while the packet's bytes stay in place, and with a count
  // of 0 this points just past them.
  out->pSecurityTypes = p + kSessionRequestFixedLen;
  return true;
}

bool ParseSessionReply(const uint8_t* p, uint32_t len, SessionReplyView* out) {
  SessionPacketHead head;
  if (!CheckFixed(p, len, kSessionReplyLen, SESSION_PACKET_REPLY, &head)) return false;
  out->wDstSessionID = head.wDstSessionID;
  out->bResult = p[5] & 0x0f;
  out->bSecurityType = p[5] >> 4;
  out->wSrcSessionID = ReadBe16(p + 6);
  out->wLastRecvSeq = ReadBe16(p + 8);
  return true;
}

bool ParseSessionReconnect(const uint8_t* p, uint32_t len, SessionReconnectView* out) {
  SessionPacketHead head;
  if (!CheckFixed(p, len, kSessionReconnectLen, SESSION_PACKET_RECONNECT, &head)) return false;
  out->wDstSessionID = head.wDstSessionID;
  out->bVersion = head.bVersion;
  out->bSessionType = p[5] & 0x0f;
  out->bSecurityType = p[5] >> 4;
  out->wDstApplicationID = ReadBe16(p + 6);
  out->wSrcSessionID = ReadBe16(p + 8);
  out->wLastRecvSeq = ReadBe16(p + 10);
  return true;
}

bool ParseSessionAck(const uint8_t* p, uint32_t len, SessionAckView* out) {
  SessionPacketHead head;
  if (!CheckFixed(p, len, kSessionAckLen, SESSION_PACKET_ACK, &head)) return false;
  if ((p[5] & 0x0f) != kSessionAckKind) return false;
  out->wDstSessionID = head.wDstSessionID;
  out->wLastRecvSeq = ReadBe16(p + 6);
  return true;
}

bool ParseSessionPing(const uint8_t* p, uint32_t len, SessionPingView* out) {
  SessionPacketHead head;
  // CheckFixed takes a single type, while here two types share one layout, so its length checks
  // are repeated.
  if (p == nullptr || len != kSessionPingLen || !DecodeSessionHead(p, len, &head) || head.wSize != len) return false;
  if (head.bType != SESSION_PACKET_PING && head.bType != SESSION_PACKET_PINGREPLY) return false;
  out->bType = head.bType;
  out->dwFirst = ReadBe32(p + 5);
  out->dwSecond = ReadBe32(p + 9);
  return true;
}

void EncodeSessionReply(uint8_t out[kSessionReplyLen], uint16_t dstSessionID, uint16_t ownSessionID, uint8_t result,
                        uint8_t securityType, uint16_t lastRecvSeq) {
  EncodeSessionHead(out, kSessionReplyLen, dstSessionID, kSessionProtocolVersion, SESSION_PACKET_REPLY);
  // Both values get four bits: result 15 with security type 2 gives 0x2F, and higher bits of
  // either are dropped.
  out[5] = uint8_t((securityType << 4) | (result & 0x0f));
  WriteBe16(out + 6, ownSessionID);
  WriteBe16(out + 8, lastRecvSeq);
}

void EncodeSessionReconnect(uint8_t out[kSessionReconnectLen], uint16_t dstSessionID, uint8_t version,
                            uint16_t applicationID, uint16_t srcSessionID, uint8_t sessionType, uint8_t securityType,
                            uint16_t lastRecvSeq) {
  EncodeSessionHead(out, kSessionReconnectLen, dstSessionID, version, SESSION_PACKET_RECONNECT);
  out[5] = uint8_t((securityType << 4) | (sessionType & 0x0f));
  WriteBe16(out + 6, applicationID);
  WriteBe16(out + 8, srcSessionID);
  WriteBe16(out + 10, lastRecvSeq);
}

void EncodeSessionAck(uint8_t out[kSessionAckLen], uint16_t dstSessionID, uint8_t version, uint16_t lastRecvSeq) {
  EncodeSessionHead(out, kSessionAckLen, dstSessionID, version, SESSION_PACKET_ACK);
  out[5] = kSessionAckKind;
  WriteBe16(out + 6, lastRecvSeq);
}

void EncodeSessionPing(uint8_t out[kSessionPingLen], uint8_t type, uint32_t first, uint32_t second) {
  EncodeSessionHead(out, kSessionPingLen, 0, kSessionProtocolVersion, type);
  WriteBe32(out + 5, first);
  WriteBe32(out + 9, second);
}
