#include "windows/client/meetingcore/MeetingRecords.h"


namespace meetingcore {

bool ServerParam::BuildLink() {
  strLink.clear();
  for (const ServerAddress& address : lsAddress) {
    if (address.strHost.empty()) continue;
    strLink += L"tcp:" + address.strHost + L":" + std::to_wstring(address.nPort == 0 ? 1089 : address.nPort) + L";";
  }
  return !strLink.empty();
}

}  // namespace meetingcore
