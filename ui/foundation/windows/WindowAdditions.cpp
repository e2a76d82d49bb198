#include "ui/foundation/windows/WindowAdditions.h"

#include <cstring>

#include "platform/appkit/NSApplication.h"

std::shared_ptr<NSView> titleBarContainerView(const NSWindow& window) {
  auto button = closeButton(window);
  auto bar = button ? button->superview() : nullptr;
  return bar ? bar->superview() : nullptr;
}

NSButtonRef closeButton(const NSWindow& window) { return window.standardWindowButton(NSWindowButton::kClose); }
NSButtonRef zoomButton(const NSWindow& window) { return window.standardWindowButton(NSWindowButton::kZoom); }
NSButtonRef minButton(const NSWindow& window) { return window.standardWindowButton(NSWindowButton::kMiniaturize); }

void hookCloseAction(const NSWindow& window, const std::string& action, const std::shared_ptr<NSResponder>& target) {
  auto button = closeButton(window);
  if (!button) return;
  button->setTarget(target);
  button->setAction(action);
}

std::shared_ptr<NSWindow> bl_visibleWindow() {
  for (const auto& window : NSApplication::shared()->windows()) {
    if (std::strcmp(window->className(), "NSStatusBarWindow") == 0) continue;
    if (window->isMiniaturized() || window->isVisible()) return window;
  }
  return nullptr;
}
