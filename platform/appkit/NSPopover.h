#pragma once
// A pop-over: its content controller's view shown in a window of its own beside a
// view. The window is made on first show and kept; closing takes the content view out
// of it, so each show moves the view into the window again. The content sits below the
// rectangle, or beside it on the edge asked for (centred along that edge). A transient
// pop-over closes at the first mouse-down outside its window; the appearance name is
// kept for whoever draws it.
// Leaves out: the arrow's placement along the edge, the semitransient behaviour,
// detaching, animation.
// Threads: main thread only.
#include <memory>
#include <string>

#include "platform/appkit/NSViewController.h"
#include "platform/appkit/NSWindow.h"

enum class NSRectEdge { kMinX, kMinY, kMaxX, kMaxY };
enum class NSPopoverBehavior { kApplicationDefined, kTransient };
inline constexpr const char* NSAppearanceNameAqua = "NSAppearanceNameAqua";

class NSPopover final : public NSObject {
 public:
  static std::shared_ptr<NSPopover> make() { return std::make_shared<NSPopover>(); }
  ~NSPopover() override;
  std::shared_ptr<NSViewController> contentViewController() const { return m_controller; }
  void setContentViewController(const std::shared_ptr<NSViewController>& controller) { m_controller = controller; }
  NSPopoverBehavior behavior() const { return m_behavior; }
  void setBehavior(NSPopoverBehavior behavior) { m_behavior = behavior; }
  const std::string& appearance() const { return m_appearance; }
  void setAppearance(const std::string& name) { m_appearance = name; }
  // Shows the content below the rectangle of the view (the view's coordinates).
  void showRelativeToRect(NSRect rect, const std::shared_ptr<NSView>& view) {
    showRelativeToRect(rect, view, NSRectEdge::kMinY);
  }
  // Shows the content on that edge of the rectangle (y up: kMinY is below).
  void showRelativeToRect(NSRect rect, const std::shared_ptr<NSView>& view, NSRectEdge edge);
  void close();
  bool isShown() const { return m_shown; }
  std::shared_ptr<NSWindow> window() const { return m_window; }
  NSRectEdge shownEdge() const { return m_edge; }

 private:
  void WatchOutsideClicks();
  std::shared_ptr<NSViewController> m_controller;
  std::shared_ptr<NSWindow> m_window;
  bool m_shown = false;
  NSPopoverBehavior m_behavior = NSPopoverBehavior::kApplicationDefined;
  NSRectEdge m_edge = NSRectEdge::kMinY;
  std::string m_appearance;
  Id m_monitor;
};
