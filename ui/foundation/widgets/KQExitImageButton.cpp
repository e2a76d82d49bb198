#include "ui/foundation/widgets/KQExitImageButton.h"

#include "platform/appkit/NSLayoutConstraint.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"

namespace {
std::shared_ptr<KQLabel> ExitButtonLabel(const std::string& key, const NSFontRef& font) {
  auto label = KQLabel::make();
  label->setAlignment(NSTextAlignment::kLeft);
  setBl_userInteractionDisenabled(*label, true);
  label->setTextColor(kq_rgbByHexString("42424A"));
  label->setFont(font);
  label->setText(NSString::from(key));
  label->setTranslatesAutoresizingMaskIntoConstraints(false);
  return label;
}
}  // namespace

std::shared_ptr<KQExitImageButton> KQExitImageButton::make() {
  auto button = std::make_shared<KQExitImageButton>();
  button->setupUIWithTitle("", "", std::string());
  return button;
}

std::shared_ptr<KQExitImageButton> KQExitImageButton::make(const std::string& titleKey, const std::string& detailKey,
                                                           const ImageName& imageName) {
  auto button = std::make_shared<KQExitImageButton>();
  // setUpBackground shows the picture but does not store its name. Without this line mouseUp,
  // falling back on the normal picture, would clear the background.
  button->setNormalImageName(imageName);
  button->setupUIWithTitle(titleKey, detailKey, imageName);
  return button;
}

void KQExitImageButton::setupUIWithTitle(const std::string& titleKey, const std::string& detailKey,
                                         const ImageName& imageName) {
  // Runs before the labels are added so that they lie above the picture. Each call adds new views,
  // so call this once per button.
  setUpBackground(imageName);
  auto self = std::static_pointer_cast<NSView>(shared_from_this());
  auto title = ExitButtonLabel(titleKey, NSFont::boldSystemFontOfSize(14));
  addSubview(title);
  ConstraintMaker::make(title, [&](ConstraintMaker& make) {
    make.left().equalTo(self).offset(71);
    make.top().equalTo(self).offset(18);
  });
  // Gives the base class the label it recolours; the detail line is not passed on and keeps its
  // colour.
  setTitleLab(title);
  m_detailTitleLab = ExitButtonLabel(detailKey, NSFont::systemFontOfSize(12));
  addSubview(m_detailTitleLab);
  ConstraintMaker::make(m_detailTitleLab, [&](ConstraintMaker& make) {
    make.left().equalTo(self).offset(71);
    make.top().equalTo(title, NSLayoutAttribute::kBottom).offset(5);
  });
}
