#pragma once
// The items of a KQWidgetToolBar: the base (an enable flag the owner's delegate reads)
// and the gap, fixed or flexible (its width then shared out by the bar). Main thread only.
#include <memory>

#include "platform/appkit/NSView.h"

class KQWidgetToolBarItemBase : public NSView {
 public:
  using NSView::NSView;
  bool enable() const { return m_enable; }
  virtual void setEnable(bool enable) { m_enable = enable; }

 private:
  bool m_enable = false;
};

class KQWidgetToolBarSpaceItem : public KQWidgetToolBarItemBase {
 public:
  static std::shared_ptr<KQWidgetToolBarSpaceItem> make(NSRect frame = {}) {
    return std::make_shared<KQWidgetToolBarSpaceItem>(frame);
  }
  using KQWidgetToolBarItemBase::KQWidgetToolBarItemBase;
  bool bFliex() const { return m_flexible; }
  // A flexible gap follows every change of the bar's size.
  void setBFliex(bool flexible) {
    if (flexible)
      setAutoresizingMask(NSViewMinXMargin | NSViewWidthSizable | NSViewMaxXMargin | NSViewMinYMargin |
                          NSViewHeightSizable | NSViewMaxYMargin);
    m_flexible = flexible;
  }
  // Stored only.
  NSSize realSize() const { return m_realSize; }
  void setRealSize(NSSize size) { m_realSize = size; }

 private:
  bool m_flexible = false;
  NSSize m_realSize;
};
