#include "ui/foundation/windows/BLTitleBarView.h"

#include <cmath>

#include "platform/appkit/NSApplication.h"
#include "ui/foundation/support/UiLog.h"

namespace {
// The event's point on the screen. Events read from the display carry it: several may
// queue up before the window moves, and their window locations then count from where
// the window was.
NSPoint ScreenPoint(const NSEvent& event) { return event.locationOnScreen(); }
}  // namespace

void BLTitleBarView::mouseDragged(const NSEvent& event) {
  UiLogLine("被拖动");
  auto w = window();
  if (!w) return;
  auto keepAlive = shared_from_this();
  NSPoint previous = ScreenPoint(event);
  NSPoint origin = w->frame().origin;
  NSPoint d{0, 0};
  auto app = NSApplication::shared();
  while (true) {
    auto next = app->nextEventMatchingMask(
        NSEventMaskLeftMouseDown | NSEventMaskLeftMouseUp | NSEventMaskLeftMouseDragged, NSApplication::kDistantFuture);
    if (!next || next->type() == NSEventType::kLeftMouseUp) break;
    const NSPoint now = ScreenPoint(*next);
    d.x += now.x - previous.x;
    d.y += now.y - previous.y;
    if (std::fabs(d.x) >= m_threshold || std::fabs(d.y) >= m_threshold) {
      origin = {origin.x + d.x, origin.y + d.y};
      w->setFrameOrigin(origin);
      // The window moved under the pointer: the next position is read against the new origin.
      d = {0, 0};
    }
    previous = now;
  }
}
