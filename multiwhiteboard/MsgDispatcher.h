#pragma once
// The whiteboard's worker thread. Session notices, file-transfer events, local
// conversions and user-interface operations are posted through its notify records and
// handled one after another on its thread, so every change to the whiteboard's
// document happens there. Records come from a pool growing by 100; the queue holds at
// most 1,000, and a message posted to a full queue is lost (what it owns is freed).
//
// Threads: posts from any thread; handlers run on the dispatcher thread. Set the
// handlers before messages flow; Stop from any thread.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "base/WElementAllocator.h"
#include "multiwhiteboard/IWBMsgDispatcher.h"

namespace multiwhiteboard {

class MsgDispatcher {
 public:
  static constexpr uint32_t kQueueCapacity = 1000;
  static constexpr int kPoolStep = 100;

  // Starts the thread.
  MsgDispatcher();
  // Stops the thread when it still runs.
  ~MsgDispatcher();
  MsgDispatcher(const MsgDispatcher&) = delete;
  MsgDispatcher& operator=(const MsgDispatcher&) = delete;

  ISessionMsgDispatcher* SessionDispatcher() { return &m_session; }
  IFileManagerMsgDispatcher* FileDispatcher() { return &m_file; }
  ILocalConvertMsgDispatcher* LocalConvertDispatcher() { return &m_convert; }
  IOperateMsgDispatcher* OperateDispatcher() { return &m_operate; }

  // Queues the message; false for a message outside 6001-6004, a stopped dispatcher or
  // a full queue. On false the record's discard (if any) has freed what it owns.
  bool Post(const WBDispatchMsg& msg);
  // Signals the thread, waits for it and drops (freeing) what is still queued. Any
  // thread, any number of times; on the dispatcher thread itself it only signals.
  void Stop();
  bool IsStopped() const;
  // Whether the caller runs on the dispatcher thread.
  bool OnDispatcherThread() const { return std::this_thread::get_id() == m_threadId; }
  uint32_t QueuedCount() const;

 private:
  static int OnNotify(uint32_t message, uint64_t param1, uint64_t param2, uint32_t reserved, uint64_t user,
                      const WBASE_NOTIFY* notify);
  void FillNotify(WBASE_NOTIFY* notify, uint32_t message);
  void Run();
  void Handle(const WBDispatchMsg& msg);
  static void Discard(const WBDispatchMsg& msg);

  template <class Handler, class Iface, uint32_t kMessage>
  class Port final : public Iface {
   public:
    explicit Port(MsgDispatcher* owner) : m_owner(owner) {}
    void GetNotify(WBASE_NOTIFY* notify) override { m_owner->FillNotify(notify, kMessage); }
    void SetHandler(Handler* handler) override {
      if (handler != nullptr) m_handler.store(handler);
    }
    Handler* handler() const { return m_handler.load(); }

   private:
    MsgDispatcher* m_owner;
    std::atomic<Handler*> m_handler{nullptr};
  };

  class OperatePort final : public IOperateMsgDispatcher {
   public:
    explicit OperatePort(MsgDispatcher* owner) : m_owner(owner) {}
    void GetNotify(WBASE_NOTIFY* notify) override { m_owner->FillNotify(notify, WB_MSG_OPERATE); }
    void SetHandler(IOperateMsgHandler* handler) override {
      if (handler != nullptr) m_handler.store(handler);
    }
    bool PostOperate(uint32_t code, uint64_t value2, uint64_t value3, void (*discard)(uint64_t)) override;
    IOperateMsgHandler* handler() const { return m_handler.load(); }

   private:
    MsgDispatcher* m_owner;
    std::atomic<IOperateMsgHandler*> m_handler{nullptr};
  };

  Port<ISessionMsgHandler, ISessionMsgDispatcher, WB_MSG_SESSION> m_session{this};
  Port<IFileMangerMsgHandler, IFileManagerMsgDispatcher, WB_MSG_FILE> m_file{this};
  Port<ILocalConvertMsgHander, ILocalConvertMsgDispatcher, WB_MSG_LOCALCONVERT> m_convert{this};
  OperatePort m_operate{this};

  WBASELIB::WElementAllocator<WBDispatchMsg> m_pool{kPoolStep};
  std::mutex m_stopLock;  // one Stop at a time joins and drains
  mutable std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<WBDispatchMsg*> m_queue;  // under m_mutex
  bool m_stopping = false;  // under m_mutex
  bool m_stopped = false;  // under m_mutex
  std::thread::id m_threadId;  // set before the thread takes its first message
  std::thread m_thread;
};

}  // namespace multiwhiteboard
