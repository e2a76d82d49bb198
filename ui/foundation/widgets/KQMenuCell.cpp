/*
 * Builds menu rows, switches their hover look and sends a row's action when it is pressed. The
 * base row owns the title field and the hover colours; KQMenuCell adds a picture that changes with
 * them. A press sends the action first and then runs the exit path, so the row ends in its normal
 * look.
 */
#include "ui/foundation/widgets/KQMenuCell.h"

#include "platform/appkit/NSApplication.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"

void KQMenuRow::setUpTextField(NSRect frame, NSFontRef font, NSColorRef color, const std::string& title) {
  m_textField = NSTextField::make(frame);
  m_textField->setBordered(false);
  m_textField->setEditable(false);
  m_textField->setBackgroundColor(NSColor::whiteColor());  // the light control colour
  m_textField->setFont(std::move(font));
  m_textField->setTextColor(std::move(color));
  m_textField->setStringValue(title);
  addSubview(m_textField);
}

void KQMenuRow::showHot(bool hot) {
  m_textField->setTextColor(hot ? NSColor::whiteColor() : kq_rgbByHexString("3a4554"));
  setBl_backgroundColor(*this, hot ? kq_rgbByHexString("2391e5") : NSColor::whiteColor());
  setNeedsDisplay();
}

std::shared_ptr<KQMenuCell> KQMenuCell::make(const std::string& title, NSImageRef normalImage, NSImageRef hotImage) {
  auto cell = std::make_shared<KQMenuCell>();
  cell->m_normalImage = std::move(normalImage);
  cell->m_hotImage = std::move(hotImage);
  const bool pictured = static_cast<bool>(cell->m_normalImage);
  // With a picture, it spans x 15 to 33 and the title 43 to 170; without one, the picture gets no
  // width and the title spans 30 to 170. Both titles end at the menu's width.
  cell->m_imageView = NSImageView::make(pictured ? NSMakeRect(15, 6, 18, 18) : NSMakeRect(0, 6, 0, 0));
  cell->m_imageView->setImage(cell->m_normalImage);
  cell->addSubview(cell->m_imageView);
  cell->setUpTextField(pictured ? NSMakeRect(43, 9, 127, 18) : NSMakeRect(30, 9, 140, 18),
                       NSFont::fontWithName("ArialMT", 14), kq_rgbByHexString("3a4554"), title);
  return cell;
}

void KQMenuCell::cellWithTarget(const std::shared_ptr<NSResponder>& target, const std::string& action) {
  // Held weakly, so a row does not keep its target alive; once the target is gone, a press sends
  // nothing.
  m_target = target;
  m_action = action;
}

void KQMenuCell::setCellTitle(const std::string& title) { textField()->setStringValue(title); }

void KQMenuCell::mouseEntered(const NSEvent& event) {
  NSView::mouseEntered(event);
  showHot(true);
  m_imageView->setImage(m_hotImage);
}

void KQMenuCell::mouseExited(const NSEvent& event) {
  NSView::mouseExited(event);
  showHot(false);
  m_imageView->setImage(m_normalImage);
}

void KQMenuCell::mouseDown(const NSEvent& event) {
  NSView::mouseDown(event);
  // The action may drop the last other reference to this row, and mouseExited below still has to
  // use it.
  auto keepAlive = shared_from_this();
  // Events come on the main thread, where performing there and waiting is a direct call:
  // the action runs before the row looks normal again.
  if (auto t = target(); t && !m_action.empty()) NSApplication::shared()->sendAction(m_action, t, nullptr);
  mouseExited(event);
}
