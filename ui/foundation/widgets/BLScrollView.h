#pragma once
// A scroll view that reports scrolling to a hook and sets its offset and content size
// directly; its plain document view is made on first read.
#include <memory>

#include "platform/appkit/NSScrollView.h"

class BLScrollView : public NSScrollView {
 public:
  static std::shared_ptr<BLScrollView> make(NSRect frame = {});
  using NSScrollView::NSScrollView;

  bool isListenSrcoll() const { return m_listen; }
  void setIsListenSrcoll(bool listen);
  virtual void bl_scrollViewDidScroll(BLScrollView&) {}

  NSPoint bl_contentOffset();
  void setBl_contentOffset(NSPoint offset);
  NSSize bl_contentSize();
  void setBl_contentSize(NSSize size);
  double contentWidth();
  void setContentWidth(double width);
  double contentHeight();
  void setContentHeight(double height);
  std::shared_ptr<NSView> bl_contentView();

 private:
  bool m_listen = false;
  std::shared_ptr<NSView> m_plainDocument;
};
