#pragma once
// An image view whose picture covers its whole bounds: scaled with its proportions
// until no part of the bounds is left, centred on them, the overflow cut off. The video
// tiles' backgrounds use it. Main thread only.
#include <memory>

#include "platform/appkit/NSImageView.h"

class FillModeImageView : public NSImageView {
 public:
  static std::shared_ptr<FillModeImageView> initWithFrame(NSRect frame, NSImageRef image);
  explicit FillModeImageView(NSRect frame = {});
  void setBgImage(NSImageRef image) { setImage(std::move(image)); }
};
