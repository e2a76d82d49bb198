/*
 * Draws the combo box's arrow, outline and text, and passes focus changes on to a delegate. The
 * pop-up notifications reach Temp_ComboBoxDelegate, which sets a flag in the cell, and the cell
 * picks its arrow picture from that flag at the next drawing. Both delegate links are weak and are
 * checked before use.
 */
#include "ui/foundation/widgets/KQComboBox.h"

#include "ui/foundation/widgets/KQEditingShortcuts.h"
#include "ui/foundation/widgets/TextPaths.h"

KQComboBoxCell::KQComboBoxCell()
    : img_Btn_Normal(NSImage::imageNamed("img-cmb-normal")),
      img_Btn_Press(NSImage::imageNamed("img-cmb-press")),
      color_Border(NSColor::clearColor()) {
  setShowsFocusRing(false);
}

NSRect KQComboBoxCell::arrowRect(NSRect f) const {
  // In a 200 x 30 frame the arrow starts at x = 179 and ends at 199, one point short of the right
  // edge. The frame's origin is not used, here or in the two methods below.
  return NSMakeRect(f.size.width - double(int_BtnWidth) - 1, 0, double(int_BtnWidth), f.size.height);
}

NSRect KQComboBoxCell::titleRectForBounds(NSRect f) const {
  // In a 200 x 30 frame this gives x = 5, y = 3, width 173 and height 24. The text ends at 178,
  // one point before the arrow.
  return NSMakeRect(double(int_MarginLeft), (f.size.height - double(int_EditHeight) - 2) / 2 + 1,
                    f.size.width - double(int_MarginLeft) - double(int_BtnWidth) - 2, double(int_EditHeight));
}

NSRect KQComboBoxCell::editingRectForFrame(NSRect f) const {
  // Same width as the drawn text, but 2 points lower in y and 3 taller: y = 1 and height 27 in a
  // 30-point frame.
  return NSMakeRect(double(int_MarginLeft), (f.size.height - double(int_EditHeight) - 2) / 2 - 1,
                    f.size.width - double(int_MarginLeft) - double(int_BtnWidth) - 2, double(int_EditHeight) + 3);
}

void KQComboBoxCell::drawWithFrame(cairo_t* cr, NSRect frame, NSTextField& view) {
  // Drawn before the clip is set, so the rounded corners do not cut the arrow.
  if (auto image = arrowImage()) image->drawInRect(cr, view.rectForDrawing(arrowRect(frame)));
  cairo_save(cr);
  kq_roundedRectPath(cr, view.rectForDrawing(frame), 5);
  // Keeps the path after clipping, because the outline is stroked along it. The path is then
  // cleared so that it does not run into the text drawing, and the restore at the end lifts the
  // clip.
  cairo_clip_preserve(cr);
  if (color_Border) kq_strokePath(cr, *color_Border, 0);
  cairo_new_path(cr);
  drawInteriorWithFrame(cr, titleRectForBounds(frame), view);
  cairo_restore(cr);
}

void Temp_ComboBoxDelegate::comboBoxWillPopUp(const NSNotification&) {
  if (auto held = cell.lock()) held->setB_IsPopup(true);
}

void Temp_ComboBoxDelegate::comboBoxWillDismiss(const NSNotification&) {
  if (auto held = cell.lock()) held->setB_IsPopup(false);
}

KQComboBox::KQComboBox(NSRect frame) : NSComboBox(frame) { NSComboBoxCopypast::install(); }

std::shared_ptr<KQComboBox> KQComboBox::make(NSRect frame) { return std::make_shared<KQComboBox>(frame); }

std::shared_ptr<KQComboBox> KQComboBox::loadFromInterface(NSRect frame) {
  auto box = make(frame);
  auto cell = std::make_shared<KQComboBoxCell>();
  box->setCell(cell);
  // The box holds this delegate in delegate_Cmb, which keeps it alive as long as the box does. It
  // must point to the same cell that the box draws with.
  box->delegate_Cmb = std::make_shared<Temp_ComboBoxDelegate>();
  box->delegate_Cmb->cell = cell;
  box->setDelegate(box->delegate_Cmb);
  return box;
}

void KQComboBox::setBorderColor(NSColorRef color) {
  // A box from make() may have another kind of cell; the colour is then ignored.
  if (auto cell = comboCell()) cell->setBorderColor(std::move(color));
  setNeedsDisplay();
}

bool KQComboBox::becomeFirstResponder() {
  const bool became = NSComboBox::becomeFirstResponder();
  // Reported only once the base class has accepted the focus; a refusal stays silent.
  if (became)
    if (auto delegate = m_kqDelegate.lock()) delegate->textFieldDidBecomeFirstResponder(*this);
  return became;
}

bool KQComboBox::resignFirstResponder() {
  const bool resigned = NSComboBox::resignFirstResponder();
  if (resigned)
    if (auto delegate = m_kqDelegate.lock()) delegate->textFieldDidResignFirstResponder(*this);
  return resigned;
}

void KQComboBox::textDidEndEditing(const NSNotification& note) {
  NSComboBox::textDidEndEditing(note);
  // The end of editing is reported as a loss of focus, through the same call as in
  // resignFirstResponder().
  if (auto delegate = m_kqDelegate.lock()) delegate->textFieldDidResignFirstResponder(*this);
}

void NSComboBoxCopypast::install() {
  // Each KQComboBox constructor calls this, but a static local is initialised once, so the handler
  // is set a single time.
  static const bool installed = [] {
    NSComboBox::setKeyEquivalentHandler([](NSComboBox& box, const NSEvent& event) {
      return kq_performEditingShortcut(box, event);
    });
    return true;
  }();
  (void)installed;
}
