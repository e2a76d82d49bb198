#pragma once
// The framework's timer service as its users see it: timer objects the caller owns
// (IJwTimerManager) and periodic timers known only by an id (ITimerAllocator). Expiries
// arrive through the caller's WBASE_NOTIFY, on the timer thread, without the timer
// service's lock: targets should be short; they may start, stop or destroy timers, their
// own included. Stopping or freeing a timer from another thread waits while its target
// runs, so a caller must not hold a lock that the target takes.
#include <cstdint>
#include <memory>

#include "base/WBaseNotify.h"
#include "gantrel/framework/frameunknown.h"

// E6450B00-EA77-4FDB-B1BD-B4951130214E
inline constexpr IID IID_IJwTimerManager = {
    0xE6450B00, 0xEA77, 0x4FDB, {0xB1, 0xBD, 0xB4, 0x95, 0x11, 0x30, 0x21, 0x4E}};
// 270A386D-8E0B-4815-815A-ABDFCFE7368F
inline constexpr IID IID_ITimerAllocator = {
    0x270A386D, 0x8E0B, 0x4815, {0x81, 0x5A, 0xAB, 0xDF, 0xCF, 0xE7, 0x36, 0x8F}};

// Target of a mode 4 notify: the record's pNotifyObj must hold exactly an IWTimer*.
// Delivered when OnTimer answers S_OK.
class IWTimer {
 public:
  virtual HRESULT OnTimer(uint32_t id) = 0;

 protected:
  ~IWTimer() = default;
};

// Whom to tell on expiry, and a value passed along with the id. Mode 5 targets are called
// as (nMessage, id, nParam, 0, nUserData, record); a thread notify (GetThreadNotify) thus
// posts {nMessage, id, nParam} to its thread. Mode 6 sends {id, nParam, id}.
struct JwTimerNotify {
  WBASE_NOTIFY Notify;
  uint64_t nParam = 0;
};

// Ids seen by targets: 0xFF000000 + slot for a single timer, (group << 24) + index in a group.
constexpr uint32_t kJwSingleTimerIdBase = 0xFF000000u;

// A single timer, idle until started. Destroying it frees its slot. It must go before
// the timer manager does.
class IJwTimer {
 public:
  // mode 0 one-shot, 1 periodic. False for mode above 1, interval above 2,621,430 ms or a
  // periodic interval below 10 ms. Restarting reschedules.
  virtual bool Start(uint32_t mode, uint32_t intervalMs, const JwTimerNotify* notify) = 0;
  // True when it was scheduled.
  virtual bool Stop() = 0;
  virtual bool IsActive() = 0;
  virtual bool IsMine(uint32_t id) = 0;
  virtual ~IJwTimer() = default;
};

// A numbered group of timers started by index. Destroying it frees the group.
class IJwGroupTimer {
 public:
  virtual bool Start(uint16_t index, uint32_t mode, uint32_t intervalMs, const JwTimerNotify* notify) = 0;
  virtual bool Stop(uint16_t index) = 0;
  virtual bool IsActive(uint16_t index) = 0;
  // The id's top byte is this group.
  virtual bool IsMine(uint32_t id) = 0;
  virtual uint16_t IndexOf(uint32_t id) = 0;
  virtual ~IJwGroupTimer() = default;
};

class IJwTimerManager : public IUnknown {
 public:
  // Empty when no slot is free.
  virtual std::shared_ptr<IJwTimer> CreateTimer() = 0;
  // Empty for group 200 and above, a group in use, count 0, above 60,000 or the free slots.
  virtual std::shared_ptr<IJwGroupTimer> CreateGroupTimer(uint8_t group, uint16_t count) = 0;
  // Writes the free slot count to standard output; 1.
  virtual int DumpFreeNodes() = 0;
  // Writes the timers due within 180 s to standard output; 1.
  virtual int DumpTimers() = 0;
  // Empties the caller's pointer; the timer goes with its last holder.
  virtual void DestroyTimer(std::shared_ptr<IJwTimer>& timer) = 0;

 protected:
  ~IJwTimerManager() = default;
};

// The function an ITimerAllocator mode 5 record carries (see MakeTimerAllocatorNotify).
typedef int (*TIMER_ALLOCATOR_CALLBACK)(uint32_t id, uint64_t user);

class ITimerAllocator : public IUnknown {
 public:
  // A periodic timer (at least 100 ms) running until FreeTimer; 0 for a null notify, an
  // interval of 0 or above 2,621,430 ms, or no free slot. A mode 5 record's function has
  // the form TIMER_ALLOCATOR_CALLBACK and is called as (id, nUserData).
  virtual uint32_t MallocTimer(uint32_t intervalMs, const WBASE_NOTIFY* notify) = 0;
  // S_OK, or E_UNEXPECTED for an id that is not a running allocator timer.
  virtual HRESULT FreeTimer(uint32_t id) = 0;

 protected:
  ~ITimerAllocator() = default;
};

// A mode 5 record for MallocTimer that calls fn(id, user) on every expiry.
inline WBASE_NOTIFY MakeTimerAllocatorNotify(TIMER_ALLOCATOR_CALLBACK fn, uint64_t user) {
  WBASE_NOTIFY notify;
  notify.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
  // The record's slot has the mode 5 type; MallocTimer reads it back as fn's own type.
  notify.pCallback = reinterpret_cast<WBASE_NOTIFY_CALLBACK>(reinterpret_cast<void (*)()>(fn));
  notify.nUserData = user;
  return notify;
}
