/*
 * Runs its own press handling in place of the standard button's: mouseDown() records the press,
 * and mouseUp() ends it and decides whether to send the action. Hover changes are recorded at once
 * but alter the picture only while the button is not held. The picture, label and tracking area
 * are made in init(), which must run before mouse events arrive because the handlers use the
 * picture unchecked.
 */
#include "ui/foundation/widgets/KQBackButton.h"

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSLayoutConstraint.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"

namespace {
constexpr double kLabelOffset = 10;  // the label's centre, right of the button's
constexpr double kLabelWidth = 40;
constexpr double kLabelHeight = 17;
}  // namespace

std::shared_ptr<KQBackButton> KQBackButton::make(NSRect frame) {
  auto button = std::make_shared<KQBackButton>(frame);
  // A separate step because init() calls shared_from_this(), which does not work during
  // construction.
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
  m_label = BLLabel::make(LabelFrame());
  m_label->setTextColor(hexStringToColor("4C5664"));
  m_label->setText(NSString::from("Back"));
  addSubview(m_label);
  // Sets the tracking area now, so hovering does not have to wait for the first redraw.
  updateTrackingAreas();
}

NSRect KQBackButton::LabelFrame() const {
  const NSRect b = bounds();
  // At 64 x 28 the label starts at x = (64 - 40) / 2 + 10 = 22 and y = (28 - 17) / 2 = 5.5.
  return NSMakeRect(b.origin.x + (b.size.width - kLabelWidth) / 2 + kLabelOffset,
                    b.origin.y + (b.size.height - kLabelHeight) / 2, kLabelWidth, kLabelHeight);
}

void KQBackButton::setFrame(NSRect frame) {
  // Comes first because LabelFrame() reads the bounds that result from the new frame.
  NSButton::setFrame(frame);
  // A button made before its size is known (laid out later by constraints) places its
  // label again from the bounds it has now.
  if (m_label) m_label->setFrame(LabelFrame());
}

void KQBackButton::addCustomTrackingArea(NSRect rect) {
  // The old area is removed before the new one is added; otherwise areas would pile up with every
  // redraw.
  if (m_area) removeTrackingArea(m_area.get());
  m_area = std::make_shared<NSTrackingArea>(rect, NSTrackingMouseEnteredAndExited | NSTrackingActiveInKeyWindow,
                                            std::static_pointer_cast<NSResponder>(shared_from_this()), nullptr);
  addTrackingArea(m_area);
}

void KQBackButton::updateTrackingAreas() { addCustomTrackingArea(bounds()); }

void KQBackButton::drawRect(cairo_t* cr, NSRect dirtyRect) {
  NSButton::drawRect(cr, dirtyRect);
  addCustomTrackingArea(dirtyRect);
}

void KQBackButton::mouseEntered(const NSEvent&) {
  m_entered = true;
  if (!isHeld()) m_bkgd->setImage(NSImage::imageNamed("login_back_hot"));
}

void KQBackButton::mouseExited(const NSEvent&) {
  m_entered = false;
  if (!isHeld()) m_bkgd->setImage(NSImage::imageNamed("login_back"));
}

void KQBackButton::mouseDown(const NSEvent&) {
  // A disabled button records no press, so the mouseUp() that follows does nothing either.
  if (!isEnabled()) return;
  m_press = true;
  m_bkgd->setImage(NSImage::imageNamed("login_back_press"));
}

void KQBackButton::mouseUp(const NSEvent& event) {
  if (!m_press) return;
  // The press is ended before the checks below, so a double click or a release outside the button
  // does not leave it held.
  m_press = false;
  m_bkgd->setImage(NSImage::imageNamed("login_back"));
  // A double click arrives as a second press with a click count of 2: it does not fire.
  if (event.clickCount() != 1 || action().empty()) return;
  // The event gives window coordinates, which are converted to the button's own before the test.
  // Dragging off the button and letting go cancels the click.
  if (!bounds().contains(convertPointFromView(event.locationInWindow(), nullptr))) return;
  if (auto t = target()) NSApplication::shared()->sendAction(action(), t, nullptr);
}
