#pragma once
// Lists that open their own context menu for a row: a right click, or a click with the
// Control key, on a row goes to the list's delegate, which shows its menu itself; the
// platform shows none. Both hold their delegate weakly: a list never owns its owner.
// Main thread only.
#include <memory>

#include "platform/appkit/NSOutlineView.h"

class KQTableView;
class KQOutlineView;

class KQTableViewDelegate {
 public:
  virtual ~KQTableViewDelegate() = default;
  virtual void menuWhenRClickedInRow(KQTableView& tableView, long row) = 0;
};

class KQOutlineViewDelegate {
 public:
  virtual ~KQOutlineViewDelegate() = default;
  // point: the click in the outline's coordinates.
  virtual void menuWhenRClickedInRow(KQOutlineView& outlineView, long row, NSPoint point) = 0;
  virtual void outlineViewLeftClick(KQOutlineView& outlineView, long row) = 0;
};

class KQTableView final : public NSTableView {
 public:
  static std::shared_ptr<KQTableView> make(NSRect frame = {}) { return std::make_shared<KQTableView>(frame); }
  using NSTableView::NSTableView;
  std::shared_ptr<KQTableViewDelegate> kqTableViewDelegate() const { return m_kqDelegate.lock(); }
  void setKqTableViewDelegate(const std::shared_ptr<KQTableViewDelegate>& d) { m_kqDelegate = d; }

  // The table's own selection first; then, with Control held, the delegate.
  void mouseDown(const NSEvent& event) override;
  // Tells the delegate of a right press on a row; always nil.
  std::shared_ptr<NSMenu> menuForEvent(const NSEvent& event) override;

 private:
  std::weak_ptr<KQTableViewDelegate> m_kqDelegate;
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

// A row that paints its selection in one flat colour ("f3f6fb" when none is set).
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
