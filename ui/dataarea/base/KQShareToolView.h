#pragma once
// What the desktop-share, media-share and vote tool views share: a 172-wide panel of
// stop, switch and fixed buttons (the vote view with a separator before fixed), whose
// stop button shows to the data sharer and to holders of the view's close-others right.
// The members only name their stop title, their right and their separator.
// Main thread only.
#include <string>

#include "ui/dataarea/base/KQBaseToolView.h"

class SharePermissionHelper;

class KQShareToolView : public KQBaseToolView {
 public:
  static constexpr double kWidth = 172;

  void setupUI() override;
  void updateUI() override;
  std::shared_ptr<NSView> lineView;  // the vote view's separator; nil for the others

 protected:
  virtual std::string StopTitleKey() const { return "mainmenu_MenuItem_StopShare"; }
  virtual bool HasSeparator() const { return false; }
  // The right that shows the stop button to a user who is not the data sharer.
  virtual bool HoldsStopRight(const SharePermissionHelper& rights) const = 0;
};
