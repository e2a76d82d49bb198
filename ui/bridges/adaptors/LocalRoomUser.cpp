#include "ui/bridges/adaptors/LocalRoomUser.h"

#include "clientcommon/meetingcore/IConfDataContainer.h"
#include "clientcommon/meetingcore/IUserManager.h"

uint32_t LocalRoomUserID() {
  IConfDataContainer* container = IConfDataContainer::GetInstance();
  IUserManager* users = container ? container->GetUserManager() : nullptr;
  return users ? users->GetLocalUserID() : 0;
}
