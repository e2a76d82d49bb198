/*
 * A picture button that swaps its image by state and sends its action itself when the mouse is
 * released. The mouse handlers keep m_entered and m_press and pass the matching image name to
 * Show; setDisable stops them all.
 */
#include "ui/home/KQHomeButton.h"

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSLayoutConstraint.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/support/KQObjectAdditions.h"

std::shared_ptr<KQHomeButton> KQHomeButton::initWithTitle(const std::string& titleKey, const std::string& imageName) {
  auto button = std::make_shared<KQHomeButton>();
  button->setupUIWithTitle(titleKey, imageName);
  // Set after the setup, which therefore shows imageName directly; later returns to the normal
  // look read this member.
  button->m_normal = imageName;
  return button;
}

void KQHomeButton::setupUIWithTitle(const std::string& titleKey, const std::string& imageName) {
  setBordered(false);
  setTitle("");
  auto self = std::static_pointer_cast<NSView>(shared_from_this());
  m_imageView = NSImageView::make();
  addSubview(m_imageView);
  ConstraintMaker::make(m_imageView, [&](ConstraintMaker& make) {
    make.left().equalTo(self);
    make.right().equalTo(self);
    make.top().equalTo(self);
    make.bottom().equalTo(self);
  });
  Show(imageName);
  // The mouse-over look needs the pointer's crossings, which come only through an area.
  addTrackingArea(std::make_shared<NSTrackingArea>(
      NSMakeRect(0, 0, 0, 0), NSTrackingMouseEnteredAndExited | NSTrackingActiveInKeyWindow | NSTrackingInVisibleRect,
      std::static_pointer_cast<NSResponder>(shared_from_this()), nullptr));
  m_titleLab = KQLabel::make();
  m_titleLab->setTextColor(kq_rgbByHexString("42424A"));
  m_titleLab->setFont(NSFont::systemFontOfSize(14));
  m_titleLab->setText(NSString::from(titleKey));
  // Added after the image view, so the title is drawn over the picture that fills the button.
  addSubview(m_titleLab);
  ConstraintMaker::make(m_titleLab, [&](ConstraintMaker& make) {
    make.bottom().equalTo(self);
    make.centerX().equalTo(self);
  });
}

void KQHomeButton::Show(const std::string& name) {
  m_shownImage = name;
  if (m_imageView) m_imageView->setImage(name.empty() ? nullptr : NSImage::imageNamed(name));
}

// Only stores the names; the shown picture changes at the next mouse event.
void KQHomeButton::setImageNameWithPress(const std::string& press, const std::string& entered) {
  m_pressed = press;
  m_enteredImage = entered;
}

void KQHomeButton::setImageNameWithDisable(const std::string& disable) { m_disabled = disable; }

void KQHomeButton::setDisable(bool disable) {
  m_disable = disable;
  // Without a picture for the disabled state the normal one stays.
  Show(disable && !m_disabled.empty() ? m_disabled : m_normal);
}

void KQHomeButton::setToolTipKey(const std::string& key) {
  // Stored first, because the block below compares its own key with this member. After a change
  // from key A to key B, the block registered for A finds B here and leaves the tooltip alone;
  // clearing the key silences both.
  m_toolTipKey = key;
  if (key.empty()) {
    setToolTip("");
    removeAllToolTips();
    return;
  }
  std::weak_ptr<KQHomeButton> weak = std::static_pointer_cast<KQHomeButton>(shared_from_this());
  kq_setupText(shared_from_this(), [weak, key](const NSNotification*) {
    auto self = weak.lock();
    if (!self || self->m_toolTipKey != key) return;
    auto text = KQCommonString::getCommonStringByKey(key);
    self->setToolTip(text ? text->utf8() : key);
  });
}

void KQHomeButton::mouseEntered(const NSEvent&) {
  if (m_disable) return;
  m_entered = true;
  // While the button is held down the pressed picture stays, and only m_entered is kept up to
  // date. Leaving during a press therefore shows the normal picture on release.
  if (!m_press && !m_enteredImage.empty()) Show(m_enteredImage);
}

void KQHomeButton::mouseExited(const NSEvent&) {
  if (m_disable) return;
  m_entered = false;
  if (!m_press && !m_normal.empty()) Show(m_normal);
}

void KQHomeButton::mouseDown(const NSEvent&) {
  if (m_disable) return;
  m_press = true;
  if (!m_pressed.empty()) Show(m_pressed);
}

void KQHomeButton::mouseUp(const NSEvent& event) {
  if (m_disable) return;
  m_press = false;
  if (!m_enteredImage.empty() || !m_normal.empty()) Show(m_entered ? m_enteredImage : m_normal);
  auto target = this->target();
  // Only a click count of 1 sends the action, so the second release of a double click does not
  // send it again.
  if (target && !action().empty() && event.clickCount() == 1)
    NSApplication::shared()->sendAction(action(), target, nullptr);
}
