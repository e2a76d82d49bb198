#pragma once
// The root of the stand-in's objects. Reproduces what the platform's object run time
// gives the UI code: identity, weak references (through std::weak_ptr: a call on a gone
// delegate does nothing and a BOOL answer is NO, see bl_send), associated values that
// go with the object (a destroy callback is a value whose destructor runs the task),
// will/did-change observation of named properties and key paths, and named invocation
// signals standing in for a reactive stream of a selector's calls.
// Leaves out: message forwarding, class reflection, retain counts (shared_ptr owns).
// Threads: an object belongs to the main thread; nothing here locks.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class NSObject;
class NSString;
class NSDictionary;
using Id = std::shared_ptr<NSObject>;

class NSObject : public std::enable_shared_from_this<NSObject> {
 public:
  NSObject() = default;
  NSObject(const NSObject&) = delete;
  NSObject& operator=(const NSObject&) = delete;
  virtual ~NSObject();

  virtual bool isEqual(const NSObject* other) const { return this == other; }
  virtual std::string description() const;

  // Associated values, keyed by an address of the caller's (one per kind of value).
  // Released when the object goes, after its own destructor body.
  void setAssociated(const void* key, std::shared_ptr<void> value);
  std::shared_ptr<void> associated(const void* key) const;
  template <class T>
  std::shared_ptr<T> associatedAs(const void* key) const {
    return std::static_pointer_cast<T>(associated(key));
  }

  // Observation of a key path of this object: the block gets the key path and a change
  // dictionary with "old" and "new" (as the setter reports them). The token ends it.
  using ObserveBlock = std::function<void(const std::string& keyPath, NSDictionary& change)>;
  uint64_t addObserverForKeyPath(const std::string& keyPath, ObserveBlock block);
  void removeKeyPathObserver(uint64_t token);
  size_t keyPathObserverCount(const std::string& keyPath) const;
  // Setters call these around a change; didChange delivers to the observers.
  void willChangeValueForKey(const std::string& key, Id oldValue);
  void didChangeValueForKey(const std::string& key, Id newValue);

  // Invocation signals: a named stream of calls; the arguments go to every subscriber.
  using InvocationBlock = std::function<void(const std::vector<Id>& arguments)>;
  void subscribeInvocations(const std::string& selector, InvocationBlock block);
  void sendInvocation(const std::string& selector, const std::vector<Id>& arguments);

 private:
  struct KeyPathObserver {
    uint64_t token;
    std::string keyPath;
    ObserveBlock block;
  };
  std::map<const void*, std::shared_ptr<void>> m_associated;
  std::vector<KeyPathObserver> m_observers;
  std::map<std::string, Id> m_pendingOld;
  std::map<std::string, std::vector<InvocationBlock>> m_signals;
  uint64_t m_nextToken = 1;
};

// Sends a message to a weakly held receiver: nothing happens when it is gone, and the
// answer is the type's zero (NO, 0, nil).
template <class T, class R, class... Params, class... Args>
R bl_send(const std::weak_ptr<T>& receiver, R (T::*method)(Params...), Args&&... args) {
  if (auto held = receiver.lock()) return ((*held).*method)(std::forward<Args>(args)...);
  return R();
}

template <class T, class U>
std::shared_ptr<T> ns_cast(const std::shared_ptr<U>& object) {
  return std::dynamic_pointer_cast<T>(object);
}
