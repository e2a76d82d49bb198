#pragma once
// The UDP manager as the entry layer sees it. The UDP sockets are not part of this
// build yet: CreateEventUdpManager answers null, the layer then runs without UDP and
// every UDP method of IWNetwork answers 17 (manager missing), CreateUdpSock 0.
#include <cstdint>
#include <memory>

#include "base/WBaseNotify.h"
#include "base/WMemoryAllocator.h"
#include "base/WTimerManager.h"

struct WNET_EVENT;

namespace WNET_NETWORK {

class IUdpManager {
 public:
  virtual ~IUdpManager() = default;
  virtual uint32_t SetSockUserData(uint32_t id, uint64_t value) = 0;
  virtual uint32_t GetSockOpt(uint32_t id, int32_t option, void* value, int32_t* length) = 0;
  virtual uint32_t SetSockOpt(uint32_t id, int32_t option, const void* value, int32_t* length) = 0;
  virtual WNET_EVENT* PopupMsg(uint32_t id, uint32_t wait) = 0;
  virtual uint32_t LeaveGroup(uint32_t id, uint32_t groupIp) = 0;
  virtual uint32_t JoinGroup(uint32_t id, uint32_t groupIp) = 0;
  virtual uint32_t SetSockNotify(uint32_t id, const WBASE_NOTIFY* notify) = 0;
  virtual uint32_t SendData(uint32_t id, const void* data, uint32_t length, uint32_t ip, uint16_t port) = 0;
  virtual uint32_t CloseSock(uint32_t id) = 0;
  virtual uint32_t CreateSock(uint32_t ip, uint16_t port, bool asyncSend, const WBASE_NOTIFY* notify,
                              uint64_t userValue) = 0;
  virtual void Stop() = 0;
  virtual uint32_t Start(WBASELIB::WMemoryAllocator* allocator, WBASELIB::WTimerManager* timers,
                         uint32_t maxSocks) = 0;
  virtual void SetPacedSend(bool paced, uint32_t bitrate) = 0;
  virtual uint32_t GetStatistics(uint32_t* packetsSent, uint32_t* packetsRecv, uint32_t* bytesSent,
                                 uint32_t* bytesRecv) = 0;
};

// The manager WNET_Init starts when UDP is wanted; null while UDP is not built.
std::unique_ptr<IUdpManager> CreateEventUdpManager();

}  // namespace WNET_NETWORK
