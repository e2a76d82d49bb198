#pragma once
// What the UI adds to every object: blocks for notifications, language re-texting,
// key-path observation, delegate-call streams, dealloc tasks, queue and permission
// observers, and the per-object flags these use. Functions over the receiver stand in
// for the platform category.
//
// Block notifications are delivered once per matching post per block, each block with
// its own sender filter (the centre holds one registration per block).
// Threads: registrations on the main thread; blocks run on the posting thread, queue
// observers on their queue.
#include <functional>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NSNotificationCenter.h"

using NotificationBlock = std::function<void(const NSNotification& note)>;

// Per-object state (absent means NO / empty).
bool isDisposable(const NSObject& object);
void setIsDisposable(NSObject& object, bool disposable);
bool lastNetStatus(const NSObject& object);
void setLastNetStatus(NSObject& object, bool reachable);
// Name -> array of stored blocks; made empty on first read. Emptying it (or setting a
// new one) silences the blocks it held.
std::shared_ptr<NSMutableDictionary> notifiBlockDic(NSObject& object);
void setNotifiBlockDic(NSObject& object, std::shared_ptr<NSMutableDictionary> dictionary);

// Calls the block now with nil, then with the notification on every kAppLanguageChanged.
void kq_setupText(const Id& receiver, std::function<void(const NSNotification* note)> block);
void bl_addNotificationWithName(const Id& receiver, const std::string& name, const Id& sender, NotificationBlock block);
// Observes a key path of the receiver itself with the old and new values.
void bl_addObserveWithKeyPath(const Id& receiver, const std::string& keyPath,
                              std::function<void(const Id& observer, const Id& object, NSDictionary& change)> block);
// Ends every observation bl_addObserveWithKeyPath registered on the receiver.
void bl_removeAllKeyPathObservations(NSObject& receiver);
// For each invocation of the selector on the receiver: its first three arguments (nil
// where absent) and all of them.
void bl_delegateForSelector(const Id& receiver, const std::string& selector,
                            std::function<void(const Id&, const Id&, const Id&, const std::shared_ptr<NSArray>&)> block);

// Runs a task when its owner goes; the target is the owner, to be used as identity only.
class KQDeallockCallback final : public NSObject {
 public:
  ~KQDeallockCallback() override;
  const char key = 0;  // its address keys this callback on its owner
  NSObject* target = nullptr;
  std::function<void(NSObject* target)> task;
};
void kq_addDeallocCallbackTask(const Id& receiver, std::function<void(NSObject* target)> task);

// A block observer of the name (any sender) on the queue (main when null), handing the
// receiver while it lives; removed from the centre when the receiver goes. The target
// is accepted and not used. Answers the centre's token.
Id kq_observeWithNotification(const Id& receiver, const std::string& name, const Id& target,
                              std::function<void(const Id& observer, const NSNotification& note)> block,
                              NSOperationQueue* queue = nullptr);
// Observes "KQ<name>Notify" for each permission type that has a name, then
// kNotificationPermissionChange, all on the main queue. Answers the centre's tokens, for
// a receiver that stops listening before it goes.
std::vector<Id> kq_addObserverWithPermissions(const Id& receiver, const std::vector<Id>& permissionTypes,
                                   std::function<void(const Id& observer, const NSNotification& note)> handler);

// A weak stand-in for an object. Nothing sends messages through one; what a call does
// once the target is gone: nothing.
class BLProxy final : public NSObject {
 public:
  static std::shared_ptr<BLProxy> proxyWithTarget(const Id& target);
  Id target() const { return m_target.lock(); }
  void setTarget(const Id& target) { m_target = target; }

 private:
  std::weak_ptr<NSObject> m_target;
};
