/*
 * Paints the looks of a list row on a background view that lies beneath its cell. Pointer events,
 * platform selection and the cell's model all lead to setBl_selected() or to a direct tint of that
 * background. The enclosing box remembers the row last given the selected look, and through it a
 * newly selected row clears the former one. Drawing also repairs: a row neither selected nor
 * hovered is put back to its normal look.
 */
#include "ui/foundation/widgets/BLTableRowView.h"

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSLayoutConstraint.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/widgets/BLImageView.h"
#include "ui/foundation/widgets/BLLineView.h"
#include "ui/foundation/widgets/BLTableBoxView.h"
#include "ui/foundation/widgets/BLTableCellView.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"

namespace {
NSColorRef WithAlpha(const char* hex, double alpha) {
  auto c = hexStringToColor(hex);
  return NSColor::colorWithRGBA(c->red, c->green, c->blue, alpha);
}

// Remaking drops the former constraints, so a change of inset from 0 to 1 leaves no conflicting
// pair. At inset 1 a row of 300 by 55 gets a background from 1 to 299 and from 1 to 54.
void PinToEdges(const std::shared_ptr<NSView>& view, const std::shared_ptr<NSView>& to, double inset) {
  ConstraintMaker::remake(view, [&](ConstraintMaker& make) {
    make.left().equalTo(to).offset(inset);
    make.right().equalTo(to).offset(-inset);
    make.top().equalTo(to).offset(inset);
    make.bottom().equalTo(to).offset(-inset);
  });
}
}  // namespace

void BLTableRowView::setUp() {
  m_bkgdRadius = 5.0f;
  setBkgdColor(NSColor::whiteColor());
  m_selectedBkgdColor = hexStringToColor("#EBF0F5");
  m_tipsBkgdColor = WithAlpha("#EBF0F5", 0.5);
  auto self = std::static_pointer_cast<NSView>(shared_from_this());
  setBl_isTrackingRect(self, true);
  BLLineView::addHorizontalLineWithSuperView(self, 0);
  // Weakly held: the monitor must not keep its row alive, and goes with it.
  std::weak_ptr<BLTableRowView> weak = std::static_pointer_cast<BLTableRowView>(shared_from_this());
  // The handler sees mouse-exited events of the whole application, not just this row's, and clears
  // the hover flag on each. A row that missed its own exit thus loses its tint at the next draw.
  // Returning the event lets it travel on to its view.
  m_exitMonitor = NSEvent::addLocalMonitorForEventsMatchingMask(
      NSEventMaskMouseExited, [weak](const std::shared_ptr<NSEvent>& event) {
        if (auto row = weak.lock()) row->m_isMouseEntered = false;
        return event;
      });
}

BLTableRowView::~BLTableRowView() {
  if (m_exitMonitor) NSEvent::removeMonitor(m_exitMonitor);
}

std::shared_ptr<BLImageView> BLTableRowView::bkgdImageView() {
  if (m_bkgdImageView) return m_bkgdImageView;
  m_bkgdImageView = BLImageView::make();
  setBl_backgroundColor(*m_bkgdImageView, NSColor::clearColor());
  // Below with no sibling named means beneath all subviews, so the background cannot cover a cell
  // added earlier.
  addSubview(m_bkgdImageView, NSWindowOrderingMode::kBelow, nullptr);
  PinToEdges(m_bkgdImageView, std::static_pointer_cast<NSView>(shared_from_this()), 0);
  return m_bkgdImageView;
}

std::shared_ptr<BLTableBoxView> BLTableRowView::tableBoxView() {
  if (auto known = m_tableBoxView.lock()) return known;
  auto view = superview();
  // The condition itself climbs, so the body is empty and the first view tested is the superview's
  // superview. The loop ends at a box or at nil, and a nil result is not remembered, so a row
  // outside a list searches again.
  while (view && !std::dynamic_pointer_cast<BLTableBoxView>(view = view->superview())) {
  }
  auto box = std::dynamic_pointer_cast<BLTableBoxView>(view);
  m_tableBoxView = box;
  return box;
}

std::shared_ptr<BLTableCellView> BLTableRowView::tableCellView() {
  // A reused row may hold another cell than the one it found before.
  if (auto known = m_tableCellView.lock(); known && known->superview().get() == this) return known;
  for (const auto& sub : subviews())
    if (auto cell = std::dynamic_pointer_cast<BLTableCellView>(sub)) {
      m_tableCellView = cell;
      return cell;
    }
  return nullptr;
}

void BLTableRowView::setMutableSelect(bool mutableSelect) {
  m_mutableSelect = mutableSelect;
  if (mutableSelect) m_enableSelect = true;
}

void BLTableRowView::ApplyBorder(const NSColorRef& color) {
  setBorderWithCornerRadius(*bkgdImageView(), m_bkgdRadius, color, 1);
}

void BLTableRowView::setIsBkgdBorder(bool border) {
  m_isBkgdBorder = border;
  if (!border) return;
  ApplyBorder(hexStringToColor("#DEE4E9"));
  PinToEdges(bkgdImageView(), std::static_pointer_cast<NSView>(shared_from_this()), 1);
}

void BLTableRowView::setBkgdRadius(float radius) {
  // Stored first, because the border drawn by the next call reads it.
  m_bkgdRadius = radius;
  setIsBkgdBorder(true);
}

void BLTableRowView::setBkgdColor(NSColorRef color) {
  m_bkgdColor = std::move(color);
  setBl_backgroundColor(*bkgdImageView(), m_bkgdColor);
}

void BLTableRowView::setBl_selected(bool selected) {
  m_blSelected = selected;
  auto box = tableBoxView();
  if (!selected) {
    setBl_backgroundColor(*bkgdImageView(), m_bkgdColor);
    if (m_isBkgdBorder) ApplyBorder(hexStringToColor("#DEE4E9"));
    return;
  }
  if (!m_mutableSelect && box) {
    auto last = box->lastTableRowView();
    // The test against this matters: m_blSelected is already true here, and clearing the row
    // through itself would leave it painted as selected with the flag false. The nested call goes
    // one level deep, since deselecting returns before it reaches the box.
    if (last && last.get() != this) last->setBl_selected(false);
  }
  if (m_isBkgdBorder) ApplyBorder(WithAlpha("#0F87E4", 0.4));
  setBl_backgroundColor(*bkgdImageView(), m_selectedBkgdColor);
  if (box) box->setLastTableRowView(std::static_pointer_cast<BLTableRowView>(shared_from_this()));
}

void BLTableRowView::bl_mouseExited() {
  // The selected look survives the pointer leaving only with enableSelect on. Without it the row
  // goes back to normal here, and the cell's next draw restores the look if the model asks for it.
  if (!(m_blSelected && m_enableSelect)) setBl_selected(false);
  if (auto cell = tableCellView()) cell->mouseHoverExited();
}

void BLTableRowView::setSelected(bool selected) {
  NSTableRowView::setSelected(selected);
  // Each platform selection toggles the look: the first turns it on, the next on the same row
  // turns it off. A platform deselection leaves it alone, while the cell's hook below receives the
  // platform's state, not the look.
  if (selected && m_enableSelect) setBl_selected(!m_blSelected);
  if (auto cell = tableCellView(); cell && cell->listenCellTap()) cell->bl_setSelected(selected);
}

void BLTableRowView::drawRect(cairo_t* cr, NSRect dirtyRect) {
  NSTableRowView::drawRect(cr, dirtyRect);
  if (!m_blSelected && !m_isMouseEntered) bl_mouseExited();
}

// A clear fill: the platform's own highlight never shows under the row's looks.
void BLTableRowView::drawSelectionInRect(cairo_t*, NSRect) {}

void BLTableRowView::mouseEntered(const NSEvent& event) {
  NSTableRowView::mouseEntered(event);
  // Set before the key window test, so a row under the pointer in a background window counts as
  // entered though it gets neither tint nor hover buttons.
  m_isMouseEntered = true;
  auto win = window();
  if (!win || !win->isKeyWindow()) return;
  if (!(m_blSelected && m_enableSelect)) setBl_backgroundColor(*bkgdImageView(), m_tipsBkgdColor);
  if (auto cell = tableCellView()) cell->mouseHover();
}

void BLTableRowView::mouseExited(const NSEvent& event) {
  NSTableRowView::mouseExited(event);
  // Cleared here as well as in the monitor, so the flag is right before the looks are reset.
  m_isMouseEntered = false;
  bl_mouseExited();
}

void BLTableRowView::mouseDown(const NSEvent& event) {
  // The count must be exactly 2, so a third quick click does not fire the action again. The
  // nearest table up the view chain receives it; without one nothing happens.
  if (event.clickCount() != 2) return;
  for (auto view = superview(); view; view = view->superview())
    if (auto table = std::dynamic_pointer_cast<NSTableView>(view)) return table->doubleClick(event);
}
