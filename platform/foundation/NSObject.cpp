#include "platform/foundation/NSObject.h"

#include <cstdio>

#include "platform/foundation/NSValue.h"

NSObject::~NSObject() {
  // Values go while the object's address is still its identity, as on the platform.
  auto values = std::move(m_associated);
  values.clear();
}

std::string NSObject::description() const {
  char text[48];
  std::snprintf(text, sizeof text, "<NSObject: %p>", static_cast<const void*>(this));
  return text;
}

void NSObject::setAssociated(const void* key, std::shared_ptr<void> value) {
  if (!value) {
    m_associated.erase(key);
    return;
  }
  m_associated[key] = std::move(value);
}

std::shared_ptr<void> NSObject::associated(const void* key) const {
  auto found = m_associated.find(key);
  return found == m_associated.end() ? nullptr : found->second;
}

uint64_t NSObject::addObserverForKeyPath(const std::string& keyPath, ObserveBlock block) {
  const uint64_t token = m_nextToken++;
  m_observers.push_back({token, keyPath, std::move(block)});
  return token;
}

void NSObject::removeKeyPathObserver(uint64_t token) {
  std::erase_if(m_observers, [token](const KeyPathObserver& o) { return o.token == token; });
}

size_t NSObject::keyPathObserverCount(const std::string& keyPath) const {
  size_t count = 0;
  for (const auto& o : m_observers) count += o.keyPath == keyPath;
  return count;
}

void NSObject::willChangeValueForKey(const std::string& key, Id oldValue) {
  m_pendingOld[key] = oldValue ? std::move(oldValue) : NSNull::null();
}

void NSObject::didChangeValueForKey(const std::string& key, Id newValue) {
  auto change = NSMutableDictionary::make();
  auto old = m_pendingOld.find(key);
  if (old != m_pendingOld.end()) {
    change->setObject(old->second, NSString::from("old"));
    m_pendingOld.erase(old);
  }
  change->setObject(newValue ? newValue : NSNull::null(), NSString::from("new"));
  // Observers may add or remove observers while they run: walk a copy.
  const auto observers = m_observers;
  for (const auto& o : observers)
    if (o.keyPath == key) o.block(key, *change);
}

void NSObject::subscribeInvocations(const std::string& selector, InvocationBlock block) {
  m_signals[selector].push_back(std::move(block));
}

void NSObject::sendInvocation(const std::string& selector, const std::vector<Id>& arguments) {
  auto found = m_signals.find(selector);
  if (found == m_signals.end()) return;
  const auto blocks = found->second;
  for (const auto& block : blocks) block(arguments);
}
