#pragma once
// The notify objects registered with one interface of the online manager's family.
// Any thread may add, remove and run a pass. The recursive mutex guards the entries
// only: a pass calls every notify without holding it, so a notify may add or remove
// notifies (itself too) from inside its call. Removal marks the entry, which the next
// pass drops; the mark is read just before each call, so a notify removed during a
// pass is not called after its removal. Remove also waits until calls into that notify
// running on other threads have returned, so its caller may destroy it at once; a
// notify's own thread is never waited for (it may remove itself). Notifies are not owned.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace onlinemanager {

template <class Notify>
class NotifyList {
 public:
  void Add(Notify* notify) {
    if (!notify) return;
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    for (auto& entry : m_entries) {
      if (entry->notify == notify) {
        entry->valid.store(true);
        return;
      }
    }
    m_entries.push_back(std::make_shared<Entry>(notify));
  }

  void Remove(Notify* notify) {
    if (!notify) return;
    std::unique_lock<std::recursive_mutex> hold(m_lock);
    for (auto& entry : m_entries) {
      if (entry->notify == notify) {
        entry->valid.store(false);
        const std::thread::id self = std::this_thread::get_id();
        m_callEnded.wait(hold, [&] {
          return std::all_of(entry->running.begin(), entry->running.end(),
                             [&](std::thread::id id) { return id == self; });
        });
        return;
      }
    }
  }

  void Clear() {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    for (auto& entry : m_entries) entry->valid.store(false);
    m_entries.clear();
  }

  void SetEnabled(bool enabled) { m_enabled.store(enabled); }

  // Calls call(notify) for every valid entry, in the order of registration.
  template <class Call>
  void ForEach(Call&& call) {
    if (!m_enabled.load()) return;
    std::vector<std::shared_ptr<Entry>> pass;
    {
      std::lock_guard<std::recursive_mutex> hold(m_lock);
      m_entries.remove_if([](const std::shared_ptr<Entry>& e) { return !e->valid.load() || !e->notify; });
      pass.assign(m_entries.begin(), m_entries.end());
    }
    const std::thread::id self = std::this_thread::get_id();
    for (auto& entry : pass) {
      {
        // Checked and marked running in one step, so a Remove either comes first or waits.
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        if (!entry->valid.load()) continue;
        entry->running.push_back(self);
      }
      call(entry->notify);
      {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        entry->running.erase(std::find(entry->running.begin(), entry->running.end(), self));
      }
      m_callEnded.notify_all();
    }
  }

 private:
  struct Entry {
    explicit Entry(Notify* n) : notify(n) {}
    std::atomic<bool> valid{true};
    Notify* const notify;
    std::vector<std::thread::id> running;  // threads inside a call to notify; guarded by m_lock
  };

  std::atomic<bool> m_enabled{true};
  std::recursive_mutex m_lock;
  std::condition_variable_any m_callEnded;
  std::list<std::shared_ptr<Entry>> m_entries;  // guarded by m_lock
};

}  // namespace onlinemanager
