#pragma once
// The media-share tab's tool view (toolbar type 3): its stop button follows the right
// to close others' media shares. Main thread only.
#include "ui/bridges/permissions/PermissionHelpers.h"
#include "ui/dataarea/base/KQShareToolView.h"

class KQMediaShareToolView final : public KQShareToolView {
 protected:
  bool HoldsStopRight(const SharePermissionHelper& rights) const override { return rights.closeOtherMediashare(); }
};
