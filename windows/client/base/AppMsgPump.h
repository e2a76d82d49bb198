#pragma once
// The client's wrapper round one pump: a pool of message records, posting to the
// handlers registered with the pump, and framework callbacks (mode 5 descriptors) turned
// into posted messages through one process-wide registry of callback entries.
//
// Threads: Attach, MapHandler, MakeCallback, Detach and Release on the thread that owns
// the wrapper; PostMsg and OnCallback from any thread. m_lock guards the pump, the host
// and the pool pointer, and is held across the pump's Post, so once Detach has taken the
// pump no post is still entering it. The registry has its own lock: a callback reads its
// entry and posts under it (shared), and clearing waits for callbacks in flight
// (exclusive), so a wrapper detached is never reached by a callback afterwards.
// Lock order: registry, then a wrapper's m_lock. No handler runs under either.
#include <cstdint>
#include <memory>
#include <mutex>

#include "base/WBaseNotify.h"
#include "base/WElementAllocator.h"
#include "base/WPoolCounts.h"
#include "windows/client/base/MsgPump.h"

namespace commonutil {

class AppMsgPump;

// Records for one wrapper; grows by 100 whenever empty. Any thread.
class MessagePool {
 public:
  static constexpr int kGrowBy = 100;
  // A cleared record that knows this pool, or null when the pool cannot grow.
  Message* Take();
  void Give(Message* message);
  WBASELIB::WPoolCounts Counts() { return m_records.GetCounts(); }
  int Total() { return m_records.GetTotal(); }

 private:
  WBASELIB::WElementAllocator<Message> m_records{kGrowBy};
};

// One callback entry: cleared (key 0, no wrapper) instead of freed, so its address, the
// callback's user value, stays valid for the life of the process.
struct MsgCallbackEntry {
  uint32_t key = 0;
  AppMsgPump* pump = nullptr;
};

class AppMsgPump {
 public:
  AppMsgPump();
  ~AppMsgPump();
  AppMsgPump(const AppMsgPump&) = delete;
  AppMsgPump& operator=(const AppMsgPump&) = delete;

  // Keeps a pump already stored, takes the host, binds the pump to it. False for a null
  // pump or when the pump refuses the host.
  bool Attach(IMsgPump* pump, void* host);
  // False without a pump or a record, or when the pump refuses (the record goes back).
  bool PostMsg(uint32_t key, uint32_t type, uint64_t value1, uint64_t value2, void* payload);
  // A new registry entry {key, this wrapper}; its address is a callback's user value.
  MsgCallbackEntry* RegisterHandler(uint32_t key);
  // Fills a mode 5 descriptor: OnCallback, the message type, a new entry for key.
  bool MakeCallback(uint32_t type, uint32_t key, WBASE_NOTIFY* notify);
  // False for key 0 or without a pump.
  bool MapHandler(uint32_t key, IMsgHandler* handler);
  // Nothing without a pump.
  void UnmapHandler(uint32_t key);
  // The pump's AddHandler (the handler gets its id) and RemoveHandler (returns once no
  // delivery to it runs on another thread); false / nothing without a pump.
  bool AddHandler(IMsgHandler* handler);
  void RemoveHandler(IMsgHandler* handler);
  // The framework's callback: posts {message, value1, value2} to the entry's wrapper
  // under the entry's key. 0, dropped, for message 0, no user value or a cleared entry.
  static int OnCallback(uint32_t message, uint64_t value1, uint64_t value2, uint32_t reserved, uint64_t user,
                        const WBASE_NOTIFY* notify);
  // Clears this wrapper's registry entries (other wrappers' stay live), stops the pump,
  // unbinds it and forgets it; the pool stays.
  void Detach();
  // Detach, then the pool goes; records still out must not be used after it. Destroying
  // a wrapper releases it unless that was done already.
  void Release();

  // The pool's census (zeros after Release).
  WBASELIB::WPoolCounts PoolCounts();
  int PoolTotal();

 private:
  std::mutex m_lock;
  IMsgPump* m_pump = nullptr;            // guarded by m_lock
  void* m_host = nullptr;                // guarded by m_lock
  std::unique_ptr<MessagePool> m_pool;   // guarded by m_lock
  bool m_released = false;               // guarded by m_lock
};

}  // namespace commonutil
