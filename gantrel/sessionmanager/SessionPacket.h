#pragma once
// The wire form of session packets: a 5-byte header (u16 size of the whole packet,
// u16 destination session id, u8 version in bits 0-3 and type in bits 4-7) and a body
// per type. Every multi-byte field is big-endian. The parsers accept a packet only when
// its length is the one its type has, and never read past the bytes given.
#include <cstdint>

#include "gantrel/sessionmanager/SessionTypes.h"

enum : uint8_t {
  SESSION_PACKET_DATA = 0,
  SESSION_PACKET_REQUEST = 1,
  SESSION_PACKET_REPLY = 2,
  SESSION_PACKET_BYE = 3,
  SESSION_PACKET_RECONNECT = 4,
  SESSION_PACKET_ACK = 5,
  SESSION_PACKET_HEARTBEAT = 6,
  SESSION_PACKET_PING = 7,
  SESSION_PACKET_PINGREPLY = 8,
  SESSION_PACKET_HEARTBEATACK = 9,
};


inline constexpr uint32_t kSessionHeadLen = 5;
inline constexpr uint32_t kSessionReliableHeadLen = 7;  // data of SESSION_TYPE_RELIABLE: + u16 sequence
inline constexpr uint32_t kSessionRequestFixedLen = 10;
inline constexpr uint32_t kSessionReplyLen = 10;
inline constexpr uint32_t kSessionReconnectLen = 12;
inline constexpr uint32_t kSessionAckLen = 8;
inline constexpr uint32_t kSessionPingLen = 13;
inline constexpr uint32_t kSessionMaxPacketLen = 0xFFFF;
// Requests and pings carry this version whatever the session's.
inline constexpr uint8_t kSessionProtocolVersion = 3;
inline constexpr uint8_t kSessionAckKind = 1;

inline uint16_t ReadBe16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
inline uint32_t ReadBe32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline void WriteBe16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}
inline void WriteBe32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

struct SessionPacketHead {
  uint16_t wSize = 0;
  uint16_t wDstSessionID = 0;
  uint8_t bVersion = 0;
  uint8_t bType = 0;
};

// Reads a header; false when fewer than 5 bytes are given.
bool DecodeSessionHead(const uint8_t* p, uint32_t len, SessionPacketHead* head);
void EncodeSessionHead(uint8_t* p, uint16_t size, uint16_t dstSessionID, uint8_t version, uint8_t type);

// A datagram is a session packet when it holds a header and its size field is its length.
bool IsSessionDatagram(const uint8_t* p, uint32_t len);

struct SessionRequestView {
  uint8_t bSessionType;
  uint16_t wDstApplicationID;
  uint16_t wSrcSessionID;
  uint8_t bSecurityCount;
  const uint8_t* pSecurityTypes;  // into the packet
};
struct SessionReplyView {
  uint16_t wDstSessionID;
  uint8_t bResult;  // 0 accepted, 15 rejected
  uint8_t bSecurityType;
  uint16_t wSrcSessionID;
  uint16_t wLastRecvSeq;
};
struct SessionReconnectView {
  uint16_t wDstSessionID;
  uint8_t bVersion;
  uint8_t bSessionType;
  uint8_t bSecurityType;
  uint16_t wDstApplicationID;
  uint16_t wSrcSessionID;
  uint16_t wLastRecvSeq;
};
struct SessionAckView {
  uint16_t wDstSessionID;
  uint16_t wLastRecvSeq;
};
struct SessionPingView {
  uint8_t bType;  // ping or ping reply
  uint32_t dwFirst;
  uint32_t dwSecond;
};

// Each parser checks the type nibble and the exact length the type must have (and the
// size field against it); false leaves the output unspecified.
bool ParseSessionRequest(const uint8_t* p, uint32_t len, SessionRequestView* out);
bool ParseSessionReply(const uint8_t* p, uint32_t len, SessionReplyView* out);
bool ParseSessionReconnect(const uint8_t* p, uint32_t len, SessionReconnectView* out);
bool ParseSessionAck(const uint8_t* p, uint32_t len, SessionAckView* out);
// Ping and ping reply, whatever their version nibble.
bool ParseSessionPing(const uint8_t* p, uint32_t len, SessionPingView* out);

// Builders of the fixed-size packets; each writes exactly the packet's length.
void EncodeSessionReply(uint8_t out[kSessionReplyLen], uint16_t dstSessionID, uint16_t ownSessionID, uint8_t result,
                        uint8_t securityType, uint16_t lastRecvSeq);
void EncodeSessionReconnect(uint8_t out[kSessionReconnectLen], uint16_t dstSessionID, uint8_t version,
                            uint16_t applicationID, uint16_t srcSessionID, uint8_t sessionType, uint8_t securityType,
                            uint16_t lastRecvSeq);
void EncodeSessionAck(uint8_t out[kSessionAckLen], uint16_t dstSessionID, uint8_t version, uint16_t lastRecvSeq);
void EncodeSessionPing(uint8_t out[kSessionPingLen], uint8_t type, uint32_t first, uint32_t second);
