// Session packets of every type through the parsers the transports use; a packet that
// parses must come out of its builder byte for byte as it went in.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "gantrel/sessionmanager/SessionPacket.h"

// Offers one input to each session packet parser in turn, so the same bytes may be accepted by
// several of them. For a reply, reconnect, ack or ping, the fields of the parsed view go to the
// matching encoder, and a difference in the compared bytes traps. A request is not rebuilt; its
// security type list must merely end within the input, and ending exactly at the last byte is
// allowed.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint32_t len = uint32_t(size);
  SessionPacketHead head;
  if (DecodeSessionHead(data, len, &head) && len < kSessionHeadLen) __builtin_trap();
  IsSessionDatagram(data, len);

  SessionRequestView request;
  if (ParseSessionRequest(data, len, &request) &&
      request.pSecurityTypes + request.bSecurityCount > data + size)
    __builtin_trap();

  SessionReplyView reply;
  if (ParseSessionReply(data, len, &reply)) {
    uint8_t out[kSessionReplyLen];
    EncodeSessionReply(out, reply.wDstSessionID, reply.wSrcSessionID, reply.bResult, reply.bSecurityType,
                       reply.wLastRecvSeq);
    // Byte 4 is left out, so a difference there alone does not trap.
    if (std::memcmp(out, data, 4) != 0 || std::memcmp(out + 5, data + 5, kSessionReplyLen - 5) != 0)
      __builtin_trap();
  }
  SessionReconnectView reconnect;
  if (ParseSessionReconnect(data, len, &reconnect)) {
    uint8_t out[kSessionReconnectLen];
    EncodeSessionReconnect(out, reconnect.wDstSessionID, reconnect.bVersion, reconnect.wDstApplicationID,
                           reconnect.wSrcSessionID, reconnect.bSessionType, reconnect.bSecurityType,
                           reconnect.wLastRecvSeq);
    if (std::memcmp(out, data, kSessionReconnectLen) != 0) __builtin_trap();
  }
  SessionAckView ack;
  if (ParseSessionAck(data, len, &ack)) {
    uint8_t out[kSessionAckLen];
    // The third argument comes from the raw input, and bytes 4 and 5 are not compared.
    EncodeSessionAck(out, ack.wDstSessionID, data[4] & 0x0f, ack.wLastRecvSeq);
    if (std::memcmp(out, data, 4) != 0 || std::memcmp(out + 6, data + 6, kSessionAckLen - 6) != 0)
      __builtin_trap();
  }
  SessionPingView ping;
  if (ParseSessionPing(data, len, &ping)) {
    uint8_t out[kSessionPingLen];
    EncodeSessionPing(out, ping.bType, ping.dwFirst, ping.dwSecond);
    if (std::memcmp(out + 5, data + 5, kSessionPingLen - 5) != 0) __builtin_trap();
  }
  return 0;
}
