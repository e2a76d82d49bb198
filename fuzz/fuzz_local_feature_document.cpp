// The feature documents the feature service returns, as the configuration channel
// adaptor walks them: the local feature document ({"features": {key: [entries]}}) and
// the network feature list (key to value). No channel is attached, so every store fails
// softly; what is exercised is the walk over whatever shapes the reply has.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/foundation/JsonValues.h"
#include "ui/bridges/adaptors/ConfigChannelAdapter.h"

namespace {

class NoDevice final : public IDeviceParams {
 public:
  std::map<std::string, std::string> getDeviceParamsDic() override { return {}; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Id value = jsonvalues::DecodeText(std::string_view(reinterpret_cast<const char*>(data), size));
  const auto* document = dynamic_cast<const NSDictionary*>(value.get());
  if (!document) return 0;
  static ConfigChannelAdapter adaptor(nullptr, std::make_unique<NoDevice>());
  adaptor.localFeatureSetWithDic(document);
  adaptor.setConfigDic(document);
  return 0;
}
