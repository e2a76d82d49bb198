#include "windows/client/meetingcore/ShareSettings.h"

#include "gantrel/framework/componentfactory.h"
#include "base/charset.h"
#include "gantrel/framework/iconfigcenter.h"
#include "windows/client/meetingcore/IMeetingDataContainer.h"
#include "windows/client/meetingcore/MeetingConfig.h"
#include "windows/client/meetingcore/MeetingRecords.h"

namespace meetingcore {

namespace {
constexpr size_t kAddressBytes = 1024;
}

bool ShareOverMediaConnection(IComponentFactory* factory, IConfigCenter*& center, IMeetingDataContainer* container) {
  if (!center && factory)
    if (FAILED(factory->QueryInterface(IID_IConfigCenter, reinterpret_cast<void**>(&center)))) center = nullptr;
  bool enabled = false;
  if (!center || !center->GetBool("jwp.ss2.enable", &enabled) || !enabled) return false;
  MeetingConfig* config = container ? container->GetMeetingConfig() : nullptr;
  const RoomSrvInfo* room = config ? config->ReadRoomSrvInfo() : nullptr;
  return room && room->bSupportJWP != 0;
}

std::string FirstAddressLink(const ServerParam& server) {
  if (server.lsAddress.empty()) return {};
  ServerParam first;
  first.lsAddress.push_back(server.lsAddress.front());
  if (!first.BuildLink()) return {};
  std::string link = WBASELIB::WideToUtf8String(first.strLink.c_str());
  if (link.size() >= kAddressBytes) return {};
  return link;
}

}  // namespace meetingcore
