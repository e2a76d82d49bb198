#pragma once
// A pop-over: its content controller's view shown in a window of its own beside a
// view. The window is made on first show and kept; closing takes the content view out
// of it, so each show moves the view into the window again.
// Leaves out: the arrow's placement along the edge, behaviours (transient, semitransient),
// detaching, animation.
// Threads: main thread only.
#include <memory>

#include "platform/appkit/NSViewController.h"
#include "platform/appkit/NSWindow.h"

class NSPopover final : public NSObject {
 public:
  static std::shared_ptr<NSPopover> make() { return std::make_shared<NSPopover>(); }
  std::shared_ptr<NSViewController> contentViewController() const { return m_controller; }
  void setContentViewController(const std::shared_ptr<NSViewController>& controller) { m_controller = controller; }
  // Shows the content below the rectangle of the view (the view's coordinates).
  void showRelativeToRect(NSRect rect, const std::shared_ptr<NSView>& view);
  void close();
  bool isShown() const { return m_shown; }
  std::shared_ptr<NSWindow> window() const { return m_window; }

 private:
  std::shared_ptr<NSViewController> m_controller;
  std::shared_ptr<NSWindow> m_window;
  bool m_shown = false;
};
