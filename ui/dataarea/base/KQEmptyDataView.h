#pragma once
// The placard over the data area while it has no tab: the "EmptyData" picture (180 x 180,
// its centre 41 points above the view's) with a welcome line 30 points under it and a
// second line 16 points under that, all centred across the view at any size. The labels
// take their texts as keys and follow language changes themselves. Main thread only.
#include <memory>

#include "platform/appkit/NSImageView.h"
#include "ui/foundation/widgets/BLLabel.h"

class KQEmptyDataView final : public NSView {
 public:
  static std::shared_ptr<KQEmptyDataView> make(NSRect frame = {});
  explicit KQEmptyDataView(NSRect frame = {}) : NSView(frame) {}

  void setFrame(NSRect frame) override;

  std::shared_ptr<NSImageView> imageView;
  std::shared_ptr<KQLabel> welcomeLabel, noContentLabel;

 private:
  void setupUI();
  void Place();
};
