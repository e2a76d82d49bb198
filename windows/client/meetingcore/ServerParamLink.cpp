#include <cwchar>

#include "windows/client/base/LogStatement.h"
#include "windows/client/meetingcore/MeetingRecords.h"

namespace meetingcore {

namespace {
constexpr int kDefaultPort = 1089;
constexpr size_t kItemChars = 127;  // room of one item, fixed characters included
}  // namespace

bool ServerParam::BuildLink() {
  if (lsAddress.empty()) return false;
  strLink.clear();
  for (const ServerAddress& address : lsAddress) {
    if (address.strHost.empty()) continue;
    // ';' ends an item: a host holding one would add items of its own choosing.
    if (address.strHost.find(L';') != std::wstring::npos) {
      KQ_LOG("ServerParam::BuildLink: an address holding ';' is skipped.\n");
      continue;
    }
    const int port = address.nPort == 0 ? kDefaultPort : address.nPort;
    wchar_t item[kItemChars + 1];
    const int length = std::swprintf(item, kItemChars + 1, L"tcp:%ls:%d;", address.strHost.c_str(), port);
    // swprintf answers -1 when the item does not fit: a cut address would connect elsewhere.
    if (length < 0 || size_t(length) > kItemChars) {
      KQ_LOG("ServerParam::BuildLink: an address of %zu characters does not fit a link item, skipped.\n",
             address.strHost.size());
      continue;
    }
    strLink.append(item, size_t(length));
  }
  return !strLink.empty();
}

}  // namespace meetingcore
