/*
 * Builds mouse, scroll and key events through factories that fill in a fresh object, each scroll
 * overload resting on the simpler one below it. It also works out an event's place on the screen
 * and keeps the process-wide pointer position, which changes only through setMouseLocation here.
 */
#include "platform/appkit/NSEvent.h"

#include "platform/appkit/NSWindow.h"

std::shared_ptr<NSEvent> NSEvent::mouseEvent(NSEventType type, NSPoint locationInWindow, uint64_t flags,
                                             long clickCount, const std::shared_ptr<NSWindow>& window) {
  auto e = std::make_shared<NSEvent>();
  e->m_type = type;
  e->m_location = locationInWindow;
  e->m_flags = flags;
  e->m_clickCount = clickCount;
  e->m_window = window;
  // A mouse without a pressure sensor: full pressure while a button is down.
  const bool down = type == NSEventType::kLeftMouseDown || type == NSEventType::kRightMouseDown ||
                    type == NSEventType::kOtherMouseDown || type == NSEventType::kLeftMouseDragged;
  // A left drag counts as a held button, so it reports 1; button-up, move and scroll events report
  // 0.
  e->m_pressure = down ? 1.0 : 0.0;
  return e;
}

std::shared_ptr<NSEvent> NSEvent::scrollWheelEvent(NSPoint locationInWindow, double deltaY, uint64_t flags,
                                                   const std::shared_ptr<NSWindow>& window) {
  auto e = mouseEvent(NSEventType::kScrollWheel, locationInWindow, flags, 0, window);
  e->m_deltaY = deltaY;
  return e;
}

std::shared_ptr<NSEvent> NSEvent::scrollWheelEvent(NSPoint locationInWindow, double deltaX, double deltaY,
                                                   uint64_t flags, const std::shared_ptr<NSWindow>& window) {
  auto e = scrollWheelEvent(locationInWindow, deltaY, flags, window);
  e->m_deltaX = deltaX;
  return e;
}

std::shared_ptr<NSEvent> NSEvent::keyEvent(NSEventType type, uint64_t flags, std::string characters,
                                           std::string charactersIgnoringModifiers,
                                           const std::shared_ptr<NSWindow>& window) {
  auto e = std::make_shared<NSEvent>();
  e->m_type = type;
  e->m_flags = flags;
  e->m_characters = std::move(characters);
  e->m_ignoring = std::move(charactersIgnoringModifiers);
  e->m_window = window;
  // The characters without modifiers decide when there are any: "[" there with "\x1b" in the other
  // string, as Control-[ gives, leaves the key code at 0.
  if (e->m_ignoring == "\x1b" || (e->m_ignoring.empty() && e->m_characters == "\x1b")) e->m_keyCode = kKeyCodeEscape;
  return e;
}

NSPoint NSEvent::locationOnScreen() const {
  // A position reported by the display wins, since the window may have moved since the event came.
  if (m_hasScreen) return m_screen;
  auto w = window();
  // The window is held weakly; with none left, the window coordinates are returned unconverted.
  if (!w) return m_location;
  return w->convertRectToScreen({m_location, {1, 1}}).origin;
}

namespace {
NSPoint g_mouseLocation;  // main thread only
}  // namespace

NSPoint NSEvent::mouseLocation() { return g_mouseLocation; }
void NSEvent::setMouseLocation(NSPoint p) { g_mouseLocation = p; }
