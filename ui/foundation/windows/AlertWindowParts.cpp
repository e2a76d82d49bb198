#include "ui/foundation/windows/AlertWindowParts.h"

#include "platform/appkit/NSFont.h"
#include "platform/appkit/NSLayoutConstraint.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"

void StyleAlertWindowButton(BLButton& button, bool primary) {
  button.setBkgdColor(primary ? hexStringToColor("5AA4F7") : NSColor::whiteColor());
  if (primary) button.setTextColor(NSColor::whiteColor());
  setBorderWithCornerRadius(button, 4, hexStringToColor("C6CCD8"), 1);
}

std::shared_ptr<KQLabel> AlertWindowMessageLabel() {
  auto label = KQLabel::make();
  label->setFont(NSFont::systemFontOfSize(14));
  label->setTextColor(hexStringToColor("42424A"));
  return label;
}

void PlaceAlertWindowParts(const std::shared_ptr<NSView>& content, const std::shared_ptr<NSImageView>& icon, double top,
                           double left, double side, const std::shared_ptr<KQLabel>& message,
                           const std::shared_ptr<BLButton>& ok) {
  content->addSubview(icon);
  content->addSubview(message);
  content->addSubview(ok);
  ConstraintMaker::make(icon, [&](ConstraintMaker& make) {
    make.top().equalTo(content).offset(top);
    make.left().equalTo(content).offset(left);
    make.width().equalToConstant(side);
    make.height().equalToConstant(side);
  });
  ConstraintMaker::make(message, [&](ConstraintMaker& make) {
    make.left().equalTo(icon, NSLayoutAttribute::kRight).offset(10);
    make.centerY().equalTo(icon);
  });
  ConstraintMaker::make(ok, [&](ConstraintMaker& make) {
    make.width().equalToConstant(100);
    make.height().equalToConstant(30);
    make.bottom().equalTo(content).offset(-15);
    make.right().equalTo(content).offset(-15);
  });
}
