#pragma once
// The socket layer's process-wide state: the buffer pool every data buffer comes from,
// the event pool, the timer thread of the managers' sweeps and the proxy record.
// Initialized and Release run only on the layer's start and stop path, with no other
// call of the layer running; between them any thread may use the pools (they lock
// themselves) and read the proxy record (copied under its own lock).
#include <cstdint>

#include "base/WTimerManager.h"
#include "gantrel/wnetwork/wnetdefine.h"

namespace WNET_NETWORK {

class CGlobalConfig {
 public:
  static constexpr uint32_t kBufferAlign = 256;
  static constexpr uint32_t kBufferMaxSize = 0x20000;
  static constexpr uint32_t kBufferIncCount = 10;
  static constexpr int kEventPoolGrowth = 10;

  // 0, 6 when a part could not be made, 1 when it could not be set up or started.
  static uint32_t Initialized();
  static uint32_t Release();
  static bool IsStarted();

  // Null while the layer is stopped.
  static WMemoryAllocator* GetMemoryAllocator();
  static WBASELIB::WTimerManager* GetTimerManager();

  // A data buffer of at least `size` bytes from the layer's pool; null while stopped,
  // above the largest block or when memory runs out.
  static WBuffer* AllocBuffer(uint32_t size);
  // A zeroed event from the pool, or null when the pool cannot grow.
  static WNET_EVENT* AllocEvent();
  // Tests: the next `events` event and `buffers` buffer allocations of the layer fail as
  // they do when memory runs out.
  static void FailAllocationsForTest(uint32_t events, uint32_t buffers);
  // Releases the event's buffer and returns it to the pool; null is ignored.
  static void FreeEvent(WNET_EVENT* event);
  // What the buffer pool and the event pool hand out and hold (zero while stopped).
  static WBASELIB::WPoolCounts GetBufferPoolCounts();
  static WBASELIB::WPoolCounts GetEventPoolCounts();

  static void SetConfig(const WNET_CONFIG& config);
  static WNET_CONFIG GetConfig();
  static uint32_t GetProxyType();
};

}  // namespace WNET_NETWORK

// Pool access for callers outside the layer; one pool serves both kinds.
WNET_EVENT* WNET_AllocTcpMsg();
WNET_EVENT* WNET_AllocUdpMsg();
uint32_t WNET_FreeTcpMsg(uint32_t sockId, WNET_EVENT* event);
uint32_t WNET_FreeUdpMsg(uint32_t sockId, WNET_EVENT* event);
uint32_t WNET_SetConfig(const WNET_CONFIG* config);
uint32_t WNET_GetConfig(WNET_CONFIG* config);
