// A configuration service's reply as the lookup and the feature model read it: the
// service-address entries (every type, and one type kept), the network features.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/foundation/JsonValues.h"
#include "ui/diagnostics/analytics/UMSServerRequests.h"
#include "ui/diagnostics/features/FeatureModel.h"
#include "ui/foundation/support/UiLog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    SetUiLogCallback([](const std::string&) {});
    return true;
  }();
  (void)quiet;
  const Id reply = jsonvalues::DecodeText(std::string_view(reinterpret_cast<const char*>(data), size));
  const auto all = ums::UMSServerRequests::ServerResultsOfReply(reply, "");
  const auto access = ums::UMSServerRequests::ServerResultsOfReply(reply, "JWP_ACCESS");
  // One type gives at most one entry, of that type, with at most one merged address.
  if (access.size() > 1 || (!access.empty() && (access[0].type != "JWP_ACCESS" || access[0].addresses.size() > 1)))
    __builtin_trap();
  for (const ServerResult& result : all)
    if (result.type == "JWP_ACCESS" && result.addresses.size() > 1) __builtin_trap();
  auto features = NSMutableDictionary::make();
  const bool fetched = FeatureModel::NetworkFeaturesOfReply(reply, *features);
  if (!fetched && features->count() != 0) __builtin_trap();
  return 0;
}
