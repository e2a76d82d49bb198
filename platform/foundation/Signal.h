#pragma once
// A multicast subject: every value sent reaches each live subscriber, in the order sent
// by one thread; completion ends the stream for all (later sends and subscriptions get
// only the completion). A subscription ends when its owner is freed, or by its token.
//
// Threads: send, sendCompleted, subscribe and cancel from any thread. Subscribers run on
// the sending thread, outside the subject's lock, so a subscriber may subscribe, cancel
// or send again.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/foundation/NSObject.h"

template <class T>
class Signal {
 public:
  using Next = std::function<void(const T&)>;
  using Completed = std::function<void()>;

  // owner: the subscription lives while it does (nil: until cancelled or completed).
  // Answers a token for cancel; 0 when the subject has already completed (completed
  // then runs at once).
  uint64_t subscribe(const Id& owner, Next next, Completed completed = nullptr) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (!m_completed) {
        m_subscribers.push_back({++m_lastToken, owner != nullptr, owner, std::move(next), std::move(completed)});
        return m_lastToken;
      }
    }
    if (completed) completed();
    return 0;
  }

  void cancel(uint64_t token) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::erase_if(m_subscribers, [token](const Subscriber& s) { return s.token == token; });
  }

  void send(const T& value) {
    for (const Subscriber& subscriber : Live()) {
      // The owner may be freed after the snapshot, by another thread or an earlier
      // subscriber: such a subscription is skipped, and a live owner is held until its
      // call returns.
      const std::shared_ptr<NSObject> owner = subscriber.owner.lock();
      if (subscriber.owned && !owner) continue;
      if (subscriber.next) subscriber.next(value);
    }
  }

  void sendCompleted() {
    std::vector<Subscriber> ended;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_completed) return;
      m_completed = true;
      ended.swap(m_subscribers);
    }
    for (const Subscriber& subscriber : ended)
      if (subscriber.completed && (!subscriber.owned || !subscriber.owner.expired())) subscriber.completed();
  }

  bool isCompleted() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_completed;
  }
  // Live subscriptions (those of freed owners are dropped first).
  size_t subscriberCount() const { return Live().size(); }

  // A new subject that forwards this one's values and completion until `until` sends a
  // value or completes; then it completes. Both subscriptions end then, or when the
  // new subject is freed, whichever comes first.
  template <class U>
  std::shared_ptr<Signal<T>> takeUntil(Signal<U>& until) {
    struct Taken {
      Signal<T> signal;
      Id link = std::make_shared<NSObject>();  // owns both subscriptions
    };
    auto taken = std::make_shared<Taken>();
    std::weak_ptr<Taken> weak = taken;
    auto finish = [weak] {
      if (auto held = weak.lock()) {
        held->link.reset();
        held->signal.sendCompleted();
      }
    };
    subscribe(
        taken->link,
        [weak](const T& value) {
          if (auto held = weak.lock()) held->signal.send(value);
        },
        finish);
    until.subscribe(
        taken->link, [finish](const U&) { finish(); }, finish);
    return std::shared_ptr<Signal<T>>(taken, &taken->signal);
  }

 private:
  struct Subscriber {
    uint64_t token;
    bool owned;
    std::weak_ptr<NSObject> owner;
    Next next;
    Completed completed;
  };

  std::vector<Subscriber> Live() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::erase_if(m_subscribers, [](const Subscriber& s) { return s.owned && s.owner.expired(); });
    return m_subscribers;
  }

  mutable std::mutex m_mutex;
  mutable std::vector<Subscriber> m_subscribers;  // guarded by m_mutex
  bool m_completed = false;                       // guarded by m_mutex
  uint64_t m_lastToken = 0;                       // guarded by m_mutex
};
