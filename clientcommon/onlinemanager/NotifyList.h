#pragma once
// The notify objects registered with one interface of the online manager's family.
// Any thread may add, remove and run a pass. The recursive mutex guards the entries
// only: a pass calls every notify without holding it, so a notify may add or remove
// notifies (itself too) from inside its call. Removal marks the entry, which the next
// pass drops; the mark is read just before each call, so a notify removed during a
// pass is not called after its removal. Notifies are not owned.
#include <atomic>
#include <list>
#include <memory>
#include <mutex>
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
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    for (auto& entry : m_entries) {
      if (entry->notify == notify) {
        entry->valid.store(false);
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
    for (auto& entry : pass)
      if (entry->valid.load()) call(entry->notify);
  }

 private:
  struct Entry {
    explicit Entry(Notify* n) : notify(n) {}
    std::atomic<bool> valid{true};
    Notify* const notify;
  };

  std::atomic<bool> m_enabled{true};
  std::recursive_mutex m_lock;
  std::list<std::shared_ptr<Entry>> m_entries;  // guarded by m_lock
};

}  // namespace onlinemanager
