#pragma once
// The managers of the web request component: each keeps a table from request id to the
// running task and the caller's reply target, routes the task's notifications to that
// target by the whole id, and retires each finished task on the task's own thread.
//
// Threads: any thread queues (Start); the tasks run on the manager's pool of threads,
// kept between tasks so that a request does not start and end a thread, and call Route
// there. A task that ends takes its entry out of the table and is deleted by its own
// thread when its body returns: no other thread is woken to retire it. m_tableLock
// guards the table and the stopping flag; entries are copied out under it and the
// target is called outside it. Shutdown (from the owner, before destruction) refuses new
// tasks, retires every task still in the table, which aborts its exchange, and waits
// for the pool's threads, so no task outlives the manager.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "base/WLock.h"
#include "base/WThreadPool.h"
#include "clientcommon/WebRequest/IWebRequest.h"
#include "clientcommon/WebRequest/RequestTask.h"

namespace webrequest {

template <class Target>
class CRequestTaskManager {
 public:
  using Entry = std::pair<CRequestTask*, Target>;

  CRequestTaskManager();
  virtual ~CRequestTaskManager();
  CRequestTaskManager(const CRequestTaskManager&) = delete;
  CRequestTaskManager& operator=(const CRequestTaskManager&) = delete;

  // Enters the task with its target and starts its thread: the task's id, or 0 (the task
  // deleted) when the manager is stopping or the thread could not start.
  uint32_t Start(CRequestTask* task, Target target);
  void Shutdown();
  bool Stopping();
  size_t TaskCount();

 protected:
  // Stops and deletes the task of an entry taken out of the table; on the task's own
  // thread it leaves the task to delete itself when its body returns.
  virtual void RetireTask(Entry& entry);
  virtual void RetireTaskOnDone(Entry& entry) { RetireTask(entry); }
  // Retires a task still running at Shutdown, which will never complete.
  virtual void DropTask(uint32_t /*id*/, Entry& entry) { RetireTask(entry); }
  // Hands one notification to the entry's target (on the task's thread).
  virtual void Deliver(Entry& entry, uint32_t id, uint32_t kind, const char* data, uint32_t length) = 0;

 private:
  static int Route(uint32_t message, uint64_t value, uint64_t data, uint32_t length, uint64_t user,
                   const WBASE_NOTIFY* notify);
  static void TaskEnded(void* self, CRequestTask* task);

  // Threads kept waiting for the next task: as many as the connections kept per host.
  static constexpr size_t kIdleTaskThreads = 16;

  WBASELIB::WThreadPool m_workers{kTaskStackBytes, kIdleTaskThreads};
  WBASELIB::WLock m_tableLock;
  std::map<uint32_t, Entry> m_table;  // guarded by m_tableLock
  bool m_stopping = false;            // guarded by m_tableLock
  WBASE_NOTIFY m_taskNotify;
};

// What a SynRequest caller waits on; shared by the caller and the table entry.
struct SynWait {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;                        // guarded by mutex
  uint32_t retCode = kWebRequestFailed;     // guarded by mutex
  std::string body;                         // guarded by mutex
  bool hasBody = false;                     // guarded by mutex
};

class CSynRequestManager final : public CRequestTaskManager<std::shared_ptr<SynWait>> {
 public:
  CSynRequestManager() = default;
  ~CSynRequestManager() override { Shutdown(); }

 protected:
  void RetireTask(Entry& entry) override;
  void Deliver(Entry& entry, uint32_t id, uint32_t kind, const char* data, uint32_t length) override;
};

class CAsynRequestManager final : public CRequestTaskManager<WBASE_NOTIFY> {
 public:
  CAsynRequestManager() = default;
  ~CAsynRequestManager() override { Shutdown(); }

 protected:
  void Deliver(Entry& entry, uint32_t id, uint32_t kind, const char* data, uint32_t length) override;
};

class CAsynRequestExManager final : public CRequestTaskManager<IRespondNotify*> {
 public:
  explicit CAsynRequestExManager(IRespondNotify* defaultNotify) : m_pDefaultNotify(defaultNotify) {}
  ~CAsynRequestExManager() override { Shutdown(); }
  IRespondNotify* DefaultNotify() const { return m_pDefaultNotify; }

 protected:
  // The caller hears that no completion will come, so it can let go of what it keeps;
  // one whose completion was already handed over hears nothing more.
  void DropTask(uint32_t id, Entry& entry) override;
  void Deliver(Entry& entry, uint32_t id, uint32_t kind, const char* data, uint32_t length) override;

 private:
  IRespondNotify* const m_pDefaultNotify;
};

}  // namespace webrequest
