#include "platform/appkit/NSVideoView.h"

#include "platform/appkit/NSWindow.h"

std::shared_ptr<NSVideoView> NSVideoView::make(NSRect frame) { return std::make_shared<NSVideoView>(frame); }

uintptr_t NSVideoView::nativeWindow() {
  auto host = window();
  if (!host || !host->backend()) return 0;
  return host->backend()->nativeWindowOf(*this);
}
