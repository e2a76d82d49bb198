/*
 * Chooses the background picture and title colour from the disabled, selected, pressed and entered
 * flags. The subclass calls setUpBackground once a shared_ptr owns the object; until then
 * showImage does nothing. Drawing renews the tracking area, whose entry and exit events drive the
 * hover look. A click is a mouseDown, which shows the press picture, and a mouseUp, which restores
 * the look and sends the action.
 */
#include "ui/foundation/widgets/KQImageLookButton.h"

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSLayoutConstraint.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/KQObjectAdditions.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"

void KQImageLookButton::setUpBackground(const ImageName& imageName) {
  setBordered(false);
  setTitle("");
  m_backgroundImageView = BLImageView::make();
  m_backgroundImageView->setImageScaling(NSImageScaling::kAxesIndependently);
  m_backgroundImageView->setImage(imageName ? NSImage::imageNamed(*imageName) : nullptr);
  setBl_userInteractionDisenabled(*m_backgroundImageView, true);
  m_backgroundImageView->setTranslatesAutoresizingMaskIntoConstraints(false);
  auto self = std::static_pointer_cast<NSView>(shared_from_this());
  addSubview(m_backgroundImageView);
  ConstraintMaker::make(m_backgroundImageView, [&](ConstraintMaker& make) {
    make.left().equalTo(self);
    make.right().equalTo(self);
    make.top().equalTo(self);
    make.bottom().equalTo(self);
  });
}

void KQImageLookButton::showImage(const ImageName& name) {
  if (m_backgroundImageView) m_backgroundImageView->setImage(name ? NSImage::imageNamed(*name) : nullptr);
}

void KQImageLookButton::setImageNameWithPress(const ImageName& press, const ImageName& entered) {
  m_pressImageName = press;
  m_enteredImageName = entered;
}

void KQImageLookButton::setTextSelectedColor(NSColorRef selected, NSColorRef normal) {
  m_selectedColor = std::move(selected);
  // Shared with setTextEnteredColor: the later of the two calls decides the normal colour.
  m_normalColor = std::move(normal);
  if (m_titleLab) m_titleLab->setTextColor(m_normalColor);
}

void KQImageLookButton::setTextEnteredColor(NSColorRef entered, NSColorRef normal) {
  m_enteredColor = std::move(entered);
  m_normalColor = std::move(normal);
  if (m_titleLab) m_titleLab->setTextColor(m_normalColor);
}

void KQImageLookButton::setDisable(bool disable) {
  m_disable = disable;
  const bool hasDisabledLook = m_disableImageName.has_value();
  showImage(disable && hasDisabledLook ? m_disableImageName : m_normalImageName);
  // Dimming stands in for a missing disabled picture: with one set the view stays at full opacity,
  // without one the normal picture is shown at 0.3.
  setAlphaValue(disable && !hasDisabledLook ? 0.3 : 1.0);
}

void KQImageLookButton::setSelected(bool selected) {
  // The guard matters because the names are swapped below: a second call with the same value would
  // swap them back.
  if (selected == m_selected) return;
  m_selected = selected;
  // While selected, the press picture takes the normal one's place, so code that falls back on the
  // normal name shows the selected look. With normal "a" and press "b", selecting shows "b" and a
  // press then shows "a"; deselecting swaps them back. Set the picture names before selecting, or
  // they land in the swapped slots.
  std::swap(m_normalImageName, m_pressImageName);
  showImage(m_normalImageName);
  const NSColorRef& color = selected ? m_selectedColor : m_normalColor;
  if (color && m_titleLab) m_titleLab->setTextColor(color);
}

void KQImageLookButton::setTitleOffset(NSLayoutAttribute attribute, double offset) {
  if (!m_titleLab) return;
  auto self = std::static_pointer_cast<NSView>(shared_from_this());
  ConstraintMaker::update(m_titleLab, [&](ConstraintMaker& make) {
    (attribute == NSLayoutAttribute::kCenterX ? make.centerX() : make.centerY()).equalTo(self).offset(offset);
  });
  // Applies the new offset at once instead of at the next layout pass.
  layoutSubtreeIfNeeded();
}

void KQImageLookButton::setTextWidth(double width) {
  if (!m_titleLab) return;
  ConstraintMaker::update(m_titleLab, [&](ConstraintMaker& make) { make.width().equalToConstant(width); });
  layoutSubtreeIfNeeded();
}

void KQImageLookButton::setToolTip(const std::shared_ptr<NSString>& key) {
  if (!key) {
    removeAllToolTips();
    // The step stays registered but sets no tip until a key comes again.
    if (m_toolTipKey) m_toolTipKey->clear();
    return;
  }
  // One language step per button: a later key replaces the earlier one.
  if (m_toolTipKey) {
    *m_toolTipKey = key->utf8();
    // The language step reads the same shared string, so the key just written also serves later
    // language changes. The tip itself is set here, as no new step is registered.
    auto text = KQCommonString::getCommonStringByKey(*m_toolTipKey);
    NSView::setToolTip(text ? text->utf8() : "");
    return;
  }
  m_toolTipKey = std::make_shared<std::string>(key->utf8());
  // Held weakly so that the registered step does not keep the button alive.
  std::weak_ptr<NSView> weak = std::static_pointer_cast<NSView>(shared_from_this());
  kq_setupText(shared_from_this(), [weak, tipKey = m_toolTipKey](const NSNotification*) {
    auto self = weak.lock();
    if (!self) return;
    auto text = tipKey->empty() ? nullptr : KQCommonString::getCommonStringByKey(*tipKey);
    self->NSView::setToolTip(text ? text->utf8() : "");
  });
}

void KQImageLookButton::addCustomTrackingArea(NSRect rect) {
  // drawRect calls this on each draw, so an unchanged rectangle keeps its area.
  if (m_trackingArea && m_trackingArea->rect() == rect) return;
  if (m_trackingArea) removeTrackingArea(m_trackingArea.get());
  m_trackingArea = std::make_shared<NSTrackingArea>(rect, NSTrackingMouseEnteredAndExited | NSTrackingActiveInKeyWindow,
                                                    std::static_pointer_cast<NSResponder>(shared_from_this()), nullptr);
  addTrackingArea(m_trackingArea);
}

void KQImageLookButton::drawRect(cairo_t* cr, NSRect dirtyRect) {
  NSButton::drawRect(cr, dirtyRect);
  addCustomTrackingArea(dirtyRect);
}

void KQImageLookButton::ApplyTitleColor(const NSColorRef& color) {
  // A look without a colour leaves the title as it is.
  if (!color) return;
  setAttributedTitle(title(), color);
  if (m_titleLab) m_titleLab->setTextColor(color);
}

void KQImageLookButton::mouseEntered(const NSEvent&) {
  if (m_disable || m_selected) return;
  m_entered = true;
  // During a press the press picture stays, but m_entered is still updated for mouseUp to read.
  if (!m_press && m_enteredImageName) showImage(m_enteredImageName);
  ApplyTitleColor(m_enteredColor);
}

void KQImageLookButton::mouseExited(const NSEvent&) {
  if (m_disable || m_selected) return;
  m_entered = false;
  if (!m_press && m_normalImageName) showImage(m_normalImageName);
  ApplyTitleColor(m_normalColor);
}

void KQImageLookButton::mouseDown(const NSEvent&) {
  if (m_disable) return;
  m_press = true;
  if (m_pressImageName) showImage(m_pressImageName);
}

void KQImageLookButton::mouseUp(const NSEvent&) {
  if (m_disable) return;
  m_press = false;
  // An entered name that is unset or empty means no hover picture. Otherwise a press released
  // after leaving the button shows the normal picture, since mouseExited has cleared m_entered.
  if (!m_enteredImageName || m_enteredImageName->empty()) showImage(m_normalImageName);
  else showImage(m_entered ? m_enteredImageName : m_normalImageName);
  // Sent last, so a handler that calls setSelected or setDisable has the final say on the picture.
  auto t = target();
  if (t && !action().empty()) NSApplication::shared()->sendAction(action(), t, nullptr);
}
