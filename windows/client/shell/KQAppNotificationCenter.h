#pragma once
// The shell's notification centre: every party (the shell, each UI module) talks through
// its own ModuleNotificationInterface. Posting never waits: a notice (with the centre's
// copy of the parameter) goes into a queue of 1,000 and one notice thread delivers it to
// the observers registered for its name whose interface is enabled. A notice refused by
// the queue (full, or the centre stopped) is dropped and its record goes back to the pool.
//
// Threads: any thread may post, add or remove observers and create interfaces. m_lock
// guards the registries and the interface list; the queue and the pool lock themselves.
// Delivery runs on the notice thread only, outside m_lock, so an observer may post or
// register from inside its call. A registration added during a delivery is not part of
// it; one removed during a delivery is not called again, not even later in that pass.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/WElementAllocator.h"
#include "base/WLock.h"
#include "base/WMsgQueue.h"
#include "windows/client/shell/KQNotificationCenter.h"

// Where module state changes go: the shell.
class IModuleStateOwner {
 public:
  virtual void UpdateModuleState(int process, int id, int state, uiframework::KQParam* param) = 0;

 protected:
  ~IModuleStateOwner() = default;
};

class KQAppNotificationCenter {
 public:
  static constexpr uint32_t kQueueCapacity = 1000;
  static constexpr int kPoolStep = 100;

  // Process kinds of the parties.
  enum Process : int { kShell = 1, kDiagnosis = 2, kFrontFrame = 3, kInsideFrame = 4, kOtherModule = 5 };

  class ModuleNotificationInterface final : public uiframework::KQNotificationCenter {
   public:
    ModuleNotificationInterface(KQAppNotificationCenter* center, int id, int process)
        : m_id(id), m_process(process), m_center(center) {}

    int GetId() override { return m_id; }
    int GetProcess() override { return m_process; }
    bool Enable() override { return m_enabled.exchange(true); }
    bool IsEnabled() override { return m_enabled.load(); }
    bool Disable() override { return m_enabled.exchange(false); }
    void UpdateModuleState(int state, uiframework::KQParam* param) override;
    void PostNotification(const wchar_t* name, uiframework::KQParam* param) override;
    bool AddObserver(uiframework::KQNotificationObserver* observer, const wchar_t* name) override;
    void RemoveObserver(uiframework::KQNotificationObserver* observer) override;

   private:
    const int m_id;
    std::atomic<bool> m_enabled{false};
    const int m_process;
    KQAppNotificationCenter* const m_center;
  };

  // Starts the notice thread. owner: told of module state changes; may be null.
  explicit KQAppNotificationCenter(IModuleStateOwner* owner);
  ~KQAppNotificationCenter();
  KQAppNotificationCenter(const KQAppNotificationCenter&) = delete;
  KQAppNotificationCenter& operator=(const KQAppNotificationCenter&) = delete;

  // A new interface (next id, not enabled). The centre owns it until Stop.
  ModuleNotificationInterface* CreateModuleNotificationInterface(int process);

  void PostNotification(uiframework::KQNotificationCenter* sender, const wchar_t* name,
                        const uiframework::KQParam* param);
  bool AddObserver(uiframework::KQNotificationCenter* iface, uiframework::KQNotificationObserver* observer,
                   const wchar_t* name);
  void RemoveObserver(uiframework::KQNotificationCenter* iface, uiframework::KQNotificationObserver* observer);
  // Delivery of one notice (the notice thread).
  void OnNoticeProcess(uiframework::KQNotice* notice);

  // Ends the notice thread (notices still queued are dropped), makes the queue refuse
  // every later post and lets the interfaces go. Must not be called from an observer.
  void Stop();

  // For tests: notices waiting, and pool records handed out / made.
  uint32_t PendingNotices() { return m_queue.GetCount(); }
  WBASELIB::WPoolCounts PoolCounts() { return m_pool.GetCounts(); }

 private:
  // One registration; the active flag is cleared when it is removed, so a delivery pass
  // that copied it skips it from then on.
  struct Registration {
    uiframework::KQNotificationCenter* iface;
    uiframework::KQNotificationObserver* observer;
    std::atomic<bool> active{true};
  };
  using RegistrationList = std::vector<std::shared_ptr<Registration>>;

  void NoticeThread();
  void Recycle(uiframework::KQNotice* notice);
  static void AppendOnce(RegistrationList* list, uiframework::KQNotificationCenter* iface,
                         uiframework::KQNotificationObserver* observer);

  std::atomic<IModuleStateOwner*> m_owner;
  std::map<std::wstring, RegistrationList> m_byName;                              // m_lock
  std::map<uiframework::KQNotificationObserver*, std::set<std::wstring>> m_byObserver;  // m_lock
  WBASELIB::WLock m_lock;
  std::atomic<bool> m_stop{false};
  std::vector<std::shared_ptr<ModuleNotificationInterface>> m_interfaces;  // m_lock
  // The pool is declared before the queue, which hands its leftovers back to it.
  WBASELIB::WElementAllocator<uiframework::KQNotice> m_pool{kPoolStep};
  WBASELIB::WMsgQueue<uiframework::KQNotice> m_queue{kQueueCapacity};
  std::thread m_thread;
};
