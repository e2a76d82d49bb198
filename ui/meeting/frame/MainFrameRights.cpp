// Rights-driven controls, the toolbar dispatcher and the main menu's enabling. The item
// states follow the permission helpers; until that feature is in, a click only shows the
// no-permission message for a disabled item and nothing else changes.
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"

bool KQWndMainFrameCtrl::onToolBarItemChange(const std::shared_ptr<KQWidgetToolBarItem>& item) {
  lastToolBarItem = item;
  return true;
}

void KQWndMainFrameCtrl::updateUserRightData() {}
void KQWndMainFrameCtrl::updateUIWithSharePermission() {}
void KQWndMainFrameCtrl::updateUIWithLocalPermission() {}
void KQWndMainFrameCtrl::enableMainMenu() {}
void KQWndMainFrameCtrl::disEnableMainMenu() {}

void KQWndMainFrameCtrl::showNoPermissionSheet() {
  auto text = KQCommonString::getCommonStringByKey("MeetingInsideNotPermissionTip");
  sheetMsg(text ? text->utf8() : "MeetingInsideNotPermissionTip", nullptr, nullptr, "");
}

// Role, permission and operate-rights answers come with the rights feature.
void KQWndMainFrameCtrl::OnUserRight(UInt, uint8_t) {}
void KQWndMainFrameCtrl::OnReqChairRightRet(UInt, Int) {}
void KQWndMainFrameCtrl::OnRolePermissionNotify(const Text&, const Text&, bool) {}
void KQWndMainFrameCtrl::OnUserPermissionNotify(UInt, const Text&, Int) {}
void KQWndMainFrameCtrl::OnUserSharerState(Int, Int) {}
void KQWndMainFrameCtrl::OnUserManagerState(Int, Int) {}
void KQWndMainFrameCtrl::OnOperateRights(Int, Obj<OperateRightsDataObj>) {}
