#pragma once
// IWNetwork: the socket layer as a framework service. Every method forwards to the
// entry function of the same name with the prefix WNET_ (wnetwork.h); a method whose
// manager is missing gives the fixed answer the entry function documents. Slot order is
// the declaration order. IPv4 addresses are network order, ports host order.
#include <cstdint>

#include "base/WBaseNotify.h"
#include "gantrel/framework/frameunknown.h"

struct WNET_CONFIG;
struct WNET_EVENT;

// ECAE2E31-47F3-4365-9552-158C0C727CFB
inline constexpr IID IID_IWNetwork = {0xECAE2E31, 0x47F3, 0x4365, {0x95, 0x52, 0x15, 0x8C, 0x0C, 0x72, 0x7C, 0xFB}};

class IWNetwork : public IUnknown {
 public:
  virtual uint32_t SetConfig(const WNET_CONFIG* config) = 0;
  virtual uint32_t TestProxy(const WNET_CONFIG* config, const char* destination, uint16_t destinationPort) = 0;
  // Listen ids 1 to 63; 0 on failure.
  virtual uint32_t AddTcpListen(uint32_t localIp, uint16_t port, const WBASE_NOTIFY* owner) = 0;
  virtual uint32_t RemoveTcpListen(uint32_t listenId) = 0;
  // TCP ids from 256; 0 on failure. Time-out 0 connects in the background (0x1000 or
  // 0x1001 follows), 0xFFFFFFFF blocks, else waits that many milliseconds.
  virtual uint32_t CreateTcpSock(uint32_t remoteIp, uint16_t remotePort, uint32_t timeoutMs,
                                 const WBASE_NOTIFY* owner, uint64_t userValue) = 0;
  virtual uint32_t SetTcpSockNotify(uint32_t id, const WBASE_NOTIFY* notify) = 0;
  virtual uint32_t PauseTcpRecv(uint32_t id, bool pause) = 0;
  virtual uint32_t SetTcpSockUserData(uint32_t id, uint64_t value) = 0;
  virtual uint32_t SendTcpData(uint32_t id, const void* data, uint32_t length) = 0;
  // Ids 1 to 255 pop from listen sockets, others from TCP sockets.
  virtual WNET_EVENT* PopTcpMsg(uint32_t id, uint32_t reserved) = 0;
  virtual uint32_t FreeTcpMsg(uint32_t id, WNET_EVENT* event) = 0;
  virtual uint32_t SetTcpSockOpt(uint32_t id, uint32_t option, const void* value, uint32_t* length) = 0;
  virtual uint32_t GetTcpSockOpt(uint32_t id, uint32_t option, void* value, uint32_t* length) = 0;
  virtual uint32_t CloseTcpSock(uint32_t id) = 0;
  virtual uint32_t CreateUdpSock(uint32_t localIp, uint16_t localPort, bool asyncSend, const WBASE_NOTIFY* owner,
                                 uint64_t userValue) = 0;
  virtual uint32_t SetUdpSockNotify(uint32_t id, const WBASE_NOTIFY* notify) = 0;
  virtual uint32_t SetUdpSockUserData(uint32_t id, uint64_t value) = 0;
  virtual uint32_t JoinUdpGroup(uint32_t id, uint32_t groupIp) = 0;
  virtual uint32_t LeaveUdpGroup(uint32_t id, uint32_t groupIp) = 0;
  virtual uint32_t SendUdpData(uint32_t id, const void* data, uint32_t length, uint32_t remoteIp,
                               uint16_t remotePort) = 0;
  virtual WNET_EVENT* PopUdpMsg(uint32_t id, uint32_t reserved) = 0;
  virtual uint32_t FreeUdpMsg(uint32_t id, WNET_EVENT* event) = 0;
  virtual uint32_t SetUdpSockOpt(uint32_t id, uint32_t option, const void* value, uint32_t* length) = 0;
  virtual uint32_t GetUdpSockOpt(uint32_t id, uint32_t option, void* value, uint32_t* length) = 0;
  virtual uint32_t CloseUdpSock(uint32_t id) = 0;
  // Pacing for UDP sockets created afterwards, at bitrate bits per second. Pacing at a
  // rate of 0 is refused with 5 and changes nothing.
  virtual uint32_t SetUdpPacedSend(bool paced, uint32_t bitrate) = 0;
  virtual uint32_t Ping(uint32_t targetIp, const WBASE_NOTIFY* owner) = 0;
  virtual uint32_t GetPingResult(uint32_t targetIp, uint32_t* minimum, uint32_t* maximum, uint32_t* average) = 0;
  virtual uint32_t CancelPing(uint32_t targetIp, const WBASE_NOTIFY* owner) = 0;
  virtual WNET_EVENT* AllocTcpMsg() = 0;
  virtual WNET_EVENT* AllocUdpMsg() = 0;
  virtual uint32_t GetConfig(WNET_CONFIG* out) = 0;
  virtual uint32_t ForceSendTcpData(uint32_t id, const void* data, uint32_t length) = 0;
  // 1 when a probe socket could be made, 0 otherwise.
  virtual uint32_t GetLocalAddress(uint32_t* localIp, uint16_t* localPort, const uint32_t* remoteIp,
                                   const uint16_t* remotePort) = 0;
  virtual uint32_t GetStatistics(uint32_t tcp[4], uint32_t udp[4]) = 0;
  // While held (nesting), sends on the TCP socket are queued and leave together, in
  // one gathered write, when the last hold is released.
  virtual uint32_t HoldTcpSend(uint32_t id, bool hold) = 0;

 protected:
  ~IWNetwork() = default;
};
