/*
 * Gives a picture button a centred label as its title, and switches its normal picture.
 */
#include "ui/foundation/widgets/KQXImageButton.h"

#include "platform/appkit/NSLayoutConstraint.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"

std::shared_ptr<KQXImageButton> KQXImageButton::make() {
  auto button = std::make_shared<KQXImageButton>();
  button->setupUIWithTitle("", std::string());
  return button;
}

std::shared_ptr<KQXImageButton> KQXImageButton::make(const std::string& titleKey, const ImageName& imageName) {
  auto button = std::make_shared<KQXImageButton>();
  button->setNormalImageName(imageName);
  button->setupUIWithTitle(titleKey, imageName);
  return button;
}

void KQXImageButton::setupUIWithTitle(const std::string& titleKey, const ImageName& imageName) {
  setUpBackground(imageName);
  auto label = KQLabel::make();
  label->setAlignment(NSTextAlignment::kCenter);
  // Lets clicks on the title pass through to the button beneath it.
  setBl_userInteractionDisenabled(*label, true);
  label->setTextColor(NSColor::whiteColor());
  label->setFont(NSFont::systemFontOfSize(14));
  label->setText(NSString::from(titleKey));
  label->setTranslatesAutoresizingMaskIntoConstraints(false);
  addSubview(label);
  // The label must already be a subview here, since the centring constraints need a common
  // ancestor. shared_from_this also needs the button to be owned by a shared_ptr, as both make
  // functions ensure.
  auto self = std::static_pointer_cast<NSView>(shared_from_this());
  ConstraintMaker::make(label, [&](ConstraintMaker& make) {
    make.centerX().equalTo(self);
    make.centerY().equalTo(self);
  });
  setTitleLab(label);
}

void KQXImageButton::setImageNameWithNormal(const ImageName& name) {
  // Stores the name as the normal look as well as showing it now.
  setNormalImageName(name);
  showImage(name);
}
