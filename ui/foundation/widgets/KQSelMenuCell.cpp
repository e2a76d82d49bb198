/*
 * Moves the check mark to the pressed row by a broadcast through the notification centre. A row
 * built by make() listens for kSelectMenuCancel and clears its mark; a press posts it, then marks
 * the pressed row and calls its handler.
 */
#include "ui/foundation/widgets/KQSelMenuCell.h"

#include "platform/foundation/NSNotificationCenter.h"
#include "ui/foundation/support/ColorConversion.h"

std::shared_ptr<KQSelMenuCell> KQSelMenuCell::make(const std::string& title, NSImageRef selImage) {
  auto cell = std::make_shared<KQSelMenuCell>();
  const bool pictured = static_cast<bool>(selImage);
  cell->m_selImageView = NSImageView::make(pictured ? NSMakeRect(10, 6, 14, 14) : NSRect{});
  cell->m_selImageView->setImage(std::move(selImage));
  cell->m_selImageView->setHidden(true);
  cell->addSubview(cell->m_selImageView);
  cell->setUpTextField(pictured ? NSMakeRect(33, 6, 137, 18) : NSRect{}, NSFont::systemFontOfSize(12),
                       kq_rgbByHexString("42424A"), title);
  NSNotificationCenter::defaultCenter().addObserver(
      cell, [](NSObject& observer, const NSNotification&) { static_cast<KQSelMenuCell&>(observer).cancelSelect(); },
      kSelectMenuCancel, nullptr);
  return cell;
}

// Ends the registration made in make(), so the centre keeps no entry for a destroyed row.
KQSelMenuCell::~KQSelMenuCell() { NSNotificationCenter::defaultCenter().removeObserver(this); }

void KQSelMenuCell::setSelect(bool select) {
  m_select = select;
  m_selImageView->setHidden(!select);
}

void KQSelMenuCell::setCellTitle(const std::string& title) { textField()->setStringValue(title); }

void KQSelMenuCell::mouseEntered(const NSEvent& event) {
  NSView::mouseEntered(event);
  showHot(true);
}

void KQSelMenuCell::mouseExited(const NSEvent& event) {
  NSView::mouseExited(event);
  showHot(false);
}

void KQSelMenuCell::mouseDown(const NSEvent& event) {
  NSView::mouseDown(event);
  // Keeps the row alive if an observer or the handler lets go of it.
  auto self = std::static_pointer_cast<KQSelMenuCell>(shared_from_this());
  mouseExited(event);
  NSNotificationCenter::defaultCenter().postNotification(kSelectMenuCancel);
  // The posting has already cleared this row too, so the toggle sets the mark: a marked row goes
  // true, false, true and stays marked.
  setSelect(!isSelect());
  if (m_selectHandle) m_selectHandle(self);
}
