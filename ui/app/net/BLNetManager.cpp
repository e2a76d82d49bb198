#include "ui/app/net/BLNetManager.h"

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/net_if.h"
#include "ui/foundation/support/KQObjectAdditions.h"

#ifndef CORVA_REACH_PROBE
#define CORVA_REACH_PROBE "1.1.1.1"
#endif

const char kBLNetReachabilityChanged[] = "kBLNetReachabilityChanged";

BLReachability::BLReachability(std::shared_ptr<platform::IReachabilityBackend> backend)
    : m_monitor(BLNetManager::probeAddress(), std::move(backend)) {}

const char* BLNetManager::probeAddress() { return CORVA_REACH_PROBE; }

BLNetManager& BLNetManager::shared() {
  static BLNetManager* const manager = new BLNetManager();
  return *manager;
}

const std::shared_ptr<BLReachability>& BLNetManager::reachability() {
  if (m_reachability) return m_reachability;
  m_reachability = std::make_shared<BLReachability>(nullptr);
  std::weak_ptr<BLReachability> sender = m_reachability;
  m_reachability->monitor().StartNotifier([sender](platform::Reachability&) {
    if (auto alive = sender.lock()) NSNotificationCenter::defaultCenter().postNotification(kBLNetReachabilityChanged, alive);
  });
  return m_reachability;
}

bool BLNetManager::isEnableNetwork() { return platform::Reachability(probeAddress(), nullptr).IsReachable(); }

bool BLNetManager::isWifi() {
  platform::Reachability defaultRoute("0.0.0.0", nullptr);
  const auto facts = defaultRoute.Facts();
  if (!facts || !facts->route || !facts->interfaceUp || facts->interfaceName.empty()) return false;
  return platform::InterfaceKind(facts->interfaceName) == platform::LinkKind::WiFi;
}

void BLNetManager::monitorWithTarget(const Id& target, std::function<void(bool, BLReachability&)> block) {
  if (!target) return;
  shared().reachability();
  setLastNetStatus(*target, isEnableNetwork());
  std::weak_ptr<NSObject> weakTarget = target;
  bl_addNotificationWithName(target, kBLNetReachabilityChanged, nullptr,
                             [weakTarget, block = std::move(block)](const NSNotification& note) {
                               auto alive = weakTarget.lock();
                               auto* monitor = dynamic_cast<BLReachability*>(note.object().get());
                               if (!alive || !monitor) return;
                               const bool reachable = monitor->isReachable();
                               if (reachable == lastNetStatus(*alive)) return;
                               if (block) block(reachable, *monitor);
                               setLastNetStatus(*alive, reachable);
                             });
}
