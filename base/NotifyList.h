#pragma once
// The observers of one notify interface T, called in the order they were first added.
// Observers are not owned: one removes itself (or is cleared) before it is destroyed.
//
// Threads: Add, Remove, Clear, Purge and Notify from any thread. The recursive lock
// guards the entries; a pass (Notify) holds it only to step to the next entry, never
// while it calls an observer, so an observer may add or remove observers (itself too)
// from inside its call. Entries are freed only while no pass runs; a pass therefore
// reaches an entry added during it, and skips one removed before it gets there.
// Remove also waits until calls into that observer running on other threads have
// returned, so its caller may destroy the observer at once; the observer's own thread
// is never waited for (it may remove itself).
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace WBASELIB {

template <class T>
class NotifyList {
 public:
  NotifyList() = default;
  NotifyList(const NotifyList&) = delete;
  NotifyList& operator=(const NotifyList&) = delete;

  // A known observer is made active again where it stands; a new one goes last.
  void Add(T* observer) {
    if (!observer) return;
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    for (auto& entry : m_entries) {
      if (entry->observer == observer && !entry->cleared) {
        entry->active.store(true);
        return;
      }
    }
    m_entries.push_back(std::make_unique<Entry>(observer));
  }

  // Marks the observer's entry dead (freed by the next pass or purge).
  void Remove(T* observer) {
    if (!observer) return;
    std::unique_lock<std::recursive_mutex> hold(m_lock);
    bool known = false;
    for (auto& entry : m_entries) {
      if (entry->observer != observer) continue;
      entry->active.store(false);
      known = true;
    }
    if (!known) return;
    const std::thread::id self = std::this_thread::get_id();
    m_callEnded.wait(hold, [&] {
      for (auto& entry : m_entries) {
        if (entry->observer != observer) continue;
        for (std::thread::id id : entry->running)
          if (id != self) return false;
      }
      return true;
    });
  }

  // Drops every observer. Entries a running pass may still reach stay allocated, dead,
  // until the next purge.
  void Clear() {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    for (auto& entry : m_entries) {
      entry->active.store(false);
      entry->cleared = true;
    }
    if (m_passes == 0) m_entries.clear();
  }

  // Frees the dead entries unless a pass runs (then the next purge does).
  void Purge() {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    PurgeLocked();
  }

  // One pass: call(observer) for every entry active when the pass reaches it.
  template <class Call>
  void Notify(Call&& call) {
    typename Entries::iterator at;
    {
      std::lock_guard<std::recursive_mutex> hold(m_lock);
      PurgeLocked();
      ++m_passes;
      at = m_entries.begin();
    }
    const std::thread::id self = std::this_thread::get_id();
    bool first = true;
    while (true) {
      Entry* entry = nullptr;
      {
        // Steps and marks the call in one go, so a Remove either comes first or waits.
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        if (!first) ++at;
        first = false;
        if (at == m_entries.end()) {
          --m_passes;
          break;
        }
        if (!(*at)->active.load()) continue;
        entry = at->get();
        entry->running.push_back(self);
      }
      call(entry->observer);
      {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        entry->running.erase(std::find(entry->running.begin(), entry->running.end(), self));
      }
      m_callEnded.notify_all();
    }
  }

  // Observers a pass would call now.
  size_t ActiveCount() {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return size_t(std::count_if(m_entries.begin(), m_entries.end(), [](const auto& e) { return e->active.load(); }));
  }
  // Entries held, dead ones included.
  size_t EntryCount() {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_entries.size();
  }

 private:
  struct Entry {
    explicit Entry(T* o) : observer(o) {}
    std::atomic<bool> active{true};
    T* const observer;
    bool cleared = false;                  // guarded by m_lock: dropped by Clear, never revived
    std::vector<std::thread::id> running;  // guarded by m_lock: threads inside a call to observer
  };
  using Entries = std::list<std::unique_ptr<Entry>>;

  // Moves the active entries forward over the dead ones, keeping their order; answers
  // the end of the active range.
  static typename Entries::iterator CompactInactive(typename Entries::iterator first,
                                                    typename Entries::iterator last) {
    return std::remove_if(first, last, [](const std::unique_ptr<Entry>& e) { return !e->active.load(); });
  }

  void PurgeLocked() {
    // A pass holds an iterator into the list: nothing is freed under it.
    if (m_passes != 0) return;
    m_entries.erase(CompactInactive(m_entries.begin(), m_entries.end()), m_entries.end());
  }

  std::recursive_mutex m_lock;
  std::condition_variable_any m_callEnded;
  Entries m_entries;  // guarded by m_lock
  int m_passes = 0;   // guarded by m_lock: passes walking m_entries now
};

}  // namespace WBASELIB
