#pragma once
// The dark background of the client's pop-overs: a pop-over's content view of class
// KQPopoverRootView puts a MyPopoverBackgroundView ("32374A") behind everything in the
// pop-over's frame view, arrow included, when it enters its window. Entering the same
// window again keeps the background already there. Main thread only.
#include <memory>

#include "platform/appkit/NSView.h"

class MyPopoverBackgroundView final : public NSView {
 public:
  static std::shared_ptr<MyPopoverBackgroundView> make(NSRect frame = {}) {
    return std::make_shared<MyPopoverBackgroundView>(frame);
  }
  using NSView::NSView;
  void drawRect(cairo_t* cr, NSRect dirtyRect) override;
};

class KQPopoverRootView final : public NSView {
 public:
  static std::shared_ptr<KQPopoverRootView> make(NSRect frame = {}) { return std::make_shared<KQPopoverRootView>(frame); }
  using NSView::NSView;

 protected:
  void viewDidMoveToWindow() override;
};
