#pragma once
// A view whose picture a video render draws into a native window of its own. On a live
// display the window is an X child window of the view's NSWindow at the view's frame,
// kept there as the view, its ancestors or its window change, and mapped while the view
// is visible in a visible window; views drawn after it that overlap it are shown above
// the picture, and the mouse over it reaches the views as elsewhere (X11Backend.h).
// Headless there is no native window: the view draws as a plain view (its background).
// Threads: main thread only.
#include <cstdint>
#include <memory>

#include "platform/appkit/NSView.h"

class NSVideoView : public NSView {
 public:
  static std::shared_ptr<NSVideoView> make(NSRect frame = {});
  explicit NSVideoView(NSRect frame = {}) : NSView(frame) {}

  // The native window a render draws into, made on first asking while the view is in a
  // window with a live backend; 0 otherwise. It stays the same while the view lives,
  // also when the view moves to another window of the same display.
  uintptr_t nativeWindow();
};
