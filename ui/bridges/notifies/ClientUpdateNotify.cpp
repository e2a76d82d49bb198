#include "ui/bridges/notifies/ClientUpdateNotify.h"

void ClientUpdateNotify::OnCheckUpdateFail(int32_t code) {
  if (auto held = Held()) held->OnCheckUpdateFail(NSInteger(code));
}

void ClientUpdateNotify::OnNotNeedUpdate() {
  if (auto held = Held()) held->OnNotNeedUpdate();
}

void ClientUpdateNotify::OnNeedUpdate(bool forced, const char* version, const std::vector<std::string>& addresses) {
  auto text = NewText(version);
  auto urls = NewTextList(addresses);
  if (auto held = Held()) held->OnNeedUpdate(forced, text, urls);
}
