/*
 * Hides a tab's close button only when the tab belongs to someone else and the right for its data
 * type is missing.
 */
#include "ui/dataarea/base/CloseOthersRule.h"

#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/bridges/permissions/PermissionHelpers.h"
#include "ui/bridges/permissions/RolePermissionManager.h"
#include "ui/dataarea/base/KQViewMeetingDataItemCtrl.h"
#include "ui/foundation/models/RoomUserObjects.h"

bool closeButtonIsHiddenFor(int64_t dataType, int32_t ownerUserId) {
  RoomUserInfoObj local;
  auto* container = ConfDataContainerAdaptor::getInstance();
  if (container && container->userMgr) container->userMgr->getLocalUser(&local);
  auto rights = RolePermissionManager::shared().shareHelper();
  // Other data types keep this true, so their button stays. For the three listed, a missing share
  // helper counts as no right.
  bool mayClose = true;
  switch (dataType) {
    case kDataTypeWhiteBoard: mayClose = rights && rights->closeOtherWhiteBoard(); break;
    case kDataTypeDesktopShare: mayClose = rights && rights->closeOtherScreen(); break;
    case kDataTypeMediaShare: mayClose = rights && rights->closeOtherMediashare(); break;
    default: break;
  }
  // Compared as unsigned 32-bit values, so -1 and 4294967295 are the same user.
  const bool own = static_cast<uint32_t>(ownerUserId) == static_cast<uint32_t>(local.dwUserID);
  return !own && !mayClose;
}
