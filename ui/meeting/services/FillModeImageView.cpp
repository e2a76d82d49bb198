/*
 * Sets aspect-fill scaling in the constructor, so views built directly or through initWithFrame
 * have it before an image is set.
 */
#include "ui/meeting/services/FillModeImageView.h"

FillModeImageView::FillModeImageView(NSRect frame) : NSImageView(frame) {
  setImageScaling(NSImageScaling::kAspectFill);
}

std::shared_ptr<FillModeImageView> FillModeImageView::initWithFrame(NSRect frame, NSImageRef image) {
  auto view = std::make_shared<FillModeImageView>(frame);
  view->setImage(std::move(image));
  return view;
}
