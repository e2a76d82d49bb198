#include "platform/foundation/NSNotificationCenter.h"

#include "platform/foundation/NSRunLoop.h"

namespace {

class MainQueue final : public NSOperationQueue {
 public:
  void addOperation(std::function<void()> task) override { NSRunLoop::post(std::move(task)); }
};

// A token observer is an object of its own, so that it can be removed by identity.
class ObserverToken final : public NSObject {};

}  // namespace

NSOperationQueue* NSOperationQueue::mainQueue() {
  static MainQueue queue;
  return &queue;
}

NSNotificationCenter& NSNotificationCenter::defaultCenter() {
  static NSNotificationCenter* centre = new NSNotificationCenter;  // lives as long as the process
  return *centre;
}

void NSNotificationCenter::addObserver(const Id& observer, Action action, const std::string& name, const Id& sender) {
  if (!observer || !action) return;
  auto entry = std::make_shared<Entry>();
  entry->name = name;
  entry->senderKey = sender.get();
  entry->sender = sender;
  entry->observerKey = observer.get();
  entry->observer = observer;
  entry->action = std::move(action);
  std::lock_guard<std::mutex> hold(m_mutex);
  m_entries.push_back(std::move(entry));
}

void NSNotificationCenter::removeObserver(const NSObject* observer, const std::string& name) {
  std::lock_guard<std::mutex> hold(m_mutex);
  std::erase_if(m_entries, [&](const std::shared_ptr<Entry>& e) {
    return e->observerKey == observer && (name.empty() || e->name == name);
  });
}

Id NSNotificationCenter::addObserverForName(const std::string& name, const Id& sender, NSOperationQueue* queue,
                                            Block block) {
  auto token = std::make_shared<ObserverToken>();
  auto entry = std::make_shared<Entry>();
  entry->name = name;
  entry->senderKey = sender.get();
  entry->sender = sender;
  entry->observerKey = token.get();
  entry->block = std::move(block);
  entry->queue = queue;
  std::lock_guard<std::mutex> hold(m_mutex);
  m_entries.push_back(std::move(entry));
  return token;
}

void NSNotificationCenter::postNotification(const std::string& name, const Id& sender,
                                            const std::shared_ptr<NSDictionary>& userInfo) {
  std::vector<std::shared_ptr<Entry>> matching;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    // As the platform forgets deallocated observers, registrations that can never run again go.
    std::erase_if(m_entries, [](const std::shared_ptr<Entry>& e) {
      return (e->action && e->observer.expired()) || (e->senderKey && e->sender.expired());
    });
    for (const auto& e : m_entries) {
      if (e->name != name) continue;
      if (e->senderKey && (e->senderKey != sender.get() || e->sender.expired())) continue;
      matching.push_back(e);
    }
  }
  auto note = std::make_shared<NSNotification>(name, sender, userInfo);
  for (const auto& e : matching) {
    if (e->action) {
      if (auto observer = e->observer.lock()) e->action(*observer, *note);
      continue;
    }
    if (e->queue)
      e->queue->addOperation([e, note] { e->block(*note); });
    else
      e->block(*note);
  }
}

size_t NSNotificationCenter::registrationCount(const NSObject* observer) const {
  std::lock_guard<std::mutex> hold(m_mutex);
  size_t count = 0;
  for (const auto& e : m_entries) count += e->observerKey == observer;
  return count;
}
