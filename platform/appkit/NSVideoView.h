#pragma once
// A view whose picture a video render draws into a native window of its own. On a live
// display the window is an X child window of the view's NSWindow at the view's frame,
// kept there as the view, its ancestors or its window change, and mapped while the view
// is visible in a visible window; views drawn after it that overlap it are shown above
// the picture, and the mouse over it reaches the views as elsewhere (X11Backend.h).
// Headless there is no native window: the view draws as a plain view (its background).
// Threads: main thread only.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/appkit/NSView.h"

class NSVideoView : public NSView {
 public:
  static std::shared_ptr<NSVideoView> make(NSRect frame = {});
  explicit NSVideoView(NSRect frame = {}) : NSView(frame) {}
  ~NSVideoView() override;

  // The native window a render draws into, made on first asking while the view is in a
  // window with a live backend; 0 otherwise. It stays the same while the view lives,
  // also when the view moves to another window of the same display.
  uintptr_t nativeWindow();

  // Called on the main loop with the native window when an asking got 0 and the view's
  // window has since come onto a live display (made at that window's next drawing).
  void setNativeWindowHandler(std::function<void(uintptr_t)> handler) { m_nativeWindowHandler = std::move(handler); }
  // For the backend: whether an asking got 0; the window made since (the handler is
  // called from the main loop).
  bool awaitsNativeWindow() const { return m_awaitsNativeWindow; }
  void nativeWindowMade(uintptr_t id);
  // For the backend: run when the view goes, so its native window goes with it.
  void setNativeWindowRelease(std::function<void()> release) { m_nativeWindowRelease = std::move(release); }

 private:
  std::function<void(uintptr_t)> m_nativeWindowHandler;
  std::function<void()> m_nativeWindowRelease;
  bool m_awaitsNativeWindow = false;
};
