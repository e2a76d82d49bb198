#pragma once
// What the preference panes share: their labels, the group boxes, the white
// background and placing a view by its distance from the top left of its parent (the
// panes' views are not flipped). Main thread only.
#include <memory>
#include <string>

#include "platform/appkit/NSTextField.h"
#include "platform/appkit/NSView.h"
#include "ui/foundation/widgets/BLLabel.h"

namespace preferencepane {

inline constexpr double kLabelHeight = 17;

// The text of a key in the current language; the key itself when the table lacks it.
std::string Text(const char* key);
// A left-aligned label at 12 points in "42424A" bound to the text key.
std::shared_ptr<BLLabel> Label(const char* key);
// The label's text width with a little room.
double LabelWidth(const BLLabel& label);
// A plain view with corner radius 4 and a 1-point "EDF0F6" border.
std::shared_ptr<NSView> GroupBox();
void WhiteBackground(NSView& view);
void NoFocusRing(NSTextField& field);
// A 1-point "C6CCD8" border with corner radius 4 round an input field.
void FieldBorder(NSView& field);
// Adds child to parent with its left and top edges at those distances from parent's.
void Place(NSView& parent, const std::shared_ptr<NSView>& child, double left, double top, double width, double height);
// How far the view's bottom edge lies below parent's top edge.
double Bottom(const NSView& parent, const NSView& child);

}  // namespace preferencepane
