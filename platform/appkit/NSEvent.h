#pragma once
// Input events as the platform delivers them to windows and views: mouse and key events
// with the device-independent modifier flags, click counts and the characters of a key.
// Leaves out: scroll, gesture, tablet and application-defined events.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/NSGeometry.h"
#include "platform/foundation/NSObject.h"

enum class NSEventType : unsigned {
  kLeftMouseDown = 1,
  kLeftMouseUp = 2,
  kMouseMoved = 5,
  kMouseEntered = 8,
  kMouseExited = 9,
  kKeyDown = 10,
  kKeyUp = 11,
};

enum : uint64_t {
  NSEventModifierFlagCapsLock = 0x10000,
  NSEventModifierFlagShift = 0x20000,
  NSEventModifierFlagControl = 0x40000,
  NSEventModifierFlagOption = 0x80000,
  NSEventModifierFlagCommand = 0x100000,
  NSEventModifierFlagDeviceIndependentFlagsMask = 0xFFFF0000,
};

class NSWindow;
class NSTrackingArea;

class NSEvent final : public NSObject {
 public:
  static std::shared_ptr<NSEvent> mouseEvent(NSEventType type, NSPoint locationInWindow, uint64_t flags,
                                             long clickCount, const std::shared_ptr<NSWindow>& window);
  static std::shared_ptr<NSEvent> keyEvent(NSEventType type, uint64_t flags, std::string characters,
                                           std::string charactersIgnoringModifiers,
                                           const std::shared_ptr<NSWindow>& window);
  NSEventType type() const { return m_type; }
  NSPoint locationInWindow() const { return m_location; }
  uint64_t modifierFlags() const { return m_flags; }
  long clickCount() const { return m_clickCount; }
  const std::string& characters() const { return m_characters; }
  const std::string& charactersIgnoringModifiers() const { return m_ignoring; }
  std::shared_ptr<NSWindow> window() const { return m_window.lock(); }
  std::shared_ptr<NSTrackingArea> trackingArea() const { return m_trackingArea.lock(); }
  void setTrackingArea(const std::shared_ptr<NSTrackingArea>& area) { m_trackingArea = area; }

 private:
  NSEventType m_type = NSEventType::kMouseMoved;
  NSPoint m_location;
  uint64_t m_flags = 0;
  long m_clickCount = 0;
  std::string m_characters, m_ignoring;
  std::weak_ptr<NSWindow> m_window;
  std::weak_ptr<NSTrackingArea> m_trackingArea;
};
using NSEventRef = std::shared_ptr<NSEvent>;
