#pragma once
// The default notification centre. Two kinds of observer, as on the platform: an object
// with an action (held weakly; each registration is one more delivery), and a block
// with a token, run on a queue (the main queue posts it to the run loop; no queue runs
// it on the posting thread). A sender filter matches by identity.
// Leaves out: distributed notifications, coalescing queues, suspension.
// Threads: any thread may register, remove or post; delivery runs on the posting thread
// (or the block's queue), outside the centre's lock, over a snapshot of the observers:
// an observer added during a delivery takes part from the next post on.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/NSValue.h"

class NSNotification final : public NSObject {
 public:
  NSNotification(std::string name, Id object, std::shared_ptr<NSDictionary> userInfo)
      : m_name(std::move(name)), m_object(std::move(object)), m_userInfo(std::move(userInfo)) {}
  const std::string& name() const { return m_name; }
  const Id& object() const { return m_object; }
  const std::shared_ptr<NSDictionary>& userInfo() const { return m_userInfo; }

 private:
  std::string m_name;
  Id m_object;
  std::shared_ptr<NSDictionary> m_userInfo;
};

class NSOperationQueue {
 public:
  static NSOperationQueue* mainQueue();
  virtual ~NSOperationQueue() = default;
  virtual void addOperation(std::function<void()> task) = 0;
};

class NSNotificationCenter {
 public:
  using Action = std::function<void(NSObject& observer, const NSNotification& note)>;
  using Block = std::function<void(const NSNotification& note)>;

  static NSNotificationCenter& defaultCenter();

  void addObserver(const Id& observer, Action action, const std::string& name, const Id& sender);
  // Removes every registration of the observer (of one name when given).
  void removeObserver(const NSObject* observer, const std::string& name = {});
  // The token stays registered until removed; the centre holds the block, not the token.
  Id addObserverForName(const std::string& name, const Id& sender, NSOperationQueue* queue, Block block);

  void postNotification(const std::string& name, const Id& sender = nullptr,
                        const std::shared_ptr<NSDictionary>& userInfo = nullptr);
  // Registrations held for the observer or token (any name).
  size_t registrationCount(const NSObject* observer) const;

 private:
  struct Entry {
    std::string name;
    const NSObject* senderKey = nullptr;  // identity only; nullptr: any sender
    std::weak_ptr<NSObject> sender;
    const NSObject* observerKey = nullptr;
    std::weak_ptr<NSObject> observer;
    Action action;  // object observers
    Block block;    // token observers
    NSOperationQueue* queue = nullptr;
  };
  mutable std::mutex m_mutex;
  std::vector<std::shared_ptr<Entry>> m_entries;  // guarded by m_mutex
};
