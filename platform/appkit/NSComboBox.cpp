/*
 * Runs the combo box: its items, its selection, the opening and closing of its list, and the arrow
 * at its right end. Items come from the box's own vector or from the data source, as
 * m_usesDataSource says, and the index methods check their range through numberOfItems. State
 * changes reach the delegate through Tell. A process-wide weak pointer names the box whose list is
 * open, and popUp and dismissPopUp keep it in step with m_poppedUp.
 */
#include "platform/appkit/NSComboBox.h"

#include <algorithm>

#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSWindow.h"
#include "platform/foundation/NSNotificationCenter.h"

namespace {
NSComboBox::KeyEquivalentHandler& ComboKeyHandler() {
  static NSComboBox::KeyEquivalentHandler handler;
  return handler;
}

// Weak, so an open box can be destroyed without being held here; poppedUpBox then answers nil.
std::weak_ptr<NSComboBox>& OpenBox() {
  static std::weak_ptr<NSComboBox> box;
  return box;
}
}  // namespace

NSRect NSComboBoxCell::titleRectForBounds(NSRect bounds) const {
  NSRect r = NSTextFieldCell::titleRectForBounds(bounds);
  // A title narrower than the arrow gets width 0 instead of a negative one.
  r.size.width = std::max(0.0, r.size.width - kArrowWidth);
  return r;
}

void NSComboBoxCell::drawWithFrame(cairo_t* cr, NSRect frame, NSTextField& view) {
  NSTextFieldCell::drawWithFrame(cr, frame, view);
  const NSRect r = view.rectForDrawing(NSMakeRect(frame.maxX() - kArrowWidth, frame.origin.y, kArrowWidth, frame.size.height));
  // The triangle is centred in the arrow's strip, 8 wide and 5 high.
  const double cx = r.origin.x + r.size.width / 2, cy = r.origin.y + r.size.height / 2;
  const double grey = view.isEnabled() ? 0.3 : NSTextField::kDisabledGrey;
  cairo_save(cr);
  cairo_set_source_rgb(cr, grey, grey, grey);
  cairo_move_to(cr, cx - 4, cy - 2);
  cairo_line_to(cr, cx + 4, cy - 2);
  cairo_line_to(cr, cx, cy + 3);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_restore(cr);
}

std::shared_ptr<NSComboBox> NSComboBox::make(NSRect frame) { return std::make_shared<NSComboBox>(frame); }

NSComboBox::NSComboBox(NSRect frame) : NSTextField(frame) { setCell(std::make_shared<NSComboBoxCell>()); }

void NSComboBox::setDelegate(const std::shared_ptr<NSComboBoxDelegate>& delegate) {
  // Kept a second time under its full type, since Tell needs the combo box callbacks; both
  // pointers are weak or passed on from the same object.
  m_comboDelegate = delegate;
  NSTextField::setDelegate(delegate);
}

long NSComboBox::numberOfItems() {
  if (!m_usesDataSource) return long(m_items.size());
  auto source = m_dataSource.lock();
  // A data source that has gone away counts as an empty list; the box's own items are not used
  // instead.
  return source ? source->numberOfItemsInComboBox(*this) : 0;
}

std::string NSComboBox::itemObjectValueAtIndex(long index) {
  // An index out of range reads as empty text, the same answer an empty item gives.
  if (index < 0 || index >= numberOfItems()) return "";
  if (!m_usesDataSource) return m_items[size_t(index)];
  auto source = m_dataSource.lock();
  return source ? source->comboBoxObjectValueForItemAtIndex(*this, index) : "";
}

unsigned long NSComboBox::indexOfItemWithObjectValue(const std::string& text) {
  if (m_usesDataSource) {
    auto source = m_dataSource.lock();
    return source ? source->comboBoxIndexOfItemWithStringValue(*this, text) : NSNotFound;
  }
  // Among duplicates the first one wins.
  for (size_t i = 0; i < m_items.size(); ++i)
    if (m_items[i] == text) return i;
  return NSNotFound;
}

void NSComboBox::Tell(void (NSComboBoxDelegate::*method)(const NSNotification&)) {
  auto delegate = m_comboDelegate.lock();
  if (!delegate) return;
  // The name is derived from the callback about to be called. The last branch catches whatever is
  // left, so a new callback needs a case of its own here.
  const char* name = method == &NSComboBoxDelegate::comboBoxWillPopUp     ? "NSComboBoxWillPopUpNotification"
                     : method == &NSComboBoxDelegate::comboBoxWillDismiss ? "NSComboBoxWillDismissNotification"
                     : method == &NSComboBoxDelegate::comboBoxSelectionIsChanging
                         ? "NSComboBoxSelectionIsChangingNotification"
                         : "NSComboBoxSelectionDidChangeNotification";
  const NSNotification note(name, shared_from_this(), nullptr);
  ((*delegate).*method)(note);
}

void NSComboBox::selectItemAtIndex(long index) {
  if (index < 0 || index >= numberOfItems()) return;
  // Index and text are set before the delegate is told, so it reads the new choice. Closing comes
  // last, so the delegate hears of the selection before the dismissal.
  m_selected = index;
  setStringValue(itemObjectValueAtIndex(index));
  Tell(&NSComboBoxDelegate::comboBoxSelectionDidChange);
  dismissPopUp();
}

void NSComboBox::highlightItemAtIndex(long index) {
  if (!m_poppedUp || index < 0 || index >= numberOfItems()) return;
  // Moves the selected index but leaves the field's text alone; selectItemAtIndex is what puts the
  // text in.
  m_selected = index;
  Tell(&NSComboBoxDelegate::comboBoxSelectionIsChanging);
  setNeedsDisplay();
}

void NSComboBox::popUp() {
  if (m_poppedUp) return;
  // The other box closes first, so its delegate hears the dismissal before this one's hears the
  // opening.
  if (auto other = OpenBox().lock()) other->dismissPopUp();
  // Told while isPoppedUp() is still false, before the list is marked for drawing.
  Tell(&NSComboBoxDelegate::comboBoxWillPopUp);
  m_poppedUp = true;
  OpenBox() = std::static_pointer_cast<NSComboBox>(shared_from_this());
  setNeedsDisplay();
  if (auto window = this->window()) window->setViewsNeedDisplay();
}

void NSComboBox::dismissPopUp() {
  if (!m_poppedUp) return;
  Tell(&NSComboBoxDelegate::comboBoxWillDismiss);
  m_poppedUp = false;
  // Clears the entry only if it names this box, so another box's entry would stay.
  if (OpenBox().lock().get() == this) OpenBox().reset();
  setNeedsDisplay();
  // The list lay over other views.
  if (auto window = this->window()) window->setViewsNeedDisplay();
}

std::shared_ptr<NSComboBox> NSComboBox::poppedUpBox() { return OpenBox().lock(); }

void NSComboBox::mouseDown(const NSEvent& event) {
  const NSPoint at = convertPointFromView(event.locationInWindow(), nullptr);
  // In a box 100 wide whose bounds start at 0, x = 80 and beyond is the arrow. Presses left of it,
  // and presses on a disabled box, go to the text field.
  if (!isEnabled() || at.x < bounds().maxX() - kArrowWidth) return NSTextField::mouseDown(event);
  if (m_poppedUp) dismissPopUp();
  else popUp();
}

bool NSComboBox::performKeyEquivalent(const NSEvent& event) {
  // The handler sees the event first, and true from it ends the matter; otherwise the text field
  // gets its turn.
  if (ComboKeyHandler() && ComboKeyHandler()(*this, event)) return true;
  return NSTextField::performKeyEquivalent(event);
}

// Replaces the handler for all boxes; an empty one brings back the plain text field behaviour.
void NSComboBox::setKeyEquivalentHandler(KeyEquivalentHandler handler) { ComboKeyHandler() = std::move(handler); }
