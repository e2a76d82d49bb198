#pragma once
// Builds and sends every session packet. One writer is shared by all sessions, the
// connector, the reconnector, the server selector and the manager: it holds only its
// two bound interfaces (set once by Init before any other thread uses it) and builds
// each packet on the caller's stack or in a buffer of its own, so any thread may call
// it at any time without a lock.
#include <cstdint>

#include "base/wtypes.h"
#include "gantrel/framework/imemoryallocator.h"

class ISessionSecurity;
class IWNetwork;

class CMsgWriter {
 public:
  CMsgWriter() = default;
  virtual ~CMsgWriter() = default;
  CMsgWriter(const CMsgWriter&) = delete;
  CMsgWriter& operator=(const CMsgWriter&) = delete;

  bool Init(IWNetwork* network, IMemoryAllocator* allocator);
  void Release();

  // Builders: a new buffer holding the whole packet (held once by the caller), null
  // when no buffer can be had.
  IWBuffer* MakeSessionRequest(uint16_t wDstApplicationID, uint16_t wSrcSessionID, uint8_t bSessionType);
  IWBuffer* MakeSessionReconnect(uint16_t wDstSessionID, uint8_t bVersion, uint16_t wApplicationID,
                                       uint16_t wSrcSessionID, uint8_t bSessionType, uint8_t bSecurityType,
                                       uint16_t wLastRecvSeq);
  // Any session type but SESSION_TYPE_RELIABLE carries no sequence number. The
  // sequence number is also kept as the buffer's user data.
  IWBuffer* MakeSessionData(uint16_t wDstSessionID, uint8_t bVersion, uint16_t wSeq, ISessionSecurity* security,
                                  uint8_t bSessionType, const uint8_t* pData, uint32_t dwDataLen);

  // Writers: build on the stack and send at once.
  HRESULT WriteSessionReply(uint16_t wDstSessionID, uint16_t wOwnSessionID, uint8_t bResult, uint8_t bSecurityType,
                            uint16_t wLastRecvSeq, uint32_t sock, bool tcp, uint32_t ip, uint16_t port);
  HRESULT WriteSessionBye(uint16_t wDstSessionID, uint8_t bVersion, uint32_t sock, bool tcp, uint32_t ip,
                          uint16_t port);
  HRESULT WriteSessionHeartbeat(uint16_t wDstSessionID, uint8_t bVersion, uint32_t sock, bool tcp, uint32_t ip,
                                uint16_t port);
  HRESULT WriteSessionHeartbeatAck(uint16_t wDstSessionID, uint8_t bVersion, uint32_t sock, bool tcp, uint32_t ip,
                                   uint16_t port);
  HRESULT WriteSessionAck(uint16_t wDstSessionID, uint8_t bVersion, uint16_t wLastRecvSeq, uint32_t sock, bool tcp,
                          uint32_t ip, uint16_t port);
  // The address value written is `ip` itself; the tick is taken now.
  HRESULT WriteSessionPing(uint32_t sock, uint32_t ip, uint16_t port);
  HRESULT WriteSessionPingReply(uint32_t sock, uint32_t first, uint32_t second, uint32_t ip, uint16_t port);
  HRESULT WriteBuffer(IWBuffer* buffer, uint32_t sock, bool tcp, uint32_t ip, uint16_t port);
  // The one send path: S_OK, E_INVALIDARG, E_PENDING (queue full, nothing taken),
  // control packets (bye, heartbeat, heartbeat ack) go past a full TCP send queue;
  // E_HANDLE (socket 0), E_POINTER (no socket layer) or E_FAIL.
  HRESULT WriteData(const uint8_t* data, uint32_t len, uint32_t sock, bool tcp, uint32_t ip, uint16_t port,
                    bool control);

 private:
  HRESULT WriteHeadOnly(uint8_t type, uint16_t wDstSessionID, uint8_t bVersion, uint32_t sock, bool tcp, uint32_t ip,
                        uint16_t port);

  IWNetwork* m_pNetwork = nullptr;
  IMemoryAllocator* m_pAllocator = nullptr;
};
