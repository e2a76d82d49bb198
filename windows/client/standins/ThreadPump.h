#pragma once
// A pump with a thread of its own (kind 2): posts go to the thread's queue and are
// delivered on it in order. It needs no host. Stop from another thread joins the
// thread; from a handler on it, the thread ends once that handler returns. Records
// still queued then go back to their pools.
//
// Threads: Post from any thread; the rest on the owner's thread or a handler's.
// m_postLock makes the stopped check and the queueing of a post one step.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "base/WThread.h"
#include "windows/client/base/MsgPump.h"
#include "windows/client/standins/PumpHandlers.h"
#include "windows/client/standins/StandinObject.h"

namespace standins {

class ThreadPump final : public commonutil::IMsgPump, public WBASELIB::WThread, public StandinObject {
 public:
  ThreadPump() = default;
  ~ThreadPump() override;
  void* Handle() override { return static_cast<commonutil::IMsgPump*>(this); }
  // False when the system gives no thread.
  bool Start() { return StartThread() != 0; }

  int Reserved0() override { return 0; }
  int Reserved1() override { return 0; }
  int SetHost(void*) override { return 1; }
  int Reserved2() override { return 0; }
  int Post(uint32_t type, uint32_t key, commonutil::Message* message, uint32_t reserved) override;
  int AddHandler(commonutil::IMsgHandler* handler) override { return m_handlers.Add(handler); }
  int MapHandler(uint32_t key, commonutil::IMsgHandler* handler) override { return m_handlers.Map(key, handler); }
  void UnmapHandler(uint32_t key) override { m_handlers.Unmap(key); }
  void RemoveHandler(commonutil::IMsgHandler* handler) override { m_handlers.Remove(handler); }
  void Stop() override;

  int ThreadProcEx() override;
  void DiscardMessage(const WBASE_MSG& msg) override;

 private:
  static constexpr uint32_t kDeliver = 1;
  // Set under m_postLock, so no post enters the queue once Stop has emptied it.
  std::mutex m_postLock;
  std::atomic<bool> m_stopped{false};
  PumpHandlers m_handlers;
};

}  // namespace standins
