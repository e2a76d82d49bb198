#pragma once
// An image view whose image fills its whole bounds, stretched on each axis. The video
// tiles' backgrounds use it. Main thread only.
#include <memory>

#include "platform/appkit/NSImageView.h"

class FillModeImageView : public NSImageView {
 public:
  static std::shared_ptr<FillModeImageView> initWithFrame(NSRect frame, NSImageRef image);
  explicit FillModeImageView(NSRect frame = {});
  void setBgImage(NSImageRef image) { setImage(std::move(image)); }
};
