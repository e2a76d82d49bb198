#include "platform/appkit/NSApplication.h"

namespace {
std::shared_ptr<NSApplication>& Shared() {
  static std::shared_ptr<NSApplication> app;
  return app;
}
}  // namespace

std::shared_ptr<NSApplication> NSApplication::shared() {
  if (!Shared()) Shared() = std::make_shared<NSApplication>();
  return Shared();
}

void NSApplication::setShared(const std::shared_ptr<NSApplication>& app) { Shared() = app; }

void NSApplication::windowBecameKey(const std::shared_ptr<NSWindow>& window) { m_keyWindow = window; }

void NSApplication::sendEvent(const NSEvent& event) {
  auto window = event.window();
  if (!window && (event.type() == NSEventType::kKeyDown || event.type() == NSEventType::kKeyUp)) window = keyWindow();
  if (window) window->sendEvent(event);
}

bool NSApplication::sendAction(const std::string& action, const std::shared_ptr<NSResponder>& target, const Id& sender) {
  if (target) return target->performAction(action, sender);
  if (auto window = keyWindow()) {
    if (window->firstResponder()->tryToPerform(action, sender)) return true;
    if (window->performAction(action, sender)) return true;
  }
  return performAction(action, sender);
}
