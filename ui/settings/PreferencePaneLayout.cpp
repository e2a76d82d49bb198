/*
 * Creates the labels, boxes and borders the preference panes share, and turns distances from a
 * parent's top into frames whose y runs upward. Panes chain the two geometry helpers: Place sets a
 * view, Bottom tells where it ended, and the next view goes below that. Both read the parent's
 * current height, so it must be sized first.
 */
#include "ui/settings/PreferencePaneLayout.h"

#include "platform/appkit/NSColor.h"
#include "platform/appkit/NSFont.h"
#include "platform/foundation/NSString.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/ColorConversion.h"

namespace preferencepane {

std::string Text(const char* key) {
  auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : std::string(key);
}

std::shared_ptr<BLLabel> Label(const char* key) {
  auto label = BLLabel::make();
  label->setAlignment(NSTextAlignment::kLeft);
  label->setFont(NSFont::systemFontOfSize(12));
  label->setTextColor(kq_rgbByHexString("42424A"));
  label->setText(NSString::from(key));
  return label;
}

double LabelWidth(const BLLabel& label) { return label.stringSize().width + 4; }

std::shared_ptr<NSView> GroupBox() {
  auto box = NSView::make();
  // The layer is requested before its properties are set.
  box->setWantsLayer(true);
  box->layer().cornerRadius = 4;
  box->layer().borderWidth = 1;
  box->layer().borderColor = kq_rgbByHexString("EDF0F6");
  return box;
}

void WhiteBackground(NSView& view) {
  view.setWantsLayer(true);
  view.layer().backgroundColor = NSColor::whiteColor();
}

void NoFocusRing(NSTextField& field) {
  if (field.cell()) field.cell()->setShowsFocusRing(false);
}

void FieldBorder(NSView& field) {
  field.setWantsLayer(true);
  field.layer().cornerRadius = 4;
  field.layer().borderWidth = 1;
  field.layer().borderColor = kq_rgbByHexString("C6CCD8");
}

void Place(NSView& parent, const std::shared_ptr<NSView>& child, double left, double top, double width, double height) {
  // In a parent 360 high, a label 17 high placed at top 30 gets y = 360 - 30 - 17 = 313. Bottom
  // then returns 360 - 313 = 47.
  child->setFrame(NSMakeRect(left, parent.frame().size.height - top - height, width, height));
  parent.addSubview(child);
}

double Bottom(const NSView& parent, const NSView& child) {
  return parent.frame().size.height - child.frame().minY();
}

}  // namespace preferencepane
