#pragma once
// The client's common picture button: a background picture per look (see
// KQImageLookButton) under a centred white 14-point title given by text key.
// Main thread only.
#include <memory>
#include <string>

#include "ui/foundation/widgets/KQImageLookButton.h"

class KQXImageButton : public KQImageLookButton {
 public:
  // No picture name; the title and picture stay empty.
  static std::shared_ptr<KQXImageButton> make();
  static std::shared_ptr<KQXImageButton> make(const std::string& titleKey, const ImageName& imageName);
  using KQImageLookButton::KQImageLookButton;

  void setupUIWithTitle(const std::string& titleKey, const ImageName& imageName);
  void setImageNameWithNormal(const ImageName& name);
  void setTextCenterXOffset(double offset) { setTitleOffset(NSLayoutAttribute::kCenterX, offset); }
  void setTextCenterYOffset(double offset) { setTitleOffset(NSLayoutAttribute::kCenterY, offset); }
};
