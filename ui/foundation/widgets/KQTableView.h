#pragma once
// A table that opens its own context menu for a row: a right click, or a click with the
// Control key, on a row goes to its delegate, which shows its menu itself; the platform
// shows none. The delegate is held weakly: a list never owns its owner. Main thread only.
#include <memory>

#include "platform/appkit/NSTableView.h"

class KQTableView;

class KQTableViewDelegate {
 public:
  virtual ~KQTableViewDelegate() = default;
  virtual void menuWhenRClickedInRow(KQTableView& tableView, long row) = 0;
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
