#pragma once
// The core's message bus: any thread posts a HandlerMsg; the main loop delivers it on
// the main thread to every registered MsgHandler, in posting order (message 1126 goes
// to the object its code names instead). Records come from a pool that grows by 100
// and return to it after delivery; no handler keeps the pointer.
//
// Threads: PostMsg from any thread, never waiting for the main thread. Register and
// Unregister from any thread, under the bus lock (recursive). Delivery calls every
// handler while holding that lock: a handler may register, unregister or post while it
// handles, but a register or unregister from another thread waits until the delivery
// in progress ends, so a handler must never wait for a thread that may be registering
// or unregistering (it would deadlock). Destroy the bus on the main thread or once its
// loop stopped; deliveries still queued then are dropped.
#include <cstdint>
#include <vector>

#include "base/WElementAllocator.h"
#include "base/WLock.h"

namespace platform {
class MainLoop;
}

struct HandlerMsg {
  uint32_t msgId = 0;
  uint64_t code = 0;   // message 1126: pointer to a HandlerMsgCallback
  uint64_t param = 0;  // message 200: the session id in the low 16 bits
  void* pointer = nullptr;
  uint64_t extra = 0;  // a notify's third value: the screen-share host's notify code (206)
};

class MsgHandler {
 public:
  // True when the message was for this receiver.
  virtual bool HandleMsg(HandlerMsg* msg) = 0;
  virtual ~MsgHandler() = default;
};

// The receiver named by a message 1126.
class HandlerMsgCallback {
 public:
  virtual ~HandlerMsgCallback() = default;
  virtual void OnHandlerMsg(HandlerMsg* msg) = 0;
};

enum : uint32_t {
  BUS_MSG_SESSION = 200,
  BUS_MSG_STATE_EVENT = 1125,
  BUS_MSG_CALLBACK = 1126,
};

class MsgMgr : public MsgHandler {
 public:
  static constexpr int kPoolStep = 100;

  // The process's bus, on the process's main loop.
  static MsgMgr* GetInstance();

  explicit MsgMgr(platform::MainLoop& loop);
  ~MsgMgr() override;
  MsgMgr(const MsgMgr&) = delete;
  MsgMgr& operator=(const MsgMgr&) = delete;

  void PostMsg(uint32_t msgId, uint64_t code, uint64_t param, void* pointer, uint64_t extra = 0);
  void RegisterHandler(MsgHandler* handler);
  // Removes every entry of the handler.
  void UnregisterHandler(MsgHandler* handler);
  // Main-thread delivery; false only for a null record. The record goes back to the pool.
  bool HandleMsg(HandlerMsg* msg) override;

  // Handlers registered now (duplicates counted).
  size_t HandlerCount();
  // Records the pool has made so far (it grows by kPoolStep).
  int GetPoolTotal() { return m_pool.GetTotal(); }

 private:
  struct Bridge;
  static void OnMainThread(void* bridge, void* msg);

  WBASELIB::WElementAllocator<HandlerMsg> m_pool{kPoolStep};
  WBASELIB::WLock m_lock;
  std::vector<MsgHandler*> m_handlers;  // guarded by m_lock; registration order, duplicates kept
  platform::MainLoop& m_loop;
  // Shared with every queued delivery; outlives the bus until the last one ran.
  Bridge* m_bridge;
};
