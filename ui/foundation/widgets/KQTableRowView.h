#pragma once
// A row that paints its selection in one flat colour, "f3f6fb" when none is set; the
// contact and document trees give it theirs. Main thread only.
#include <memory>

#include "platform/appkit/NSTableView.h"

class KQTableRowView final : public NSTableRowView {
 public:
  static std::shared_ptr<KQTableRowView> make(NSRect frame = {}) { return std::make_shared<KQTableRowView>(frame); }
  using NSTableRowView::NSTableRowView;
  const NSColorRef& color() const { return m_color; }
  void setColor(NSColorRef color) { m_color = std::move(color); }
  void drawSelectionInRect(cairo_t* cr, NSRect dirtyRect) override;

 private:
  NSColorRef m_color;
};
