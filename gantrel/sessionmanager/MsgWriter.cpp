#include "gantrel/sessionmanager/MsgWriter.h"

#include "base/WClock.h"
#include "gantrel/sessionmanager/SessionLog.h"
#include "gantrel/sessionmanager/SessionPacket.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "gantrel/wnetwork/iwnetwork.h"
#include "gantrel/wnetwork/wnetdefine.h"

namespace {

constexpr uint32_t kRequestBufferLen = 266;

uint32_t BufferSize(IWBuffer* buffer) {
  uint32_t size = 0;
  buffer->GetBufferSize(&size);
  return size;
}

}  // namespace

bool CMsgWriter::Init(IWNetwork* network, IMemoryAllocator* allocator) {
  if (network == nullptr || allocator == nullptr) return false;
  m_pNetwork = network;
  m_pAllocator = allocator;
  return true;
}

void CMsgWriter::Release() {
  m_pNetwork = nullptr;
  m_pAllocator = nullptr;
}

IWBuffer* CMsgWriter::MakeSessionRequest(uint16_t wDstApplicationID, uint16_t wSrcSessionID,
                                               uint8_t bSessionType) {
  if (m_pAllocator == nullptr) return nullptr;
  IWBuffer* buffer = AllocWBuffer(m_pAllocator, kRequestBufferLen);
  if (buffer == nullptr) return nullptr;
  uint8_t* p = buffer->Buffer();
  const uint32_t count = GetSupportedSecurityTypes(p + kSessionRequestFixedLen, GetMaxSecurityTypeCount());
  const uint16_t size = uint16_t(kSessionRequestFixedLen + count);
  EncodeSessionHead(p, size, 0, kSessionProtocolVersion, SESSION_PACKET_REQUEST);
  p[5] = uint8_t((count << 4) | (bSessionType & 0x0f));
  WriteBe16(p + 6, wDstApplicationID);
  WriteBe16(p + 8, wSrcSessionID);
  buffer->SetDataLen(size);
  return buffer;
}

IWBuffer* CMsgWriter::MakeSessionReconnect(uint16_t wDstSessionID, uint8_t bVersion, uint16_t wApplicationID,
                                                 uint16_t wSrcSessionID, uint8_t bSessionType, uint8_t bSecurityType,
                                                 uint16_t wLastRecvSeq) {
  if (m_pAllocator == nullptr) return nullptr;
  IWBuffer* buffer = AllocWBuffer(m_pAllocator, kSessionReconnectLen);
  if (buffer == nullptr) return nullptr;
  EncodeSessionReconnect(buffer->Buffer(), wDstSessionID, bVersion, wApplicationID, wSrcSessionID, bSessionType,
                         bSecurityType, wLastRecvSeq);
  buffer->SetDataLen(kSessionReconnectLen);
  return buffer;
}

IWBuffer* CMsgWriter::MakeSessionData(uint16_t wDstSessionID, uint8_t bVersion, uint16_t wSeq,
                                            ISessionSecurity* security, uint8_t bSessionType, const uint8_t* pData,
                                            uint32_t dwDataLen) {
  if (m_pAllocator == nullptr) return nullptr;
  const uint32_t headLen = bSessionType == SESSION_TYPE_RELIABLE ? kSessionReliableHeadLen : kSessionHeadLen;
  const uint8_t securityType = security ? security->GetSecurityType() : uint8_t(SESSION_SECURITY_NONE);
  const bool block = securityType == SESSION_SECURITY_AES_ECB || securityType == SESSION_SECURITY_SM4_ECB;
  const uint64_t bodyLen = block ? uint64_t(SessionBlockCipherTextLen(dwDataLen)) : dwDataLen;
  const uint64_t size = headLen + bodyLen;
  // The size field is 16 bits: a larger packet cannot be framed.
  if ((block && bodyLen == 0) || size > kSessionMaxPacketLen) {
    SESS_LOG(SESS_LOG_TRACE, "MakeSessionData packet too large,dst sessionid = %d,size = %llu.\n", int(wDstSessionID),
             static_cast<unsigned long long>(headLen + uint64_t(dwDataLen)));
    return nullptr;
  }
  WBufferRef buffer(AllocWBuffer(m_pAllocator, uint32_t(size)));
  if (!buffer) {
    SESS_LOG(SESS_LOG_TRACE, "MakeSessionData alloc memory failed,dst sessionid = %d,size = %d.\n", int(wDstSessionID),
             int(size));
    return nullptr;
  }
  uint8_t* p = buffer->Buffer();
  EncodeSessionHead(p, uint16_t(size), wDstSessionID, bVersion, SESSION_PACKET_DATA);
  if (bSessionType == SESSION_TYPE_RELIABLE) {
    WriteBe16(p + 5, wSeq);
    buffer->SetUserData(reinterpret_cast<void*>(uintptr_t(wSeq)));
  }
  buffer->SetDataLen(headLen);
  if (securityType != SESSION_SECURITY_NONE) {
    uint32_t inUsed = 0;
    uint32_t outUsed = 0;
    // An empty message still goes through the cipher (block modes add their length byte).
    static const uint8_t kNothing = 0;
    if (!security->Encrypt(dwDataLen ? pData : &kNothing, dwDataLen, &inUsed, p + headLen, BufferSize(buffer.get()) - headLen, &outUsed)) {
      SESS_LOG(SESS_LOG_TRACE, "MakeSessionData encrypt data failed,dst sessionid = %d,size = %d,security type = %d.\n",
               int(wDstSessionID), int(size), int(securityType));
      return nullptr;
    }
    buffer->SetDataLen(headLen + outUsed);
  } else if (dwDataLen > 0 && FAILED(buffer->AppendData(pData, dwDataLen))) {
    return nullptr;
  }
  return buffer.release();
}

HRESULT CMsgWriter::WriteSessionReply(uint16_t wDstSessionID, uint16_t wOwnSessionID, uint8_t bResult,
                                      uint8_t bSecurityType, uint16_t wLastRecvSeq, uint32_t sock, bool tcp,
                                      uint32_t ip, uint16_t port) {
  uint8_t packet[kSessionReplyLen];
  EncodeSessionReply(packet, wDstSessionID, wOwnSessionID, bResult, bSecurityType, wLastRecvSeq);
  return WriteData(packet, sizeof(packet), sock, tcp, ip, port, false);
}

HRESULT CMsgWriter::WriteHeadOnly(uint8_t type, uint16_t wDstSessionID, uint8_t bVersion, uint32_t sock, bool tcp,
                                  uint32_t ip, uint16_t port) {
  uint8_t packet[kSessionHeadLen];
  EncodeSessionHead(packet, kSessionHeadLen, wDstSessionID, bVersion, type);
  return WriteData(packet, sizeof(packet), sock, tcp, ip, port, true);
}

HRESULT CMsgWriter::WriteSessionBye(uint16_t wDstSessionID, uint8_t bVersion, uint32_t sock, bool tcp, uint32_t ip,
                                    uint16_t port) {
  return WriteHeadOnly(SESSION_PACKET_BYE, wDstSessionID, bVersion, sock, tcp, ip, port);
}

HRESULT CMsgWriter::WriteSessionHeartbeat(uint16_t wDstSessionID, uint8_t bVersion, uint32_t sock, bool tcp,
                                          uint32_t ip, uint16_t port) {
  return WriteHeadOnly(SESSION_PACKET_HEARTBEAT, wDstSessionID, bVersion, sock, tcp, ip, port);
}

HRESULT CMsgWriter::WriteSessionHeartbeatAck(uint16_t wDstSessionID, uint8_t bVersion, uint32_t sock, bool tcp,
                                             uint32_t ip, uint16_t port) {
  return WriteHeadOnly(SESSION_PACKET_HEARTBEATACK, wDstSessionID, bVersion, sock, tcp, ip, port);
}

HRESULT CMsgWriter::WriteSessionAck(uint16_t wDstSessionID, uint8_t bVersion, uint16_t wLastRecvSeq, uint32_t sock,
                                    bool tcp, uint32_t ip, uint16_t port) {
  uint8_t packet[kSessionAckLen];
  EncodeSessionAck(packet, wDstSessionID, bVersion, wLastRecvSeq);
  return WriteData(packet, sizeof(packet), sock, tcp, ip, port, false);
}

HRESULT CMsgWriter::WriteSessionPing(uint32_t sock, uint32_t ip, uint16_t port) {
  uint8_t packet[kSessionPingLen];
  EncodeSessionPing(packet, SESSION_PACKET_PING, ip, WBASELIB::WGetTickCount());
  return WriteData(packet, sizeof(packet), sock, false, ip, port, false);
}

HRESULT CMsgWriter::WriteSessionPingReply(uint32_t sock, uint32_t first, uint32_t second, uint32_t ip,
                                          uint16_t port) {
  uint8_t packet[kSessionPingLen];
  EncodeSessionPing(packet, SESSION_PACKET_PINGREPLY, first, second);
  return WriteData(packet, sizeof(packet), sock, false, ip, port, false);
}

HRESULT CMsgWriter::WriteBuffer(IWBuffer* buffer, uint32_t sock, bool tcp, uint32_t ip, uint16_t port) {
  if (buffer == nullptr) return E_POINTER;
  return WriteData(buffer->Buffer(), buffer->DataLen(), sock, tcp, ip, port, false);
}

HRESULT CMsgWriter::WriteData(const uint8_t* data, uint32_t len, uint32_t sock, bool tcp, uint32_t ip, uint16_t port,
                              bool control) {
  if (sock == 0) return E_HANDLE;
  if (m_pNetwork == nullptr) return E_POINTER;
  uint32_t result;
  if (tcp) {
    result = control ? m_pNetwork->ForceSendTcpData(sock, data, len) : m_pNetwork->SendTcpData(sock, data, len);
  } else {
    result = m_pNetwork->SendUdpData(sock, data, len, ip, port);
  }
  switch (result) {
    case WNET_NETWORK::WNET_OK:
      return S_OK;
    case WNET_NETWORK::WNET_INVALID_ARG:
      return E_INVALIDARG;
    case WNET_NETWORK::WNET_SEND_PENDING:
      return E_PENDING;
    default:
      return E_FAIL;
  }
}
