#include "ui/bridges/notifies/EntranceConfigNotify.h"

void EntranceConfigNotify::OnEntranceConfigFailed(int32_t code) {
  if (auto held = delegate.lock()) held->OnEntranceConfigFailed(NSInteger(code));
}

void EntranceConfigNotify::OnEntranceConfigRep(
    const char* platformType, const char* version, const char* configCenterAddr,
    const std::vector<std::pair<int32_t, std::vector<std::string>>>& /*resolve*/) {
  auto platform = NewText(platformType);
  auto versionText = NewText(version);
  auto address = NewText(configCenterAddr);
  if (auto held = delegate.lock()) held->OnEntranceConfigRep(platform, versionText, address);
}
