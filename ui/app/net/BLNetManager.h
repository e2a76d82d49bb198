#pragma once
// Whether the internet is reachable, judged on the route to one probe address (a
// numeric setting: CORVA_REACH_PROBE at build time), and who is told when that changes.
// The monitor is made and started on first use and lives for the process; each change
// is posted as kBLNetReachabilityChanged, with the monitor as object, on the main loop.
//
// Threads: isEnableNetwork and isWifi read the kernel's facts on the caller's thread;
// everything else, and every change callback, on the main thread.
#include <functional>
#include <memory>

#include "platform/foundation/NSObject.h"
#include "platform/reachability/Reachability.h"

extern const char kBLNetReachabilityChanged[];

// The probe monitor as the notifications' sender.
class BLReachability final : public NSObject {
 public:
  explicit BLReachability(std::shared_ptr<platform::IReachabilityBackend> backend);
  platform::Reachability& monitor() { return m_monitor; }
  bool isReachable() { return m_monitor.IsReachable(); }

 private:
  platform::Reachability m_monitor;
};

class BLNetManager {
 public:
  static BLNetManager& shared();
  // Made and started on first use.
  const std::shared_ptr<BLReachability>& reachability();

  // A fresh check of the probe address.
  static bool isEnableNetwork();
  // The default route leaves through a Wi-Fi interface.
  static bool isWifi();
  // Tells the target's block each change of the reachable state (equal states are not
  // repeated); the registration ends with the target. The block may be empty.
  static void monitorWithTarget(const Id& target, std::function<void(bool reachable, BLReachability& monitor)> block);

  static const char* probeAddress();

 private:
  BLNetManager() = default;
  std::shared_ptr<BLReachability> m_reachability;  // main thread only
};
