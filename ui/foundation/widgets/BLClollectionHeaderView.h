#pragma once
// The section header of the collection box: a view holding the button that folds and
// unfolds its section. Main thread only.
#include <memory>

#include "platform/appkit/NSView.h"

class BLButton;

class BLClollectionHeaderView final : public NSView {
 public:
  // Made with its button, as the loaded view is.
  static std::shared_ptr<BLClollectionHeaderView> make();
  using NSView::NSView;
  const std::shared_ptr<BLButton>& sectionBtn() const { return m_sectionBtn; }

 private:
  std::shared_ptr<BLButton> m_sectionBtn;
};
