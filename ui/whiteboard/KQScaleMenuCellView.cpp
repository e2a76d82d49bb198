/*
 * Builds a menu cell with a starting title and paints its background from the selected flag.
 */
#include "ui/whiteboard/KQScaleMenuCellView.h"

#include "ui/foundation/support/ColorConversion.h"

std::shared_ptr<KQScaleMenuCellView> KQScaleMenuCellView::make(NSRect frame) {
  auto cell = std::make_shared<KQScaleMenuCellView>(frame);
  cell->setWantsLayer(true);
  // Centred by height: in a row 28.5 high the label starts at (28.5 - 16) / 2 = 6.25.
  cell->titleLab = KQLabel::make(NSMakeRect(0, (frame.size.height - 16) / 2, frame.size.width, 16));
  cell->titleLab->setStringValue("25%");
  cell->titleLab->setTextColor(kq_rgbByHexString("42424A"));
  cell->titleLab->setFont(NSFont::boldSystemFontOfSize(12));
  cell->titleLab->setAlignment(NSTextAlignment::kCenter);
  cell->addSubview(cell->titleLab);
  cell->setSelectd(false);
  return cell;
}

// Paints the layer directly, so make turns layer backing on before its first call here.
void KQScaleMenuCellView::setSelectd(bool selectd) {
  m_selectd = selectd;
  layer().backgroundColor = selectd ? kq_rgbByHexString("ECF4FC") : NSColor::whiteColor();
}
