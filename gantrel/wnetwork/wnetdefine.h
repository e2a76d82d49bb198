#pragma once
// What every piece of the socket layer shares: result codes, event and proxy records,
// the notification of an owner (WNET_Notify), the record of an accepted connection and
// the layer's one log function. Owners see events only as WNET_EVENT*: popped from a
// socket's queue, lent until they hand it back with WNET_FreeTcpMsg/WNET_FreeUdpMsg.
#include <cstdint>
#include <string>

#include "base/WBaseNotify.h"
#include "base/WElementAllocator.h"
#include "base/WMemoryAllocator.h"

namespace WNET_NETWORK {

// Result codes of every operation of the layer.
enum : uint32_t {
  WNET_OK = 0,
  WNET_FAILED = 1,
  WNET_OUT_OF_RANGE = 3,
  WNET_NO_PACKET_POOL = 4,
  WNET_INVALID_ARG = 5,
  WNET_NO_MEMORY = 6,
  WNET_NOT_SUPPORTED = 7,
  WNET_SEND_PENDING = 8,
  WNET_SYSCALL_FAILED = 9,
  WNET_NOT_CONNECTED = 16,
  WNET_NO_MANAGER = 17,
};

}  // namespace WNET_NETWORK

// Proxy kinds of WNET_CONFIG.
enum : uint32_t {
  WNET_PROXY_NONE = 0x4000,
  WNET_PROXY_HTTP = 0x4001,
  WNET_PROXY_SOCKS4 = 0x4002,
  WNET_PROXY_SOCKS5 = 0x4003,
};

enum : uint32_t {
  WNET_EVENT_TCP_CONNECTED = 0x1000,
  WNET_EVENT_TCP_CONNECT_FAILED = 0x1001,
  WNET_EVENT_TCP_SEND_COMPLETE = 0x1002,
  WNET_EVENT_TCP_RECV = 0x1003,
  WNET_EVENT_TCP_CLOSED = 0x1005,
  WNET_EVENT_TCP_ACCEPTED = 0x1006,
  WNET_EVENT_LISTEN_FAILED = 0x1007,
  WNET_EVENT_UDP_CLOSED = 0x1100,
  WNET_EVENT_UDP_RECV = 0x1101,
  WNET_EVENT_PING_RESULT = 0x1200,
};

// The longest datagram a UDP socket sends (relay header included); longer ones are
// refused whole.
inline constexpr uint32_t WNET_UDP_MAX_DATAGRAM = 1440;

// Options of TCP sockets (i32 values) and of listen sockets (0x2006).
enum : uint32_t {
  WNET_OPT_SEND_QUEUE_LIMIT = 0x2000,
  WNET_OPT_RECV_BUFSIZE = 0x2001,
  WNET_OPT_TIMEOUT = 0x2002,
  WNET_OPT_ACCEPT_TIMEOUT = 0x2006,
  WNET_OPT_SYS_SNDBUF = 0x2007,
  WNET_OPT_SYS_RCVBUF = 0x2008,
};

// Proxy configuration; sockets read it when they are created.
struct WNET_CONFIG {
  uint32_t nProxyType = WNET_PROXY_NONE;
  char szProxyAddr[32] = {};  // dotted IPv4 text
  uint16_t wProxyPort = 0;    // host order
  char szUserName[64] = {};
  char szPassword[64] = {};
};

struct WNET_EVENT {
  uint32_t nEventType;
  uint32_t dwSockID;  // for 0x1006: the newly accepted TCP socket
  uint8_t* pData;     // into pBuffer; data events only
  uint32_t dwDataLen;
  uint32_t dwRemoteIP;  // network order
  uint32_t dwLocalIP;   // network order, 0 when unknown
  uint16_t wRemotePort;
  uint16_t wLocalPort;
  uint64_t dwUserData;
  uint64_t dwReserved;
  WBASELIB::WBuffer* pBuffer;  // owned by the event, released by the free
};

namespace WNET_NETWORK {

using WBASELIB::WBuffer;
using WBASELIB::WMemoryAllocator;

// The pooled form: the event followed by the pool's free-list link.
using WNET_EVENT2 = WBASELIB::WElementAllocator<WNET_EVENT>::it;

// One connection taken by the listen manager and handed to the TCP manager.
struct AcceptedSock {
  int32_t nSock = -1;
  WBASE_NOTIFY ownerNotify;  // the listen slot's owner: for the connection once confirmed
  uint32_t dwLocalIP = 0;
  uint16_t wLocalPort = 0;
  uint32_t dwRemoteIP = 0;
  uint16_t wRemotePort = 0;
  uint32_t dwAcceptTime = 0;
  uint32_t dwAcceptTimeout = 0;
  WBASE_NOTIFY managerNotify;  // the listen manager's own, while the connection is accepting
  uint32_t dwListenID = 0;
};

// Where the layer's log lines go ("Network" logger). Installed before the layer starts
// and removed after it stopped; without one nothing is formatted.
class INetLogSink {
 public:
  virtual ~INetLogSink() = default;
  // False when a line of this level would be dropped anyway.
  virtual bool Enabled(int level) = 0;
  virtual void Write(int level, const char* file, int line, const char* text) = 0;
};

void SetNetLogSink(INetLogSink* sink);
INetLogSink* GetNetLogSink();
void NetLog(int level, const char* file, int line, const char* fmt, ...) __attribute__((format(printf, 4, 5)));

constexpr int kNetLogInfo = 2;
constexpr int kNetLogError = 4;

// Dotted text of a network-order IPv4 address, for log lines.
std::string IPv4Text(uint32_t ip);

}  // namespace WNET_NETWORK

#define WNET_LOG(level, ...) ::WNET_NETWORK::NetLog((level), __FILE__, __LINE__, __VA_ARGS__)

// Delivers one notification (param1 = event type, param2 = socket id); false when the
// record is null or the delivery failed (logged). Called by the layer's workers only.
bool WNET_Notify(uint32_t sockId, uint32_t eventType, const WBASE_NOTIFY* notify);
