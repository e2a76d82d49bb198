#include "ui/diagnostics/analytics/UMSNetworkUtil.h"

#include "platform/net_if.h"
#include "platform/reachability/Reachability.h"
#include "ui/foundation/support/UiLog.h"

namespace ums {

std::optional<std::string> UMSNetworkUtil::defaultRouter() {
  auto backend = platform::ReachabilityBackend();
  if (!backend) return std::nullopt;
  if (auto v6 = backend->Lookup("::"); v6 && v6->route && !v6->interfaceName.empty()) return v6->interfaceName;
  if (auto v4 = backend->Lookup("0.0.0.0"); v4 && v4->route && !v4->interfaceName.empty()) {
    UiLogLine("UMS: primary interface %s", v4->interfaceName.c_str());
    return v4->interfaceName;
  }
  return std::nullopt;
}

std::string UMSNetworkUtil::kindOfInterface(const std::string& name) {
  if (name.rfind("bnep", 0) == 0) return "Bluetooth PAN";
  switch (platform::InterfaceKind(name)) {
    case platform::LinkKind::WiFi: return "WiFi";
    case platform::LinkKind::Ethernet: return "Ethernet";
    default: return "Unknown";
  }
}

std::string UMSNetworkUtil::currentNetwork() {
  const auto name = defaultRouter();
  return name ? kindOfInterface(*name) : "Unknown";
}

}  // namespace ums
