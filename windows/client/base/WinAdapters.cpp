#include "windows/client/base/WinAdapters.h"

#include "base/ipaddr.h"
#include "platform/winport/Adapters.h"

std::string GetAdapterIpByGuid(const std::string& adapterId) {
  for (const winport::Adapter& adapter : winport::ListAdapters()) {
    if (adapter.name != adapterId || adapter.ipv4.empty()) continue;
    char text[WBASELIB::kIpTextSize] = {};
    WBASELIB::IPv4ToString(adapter.ipv4.back(), text);
    return text;
  }
  return {};
}

void ListAdapterDescriptions(std::vector<std::string>* list) {
  if (list == nullptr) return;
  list->clear();
  for (const winport::Adapter& adapter : winport::ListAdapters()) list->push_back(adapter.name);
}
