/*
 * Passes a renderer the native window id the backend keeps for the view; an asking that gets 0
 * leaves a flag, which nativeWindowMade clears before posting the new id to the handler.
 */
#include "platform/appkit/NSVideoView.h"

#include "platform/appkit/NSWindow.h"
#include "platform/foundation/NSRunLoop.h"

std::shared_ptr<NSVideoView> NSVideoView::make(NSRect frame) { return std::make_shared<NSVideoView>(frame); }

NSVideoView::~NSVideoView() {
  if (m_nativeWindowRelease) m_nativeWindowRelease();
}

uintptr_t NSVideoView::nativeWindow() {
  auto host = window();
  const uintptr_t id = host && host->backend() ? host->backend()->nativeWindowOf(*this) : 0;
  m_awaitsNativeWindow = id == 0;
  return id;
}

void NSVideoView::nativeWindowMade(uintptr_t id) {
  m_awaitsNativeWindow = false;
  // Told outside the window's drawing, which is where the window is made.
  std::weak_ptr<NSView> weak = std::static_pointer_cast<NSView>(shared_from_this());
  // Holding the view weakly lets it die before the block runs, which then does nothing.
  NSRunLoop::post([weak, id] {
    auto self = std::static_pointer_cast<NSVideoView>(weak.lock());
    if (self && self->m_nativeWindowHandler) self->m_nativeWindowHandler(id);
  });
}
