#pragma once
// One row of the scale menu: a centred bold title on white, or on "ECF4FC" when the row is
// the current entry. Main thread only.
#include <memory>

#include "platform/appkit/NSTableView.h"
#include "ui/foundation/widgets/BLLabel.h"

class KQScaleMenuCellView final : public NSTableCellView {
 public:
  static std::shared_ptr<KQScaleMenuCellView> make(NSRect frame);
  using NSTableCellView::NSTableCellView;
  std::shared_ptr<KQLabel> titleLab;
  bool selectd() const { return m_selectd; }
  void setSelectd(bool selectd);

 private:
  bool m_selectd = false;
};
