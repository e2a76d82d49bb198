#pragma once
// What every session and the session manager's threads share: the framework services,
// the one packet writer, the server selector and the pool of event records. (The socket layer has a type of
// the same name in its own namespace.)
//
// Threads: Init and Uninit run while no session exists and no session-layer thread
// runs; in between the service pointers are read without a lock from every thread. The
// event pool and the selector lock themselves; AllocEvent, FreeEvent and the selector's
// operations may run on any thread. Init starts the selector, Uninit stops it.
#include <atomic>
#include <cstdint>

#include "base/WElementAllocator.h"
#include "gantrel/sessionmanager/MsgWriter.h"
#include "gantrel/sessionmanager/ServerSelector.h"
#include "gantrel/sessionmanager/isessionmanager.h"

class IConfigCenter;
class IJwTimerManager;
class IMemoryAllocator;
class IWNetwork;

class CGlobalConfig {
 public:
  CGlobalConfig() = default;
  virtual ~CGlobalConfig();
  CGlobalConfig(const CGlobalConfig&) = delete;
  CGlobalConfig& operator=(const CGlobalConfig&) = delete;

  // E_POINTER for a null framework; else the first failed query's answer (services
  // obtained before it stay held until Uninit).
  HRESULT Init(IUnknown* framework, uint8_t bServerMode);
  void Uninit();

  // A cleared record, or null when the pool cannot grow.
  SESSION_EVENT2* AllocEvent();
  // Returns the record and whatever owns its payload; null is ignored.
  void FreeEvent(SESSION_EVENT2* event);

  // An event that a full or closed queue refused.
  void CountDroppedEvent() { m_droppedEvents.fetch_add(1, std::memory_order_relaxed); }
  uint64_t GetDroppedEvents() const { return m_droppedEvents.load(std::memory_order_relaxed); }
  WBASELIB::WPoolCounts GetEventPoolCounts() { return m_eventPool.GetCounts(); }

  IWNetwork* m_pNetwork = nullptr;
  IMemoryAllocator* m_pMemoryAllocator = nullptr;
  IConfigCenter* m_pConfigCenter = nullptr;  // null when the framework has none
  IJwTimerManager* m_pTimerManager = nullptr;  // the sessions' timers
  CMsgWriter m_msgWriter;
  CServerSelector m_serverSelector;
  uint8_t m_bServerMode = 0;

 private:
  WBASELIB::WElementAllocator<SESSION_EVENT2> m_eventPool{100};
  std::atomic<uint64_t> m_droppedEvents{0};
};
