// The run information the crash and log report reads: where the client was logged in and
// which room it sat in. Addresses, ids and the room name only; nothing of the login's
// credentials is written.
#include <string>

#include "platform/foundation/NSUserDefaults.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/bridges/objects/ConfigObjects.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"

namespace {

void WriteRunValue(const std::string& key, const std::string& value) {
  NSUserDefaults::standardUserDefaults().setObject(NSString::from(value), key);
}

std::string Utf8(const std::shared_ptr<NSMutableString>& text) { return text ? text->utf8() : ""; }

}  // namespace

void KQWndMainFrameCtrl::saveRunInfo() {
  auto* data = ConfDataContainerAdaptor::getInstance();
  LoginParamObj login;
  data->getLoginParamFromCache(&login);
  WriteRunValue("configLastloginSrvAddr", Utf8(login.strLoginAddrLink));
  RoomUserInfoObj local;
  if (data->userMgr) data->userMgr->getLocalUser(&local);
  WriteRunValue("configDataState", std::to_string(local.bDataState));
  WriteRunValue("configUserRight", std::to_string(local.bUserRight));
  RoomInfoObj room;
  data->getCurrentRoomInfo(&room);
  WriteRunValue("configRoomID", std::to_string(room.dwRoomID));
  WriteRunValue("configRoomName", Utf8(room.strRoomName));
  // Each address link already ends in ";".
  std::string servers;
  for (const Id& item : room.lsService->items()) {
    if (auto service = std::dynamic_pointer_cast<RoomServiceInfoObj>(item)) servers += Utf8(service->strSrvAddr);
  }
  WriteRunValue("configRoomSrvAddr", servers);
}

void KQWndMainFrameCtrl::resetRunInfo() {
  WriteRunValue("configRoomSrvAddr", ";");
  WriteRunValue("configLastloginSrvAddr", ";");
  WriteRunValue("configUserRight", "0");
  WriteRunValue("configRoomID", "0");
  WriteRunValue("configRoomName", ";");
  WriteRunValue("configDataState", "0");
}
