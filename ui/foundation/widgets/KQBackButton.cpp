#include "ui/foundation/widgets/KQBackButton.h"

#include "platform/appkit/NSLayoutConstraint.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"

std::shared_ptr<KQBackButton> KQBackButton::make(NSRect frame) {
  auto button = std::make_shared<KQBackButton>(frame);
  button->init();
  return button;
}

void KQBackButton::init() {
  setBordered(false);
  setTitle("");
  m_bkgd = BLImageView::make(bounds());
  m_bkgd->setImage(NSImage::imageNamed("login_back"));
  addSubview(m_bkgd);
  // Clicks go to the button, not to its picture.
  setBl_userInteractionDisenabled(*m_bkgd, true);
  auto self = std::static_pointer_cast<NSView>(shared_from_this());
  ConstraintMaker::make(m_bkgd, [&](ConstraintMaker& make) {
    make.left().equalTo(self);
    make.right().equalTo(self);
    make.top().equalTo(self);
    make.bottom().equalTo(self);
  });
  updateTrackingAreas();
}

void KQBackButton::updateTrackingAreas() {
  if (m_area) removeTrackingArea(m_area.get());
  m_area = std::make_shared<NSTrackingArea>(
      bounds(), NSTrackingMouseEnteredAndExited | NSTrackingActiveAlways | NSTrackingInVisibleRect,
      std::static_pointer_cast<NSResponder>(shared_from_this()), nullptr);
  addTrackingArea(m_area);
}

void KQBackButton::mouseEntered(const NSEvent&) {
  if (!isHighlighted()) m_bkgd->setImage(NSImage::imageNamed("login_back_hot"));
}

void KQBackButton::mouseExited(const NSEvent&) {
  if (!isHighlighted()) m_bkgd->setImage(NSImage::imageNamed("login_back"));
}
