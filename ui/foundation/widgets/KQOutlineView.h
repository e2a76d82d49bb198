#pragma once
// An outline that opens its own context menu for a row: a right click, or a click with
// the Control key, on a row goes to its delegate, which shows its menu itself (the
// platform shows none); a plain left click on a row is reported as such. The delegate
// is held weakly, as the table's: the document tree must not outlive its window.
// Main thread only.
#include <memory>

#include "platform/appkit/NSOutlineView.h"

class KQOutlineView;

class KQOutlineViewDelegate {
 public:
  virtual ~KQOutlineViewDelegate() = default;
  // point: the click in the outline's coordinates.
  virtual void menuWhenRClickedInRow(KQOutlineView& outlineView, long row, NSPoint point) = 0;
  virtual void outlineViewLeftClick(KQOutlineView& outlineView, long row) = 0;
};

class KQOutlineView final : public NSOutlineView {
 public:
  static std::shared_ptr<KQOutlineView> make(NSRect frame = {}) { return std::make_shared<KQOutlineView>(frame); }
  using NSOutlineView::NSOutlineView;
  std::shared_ptr<KQOutlineViewDelegate> kqOutlineViewDelegate() const { return m_kqDelegate.lock(); }
  void setKqOutlineViewDelegate(const std::shared_ptr<KQOutlineViewDelegate>& d) { m_kqDelegate = d; }

  // The outline's own handling first; then on a row, with Control the menu method,
  // else a left press is reported as a left click.
  void mouseDown(const NSEvent& event) override;
  std::shared_ptr<NSMenu> menuForEvent(const NSEvent& event) override;

 private:
  std::weak_ptr<KQOutlineViewDelegate> m_kqDelegate;
};
