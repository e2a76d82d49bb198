#pragma once
// The vote editor's and ballot's tool view (toolbar type 4): "StopVoting2" on its stop
// button, which follows the right to close others' desktop shares, and a separator
// before the fixed button. Main thread only.
#include "ui/bridges/permissions/PermissionHelpers.h"
#include "ui/dataarea/base/KQShareToolView.h"

class KQVoteToolView final : public KQShareToolView {
 protected:
  std::string StopTitleKey() const override { return "StopVoting2"; }
  bool HasSeparator() const override { return true; }
  bool HoldsStopRight(const SharePermissionHelper& rights) const override { return rights.closeOtherScreen(); }
};
