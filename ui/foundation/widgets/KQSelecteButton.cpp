/*
 * Styles a BLButton: the base setup runs first, then the margin, background, selected title colour
 * and corners are set.
 */
#include "ui/foundation/widgets/KQSelecteButton.h"

#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"

void KQSelecteButton::setUp() {
  BLButton::setUp();
  setLeftMargin(20);
  setBl_backgroundColor(*this, NSColor::whiteColor());
  setSelectedTextColor(hexStringToColor("#0F87E4"));
  selFlag();
  setBorderWithCornerRadius(*this, 4, nullptr, 0);
}
