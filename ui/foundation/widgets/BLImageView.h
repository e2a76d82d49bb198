#pragma once
// The base library's image view: the platform image view as it is; the view category
// (ViewFrameAdditions.h) gives it background colour, mouse-through and frame tracking.
#include <memory>

#include "platform/appkit/NSImageView.h"

class BLImageView : public NSImageView {
 public:
  static std::shared_ptr<BLImageView> make(NSRect frame = {}) { return std::make_shared<BLImageView>(frame); }
  using NSImageView::NSImageView;
};
