/*
 * Attaches state and callbacks to an object through its associated values, so they live as long as
 * the object. Notification blocks are owned by a dictionary on the receiver and reached from the
 * centre through weak pointers; key-path tokens are kept in a list for later removal. Queue
 * observers capture the receiver weakly and rely on a dealloc task to unregister them. The
 * permission observers and the language re-texting are built on these two kinds of registration.
 */
#include "ui/foundation/support/KQObjectAdditions.h"

#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/UiServices.h"

namespace {

// Only the addresses of these keys count, not their equal values. Each kind of state needs its own
// variable, or one would overwrite another on the same object.
const char kDisposableKey = 0;
const char kLastNetStatusKey = 0;
const char kBlockDicKey = 0;
const char kKeyPathTokensKey = 0;

// Boxes a bool, because associated values are held through shared pointers.
struct Flag {
  bool value = false;
};

bool ReadFlag(const NSObject& object, const char* key) {
  auto flag = object.associatedAs<Flag>(key);
  return flag && flag->value;
}

void WriteFlag(NSObject& object, const char* key, bool value) {
  auto flag = std::make_shared<Flag>();
  flag->value = value;
  object.setAssociated(key, flag);
}

// One stored block of bl_addNotificationWithName.
class StoredBlock final : public NSObject {
 public:
  explicit StoredBlock(NotificationBlock b) : block(std::move(b)) {}
  NotificationBlock block;
};

}  // namespace

bool isDisposable(const NSObject& object) { return ReadFlag(object, &kDisposableKey); }
void setIsDisposable(NSObject& object, bool disposable) { WriteFlag(object, &kDisposableKey, disposable); }
bool lastNetStatus(const NSObject& object) { return ReadFlag(object, &kLastNetStatusKey); }
void setLastNetStatus(NSObject& object, bool reachable) { WriteFlag(object, &kLastNetStatusKey, reachable); }

std::shared_ptr<NSMutableDictionary> notifiBlockDic(NSObject& object) {
  auto dictionary = object.associatedAs<NSMutableDictionary>(&kBlockDicKey);
  if (!dictionary) {
    dictionary = NSMutableDictionary::make();
    // Stored on the object at once, so later calls get this same dictionary and additions to it
    // are kept.
    object.setAssociated(&kBlockDicKey, dictionary);
  }
  return dictionary;
}

void setNotifiBlockDic(NSObject& object, std::shared_ptr<NSMutableDictionary> dictionary) {
  object.setAssociated(&kBlockDicKey, std::move(dictionary));
}

void bl_addNotificationWithName(const Id& receiver, const std::string& name, const Id& sender, NotificationBlock block) {
  if (!receiver) return;
  auto dictionary = notifiBlockDic(*receiver);
  auto key = NSString::from(name);
  auto blocks = ns_cast<NSMutableArray>(dictionary->objectForKey(*key));
  if (!blocks || blocks->count() == 0) blocks = NSMutableArray::make();
  auto stored = std::make_shared<StoredBlock>(std::move(block));
  blocks->addObject(stored);
  dictionary->setObject(blocks, key);
  // One registration per block, running that block alone: k blocks run once each per post.
  std::weak_ptr<StoredBlock> weakBlock = stored;
  // Holding the block weakly leaves the receiver's dictionary as its owner; a strong capture would
  // keep it running after its removal from there.
  NSNotificationCenter::defaultCenter().addObserver(
      receiver,
      [weakBlock](NSObject& observer, const NSNotification& note) {
        // Read at delivery, not at registration: setting the flag mutes existing blocks and
        // clearing it lets them run again. Observers made by kq_observeWithNotification do not
        // consult it.
        if (isDisposable(observer)) return;
        if (auto held = weakBlock.lock())
          if (held->block) held->block(note);
      },
      name, sender);
}

void kq_setupText(const Id& receiver, std::function<void(const NSNotification* note)> block) {
  // Runs even for a null receiver; only the registration that follows is then skipped.
  if (block) block(nullptr);
  bl_addNotificationWithName(receiver, kAppLanguageChanged, nullptr, [block](const NSNotification& note) {
    if (block) block(&note);
  });
}

void bl_addObserveWithKeyPath(const Id& receiver, const std::string& keyPath,
                              std::function<void(const Id& observer, const Id& object, NSDictionary& change)> block) {
  if (!receiver || !block) return;
  // The receiver keeps this callback, so capturing it strongly would let it hold itself alive.
  std::weak_ptr<NSObject> weak = receiver;
  const uint64_t token = receiver->addObserverForKeyPath(keyPath, [weak, block](const std::string&, NSDictionary& change) {
    if (auto self = weak.lock()) block(self, self, change);
  });
  auto tokens = receiver->associatedAs<std::vector<uint64_t>>(&kKeyPathTokensKey);
  if (!tokens) {
    tokens = std::make_shared<std::vector<uint64_t>>();
    receiver->setAssociated(&kKeyPathTokensKey, tokens);
  }
  tokens->push_back(token);
}

void bl_removeAllKeyPathObservations(NSObject& receiver) {
  auto tokens = receiver.associatedAs<std::vector<uint64_t>>(&kKeyPathTokensKey);
  if (!tokens) return;
  for (uint64_t token : *tokens) receiver.removeKeyPathObserver(token);
  // The emptied list stays attached: a second call removes nothing, and new observations are added
  // to it.
  tokens->clear();
}

void bl_delegateForSelector(const Id& receiver, const std::string& selector,
                            std::function<void(const Id&, const Id&, const Id&, const std::shared_ptr<NSArray>&)> block) {
  if (!receiver) return;
  receiver->subscribeInvocations(selector, [block](const std::vector<Id>& args) {
    if (!block) return;
    // Pads missing arguments: with one argument the block gets it, then two nulls, while the array
    // still holds just one element.
    auto at = [&args](size_t i) { return i < args.size() ? args[i] : nullptr; };
    block(at(0), at(1), at(2), NSArray::with(args));
  });
}

KQDeallockCallback::~KQDeallockCallback() {
  if (task) task(target);
}

void kq_addDeallocCallbackTask(const Id& receiver, std::function<void(NSObject* target)> task) {
  if (!receiver) return;
  auto callback = std::make_shared<KQDeallockCallback>();
  // A raw pointer, since the receiver owns the callback and a strong one would form a cycle. The
  // task runs while the owner is going away, so it may compare the pointer but not use the object.
  callback->target = receiver.get();
  callback->task = std::move(task);
  // The key is a member of the callback itself, so each task has a different address and several
  // can sit on one receiver without replacing each other.
  receiver->setAssociated(&callback->key, callback);
}

Id kq_observeWithNotification(const Id& receiver, const std::string& name, const Id&,
                              std::function<void(const Id& observer, const NSNotification& note)> block,
                              NSOperationQueue* queue) {
  if (!receiver) return nullptr;
  // A strong capture here would keep the receiver alive through the centre, and the dealloc task
  // below, which ends the registration, would never run.
  std::weak_ptr<NSObject> weak = receiver;
  auto& centre = NSNotificationCenter::defaultCenter();
  Id token = centre.addObserverForName(name, nullptr, queue ? queue : NSOperationQueue::mainQueue(),
                                       [weak, block](const NSNotification& note) {
                                         if (auto self = weak.lock())
                                           if (block) block(self, note);
                                       });
  // The task holds the token until the receiver goes, so callers may ignore the returned one.
  kq_addDeallocCallbackTask(receiver, [token](NSObject*) { NSNotificationCenter::defaultCenter().removeObserver(token.get()); });
  return token;
}

std::vector<Id> kq_addObserverWithPermissions(const Id& receiver, const std::vector<Id>& permissionTypes,
                                              std::function<void(const Id& observer, const NSNotification& note)> handler) {
  std::vector<Id> tokens;
  IRolePermissionNames* names = UiServices::permissionNames();
  for (const auto& item : permissionTypes) {
    auto number = ns_cast<NSNumber>(item);
    // Skips items that are not numbers, and all of them when no name service is installed; the
    // general observer below is still registered. A type named "Foo" would be observed as
    // "KQFooNotify".
    if (!number || !names) continue;
    auto name = names->permissionName(number->integerValue());
    if (!name) continue;
    if (auto token = kq_observeWithNotification(receiver, "KQ" + *name + "Notify", nullptr, handler))
      tokens.push_back(token);
  }
  if (auto token = kq_observeWithNotification(receiver, kNotificationPermissionChange, nullptr, handler))
    tokens.push_back(token);
  return tokens;
}

// The proxy does not keep its target alive, so target() answers null once the object is gone.
std::shared_ptr<BLProxy> BLProxy::proxyWithTarget(const Id& target) {
  auto proxy = std::make_shared<BLProxy>();
  proxy->setTarget(target);
  return proxy;
}
