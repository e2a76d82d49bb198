#pragma once
// Builds and sends every session packet. One writer is shared by all sessions, the
// connector, the reconnector, the server selector and the manager: it holds only its
// two bound interfaces (set once by Init before any other thread uses it) and builds
// each packet on the caller's stack or in a buffer of its own, so any thread may call
// it at any time without a lock.
#include <cstdint>

#include "base/wtypes.h"
#include "gantrel/sessionmanager/SessionBuffer.h"

class ISessionSecurity;

// Socket-layer answers of the send operations below.
enum : uint32_t { SESSION_NET_OK = 0, SESSION_NET_BAD_ARGUMENT = 5, SESSION_NET_QUEUE_FULL = 8 };

// What the writer needs of the socket layer; the session manager binds it to the
// socket layer's component. The answers are the socket layer's codes above.
class ISessionNetSender {
 public:
  virtual uint32_t SendTcpData(uint32_t sock, const uint8_t* data, uint32_t len) = 0;
  // The separate send for control packets (bye, heartbeat, heartbeat ack).
  virtual uint32_t SendTcpControlData(uint32_t sock, const uint8_t* data, uint32_t len) = 0;
  virtual uint32_t SendUdpData(uint32_t sock, const uint8_t* data, uint32_t len, uint32_t ip, uint16_t port) = 0;

 protected:
  ~ISessionNetSender() = default;
};

constexpr HRESULT E_PENDING = HRESULT(0x8000000Au);
constexpr HRESULT E_HANDLE = HRESULT(0x80070006u);

class CMsgWriter {
 public:
  CMsgWriter() = default;
  virtual ~CMsgWriter() = default;
  CMsgWriter(const CMsgWriter&) = delete;
  CMsgWriter& operator=(const CMsgWriter&) = delete;

  bool Init(ISessionNetSender* network, ISessionBufferAllocator* allocator);
  void Release();

  // Builders: a new buffer holding the whole packet (held once by the caller), null
  // when no buffer can be had.
  ISessionBuffer* MakeSessionRequest(uint16_t wDstApplicationID, uint16_t wSrcSessionID, uint8_t bSessionType);
  ISessionBuffer* MakeSessionReconnect(uint16_t wDstSessionID, uint8_t bVersion, uint16_t wApplicationID,
                                       uint16_t wSrcSessionID, uint8_t bSessionType, uint8_t bSecurityType,
                                       uint16_t wLastRecvSeq);
  // Any session type but SESSION_TYPE_RELIABLE carries no sequence number. The
  // sequence number is also kept as the buffer's user data.
  ISessionBuffer* MakeSessionData(uint16_t wDstSessionID, uint8_t bVersion, uint16_t wSeq, ISessionSecurity* security,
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
  HRESULT WriteBuffer(ISessionBuffer* buffer, uint32_t sock, bool tcp, uint32_t ip, uint16_t port);
  // The one send path: S_OK, E_INVALIDARG, E_PENDING (queue full, nothing taken),
  // E_HANDLE (socket 0), E_POINTER (no socket layer) or E_FAIL.
  HRESULT WriteData(const uint8_t* data, uint32_t len, uint32_t sock, bool tcp, uint32_t ip, uint16_t port,
                    bool control);

 private:
  HRESULT WriteHeadOnly(uint8_t type, uint16_t wDstSessionID, uint8_t bVersion, uint32_t sock, bool tcp, uint32_t ip,
                        uint16_t port);

  ISessionNetSender* m_pNetwork = nullptr;
  ISessionBufferAllocator* m_pAllocator = nullptr;
};
