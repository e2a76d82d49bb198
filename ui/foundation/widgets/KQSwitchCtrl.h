#pragma once
// A row of mutually exclusive picture tabs (KQSwitchButtonItem), edge to edge from the
// left on a white background. When an item becomes active the others go back to normal
// and the control delegate learns the active index with the control's tag. Main thread
// only.
#include <memory>
#include <vector>

#include "ui/foundation/widgets/KQSwitchButtonItem.h"

class KQSwitchCtrlDelegate {
 public:
  virtual ~KQSwitchCtrlDelegate() = default;
  virtual void onActive(long index, long sender) = 0;
};

class KQSwitchCtrl final : public NSView, public KQSwitchButtonItemDelegate {
 public:
  static std::shared_ptr<KQSwitchCtrl> make(NSRect frame = {}) { return std::make_shared<KQSwitchCtrl>(frame); }
  using NSView::NSView;

  // A new item of that width right of the last, as high as the control; nil for width 0.
  std::shared_ptr<KQSwitchButtonItem> addItem(long width);
  const std::vector<std::shared_ptr<KQSwitchButtonItem>>& items() const { return m_items; }
  // Index out of range: nothing.
  void setTitle(long index, const std::string& title);
  void setActive(long index);
  long ActiveIndex() const { return m_activeIndex; }
  long int_ActiveIndex() const { return m_activeIndex; }
  // Stores the index; the items keep their states.
  void setInt_ActiveIndex(long index) { m_activeIndex = index; }
  std::shared_ptr<KQSwitchCtrlDelegate> ctrlDelegate() const { return m_ctrlDelegate.lock(); }
  void setCtrlDelegate(const std::shared_ptr<KQSwitchCtrlDelegate>& delegate) { m_ctrlDelegate = delegate; }
  long tagId() const { return m_tagId; }
  void setTagId(long tag) { m_tagId = tag; }

  void onItemChange(const std::shared_ptr<KQSwitchButtonItem>& item) override;
  void drawRect(cairo_t* cr, NSRect dirtyRect) override;

 private:
  std::vector<std::shared_ptr<KQSwitchButtonItem>> m_items;
  std::weak_ptr<KQSwitchCtrlDelegate> m_ctrlDelegate;
  long m_tagId = 0;
  long m_activeIndex = 0;
};
