#pragma once
// The main pump (kind 0) and its host (kind 1). The host binds a pump to the process
// main loop (platform/main_loop.h); once bound, every post becomes one main-loop task
// that delivers the oldest queued record, so records arrive in order, on the thread that
// pumps the loop, only while it is pumped. Unbound, posts are refused.
//
// Threads: Post from any thread; SetHost, Stop and the handler table from the thread
// that owns the pump. The queue state is shared with the loop's tasks, which may run
// after the pump is gone: they then find it stopped and do nothing. m_mutex guards it.
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "platform/main_loop.h"
#include "windows/client/base/MsgPump.h"
#include "windows/client/standins/PumpHandlers.h"
#include "windows/client/standins/StandinObject.h"

namespace standins {

class PumpHost final : public StandinObject {
 public:
  explicit PumpHost(platform::MainLoop* loop) : m_loop(loop) {}
  void* Handle() override { return this; }
  platform::MainLoop* Loop() const { return m_loop; }

 private:
  platform::MainLoop* const m_loop;
};

class MainLoopPump final : public commonutil::IMsgPump, public StandinObject {
 public:
  MainLoopPump();
  ~MainLoopPump() override;
  void* Handle() override { return static_cast<commonutil::IMsgPump*>(this); }

  int Reserved0() override { return 0; }
  int Reserved1() override { return 0; }
  // host: a PumpHost made by the same factory, or null.
  int SetHost(void* host) override;
  int Reserved2() override { return 0; }
  int Post(uint32_t type, uint32_t key, commonutil::Message* message, uint32_t reserved) override;
  int AddHandler(commonutil::IMsgHandler* handler) override;
  int MapHandler(uint32_t key, commonutil::IMsgHandler* handler) override;
  void UnmapHandler(uint32_t key) override;
  void RemoveHandler(commonutil::IMsgHandler* handler) override;
  void Stop() override;

 private:
  struct Queued {
    uint32_t type;
    uint32_t key;
    commonutil::Message* message;
  };
  struct State {
    std::mutex mutex;
    platform::MainLoop* loop = nullptr;  // guarded by mutex
    bool stopped = false;                // guarded by mutex
    std::deque<Queued> queue;            // guarded by mutex
    PumpHandlers handlers;
    void DeliverOldest();
  };
  std::shared_ptr<State> m_state;
};

}  // namespace standins
