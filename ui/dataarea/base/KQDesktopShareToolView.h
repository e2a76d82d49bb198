#pragma once
// The desktop-share tab's tool view (toolbar type 2): its stop button follows the right
// to close others' desktop shares. Main thread only.
#include "ui/bridges/permissions/PermissionHelpers.h"
#include "ui/dataarea/base/KQShareToolView.h"

class KQDesktopShareToolView final : public KQShareToolView {
 protected:
  bool HoldsStopRight(const SharePermissionHelper& rights) const override { return rights.closeOtherScreen(); }
};
