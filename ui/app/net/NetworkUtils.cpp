#include "ui/app/net/NetworkUtils.h"

#include "platform/reachability/Reachability.h"

bool NetworkUtils::isNetworkAvailable() {
  platform::Reachability defaultRoute("0.0.0.0", nullptr);
  const auto flags = defaultRoute.Flags();
  if (!flags) return false;
  if (*flags & platform::kReachabilityIsLocalAddress) return true;
  return (*flags & platform::kReachabilityReachable) && !(*flags & platform::kReachabilityConnectionRequired);
}
