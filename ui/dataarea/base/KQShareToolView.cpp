/*
 * Lays the buttons out left to right, each placed from the one before it, and leaves the stop
 * button's visibility to updateUI.
 */
#include "ui/dataarea/base/KQShareToolView.h"

#include "ui/bridges/permissions/PermissionHelpers.h"
#include "ui/bridges/permissions/RolePermissionManager.h"
#include "ui/foundation/support/KQNotificationNames.h"

namespace {

constexpr double kButtonGap = 18, kSeparatorGap = 9;

}  // namespace

void KQShareToolView::setupUI() {
  ObserveToolRights();
  Observe(kNotificationFixedStateChange, &KQBaseToolView::changeFixedBtnState);
  ApplyLook(kWidth);
  stopShareBtn = MakeStopButton(StopTitleKey());
  m_stopLeft = Place(stopShareBtn, nullptr, kStopLeft, kStopSize, &m_stopWidth);
  switchBtn = MakeSwitchButton();
  Place(switchBtn, stopShareBtn, kButtonGap, kSmallSize);
  fixedBtn = MakeFixedButton();
  if (HasSeparator()) {
    lineView = makeLineView();
    Place(lineView, switchBtn, kSeparatorGap, kLineSize);
    Place(fixedBtn, lineView, kSeparatorGap, kSmallSize);
  } else {
    Place(fixedBtn, switchBtn, kButtonGap, kSmallSize);
  }
  // The full width is set before updateUI, because hiding the stop button takes 90 off it: 172
  // becomes 82.
  SetPanelWidth(kWidth);
  updateUI();
}

void KQShareToolView::updateUI() {
  auto rights = RolePermissionManager::shared().shareHelper();
  // Without a rights helper the right counts as missing, so only the data sharer sees the stop
  // button.
  const bool right = rights && HoldsStopRight(*rights);
  setStopShareBtnHidden(!right && !LocalUserIsDataSharer());
}
