#pragma once
// Input events as the platform delivers them to windows and views: mouse and key events
// with the device-independent modifier flags, click counts and the characters of a key.
// Local monitors see each event the application dispatches, before its window does.
// A scroll-wheel event carries the distance in points (positive: towards the top, and
// towards the left edge across).
// Leaves out: gesture, tablet and application-defined events, momentum, global monitors.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/NSGeometry.h"
#include "platform/foundation/NSObject.h"

enum class NSEventType : unsigned {
  kLeftMouseDown = 1,
  kLeftMouseUp = 2,
  kRightMouseDown = 3,
  kRightMouseUp = 4,
  kMouseMoved = 5,
  kLeftMouseDragged = 6,
  kMouseEntered = 8,
  kMouseExited = 9,
  kKeyDown = 10,
  kKeyUp = 11,
  kCursorUpdate = 17,
  kScrollWheel = 22,
  kOtherMouseDown = 25,
  kOtherMouseUp = 26,
};

// Event masks: one bit per type, as the platform's.
constexpr uint64_t NSEventMaskFromType(NSEventType type) { return uint64_t(1) << unsigned(type); }
enum : uint64_t {
  NSEventMaskLeftMouseDown = NSEventMaskFromType(NSEventType::kLeftMouseDown),
  NSEventMaskLeftMouseUp = NSEventMaskFromType(NSEventType::kLeftMouseUp),
  NSEventMaskRightMouseDown = NSEventMaskFromType(NSEventType::kRightMouseDown),
  NSEventMaskLeftMouseDragged = NSEventMaskFromType(NSEventType::kLeftMouseDragged),
  NSEventMaskOtherMouseDown = NSEventMaskFromType(NSEventType::kOtherMouseDown),
  NSEventMaskMouseExited = NSEventMaskFromType(NSEventType::kMouseExited),
  NSEventMaskScrollWheel = NSEventMaskFromType(NSEventType::kScrollWheel),
  NSEventMaskAny = ~uint64_t(0),
};

enum : uint64_t {
  NSEventModifierFlagCapsLock = 0x10000,
  NSEventModifierFlagShift = 0x20000,
  NSEventModifierFlagControl = 0x40000,
  NSEventModifierFlagOption = 0x80000,
  NSEventModifierFlagCommand = 0x100000,
  NSEventModifierFlagDeviceIndependentFlagsMask = 0xFFFF0000,
};

// The characters a function key's event carries, as the platform's (private-use code
// points, in the event's UTF-8); Backspace carries NSDeleteCharacter.
enum : char32_t {
  NSDeleteCharacter = 0x7F,
  NSUpArrowFunctionKey = 0xF700,
  NSDownArrowFunctionKey = 0xF701,
  NSLeftArrowFunctionKey = 0xF702,
  NSRightArrowFunctionKey = 0xF703,
  NSDeleteFunctionKey = 0xF728,
  NSHomeFunctionKey = 0xF729,
  NSEndFunctionKey = 0xF72B,
};

class NSWindow;
class NSTrackingArea;

class NSEvent final : public NSObject {
 public:
  static std::shared_ptr<NSEvent> mouseEvent(NSEventType type, NSPoint locationInWindow, uint64_t flags,
                                             long clickCount, const std::shared_ptr<NSWindow>& window);
  static std::shared_ptr<NSEvent> scrollWheelEvent(NSPoint locationInWindow, double deltaY, uint64_t flags,
                                                   const std::shared_ptr<NSWindow>& window);
  static std::shared_ptr<NSEvent> scrollWheelEvent(NSPoint locationInWindow, double deltaX, double deltaY,
                                                   uint64_t flags, const std::shared_ptr<NSWindow>& window);
  static std::shared_ptr<NSEvent> keyEvent(NSEventType type, uint64_t flags, std::string characters,
                                           std::string charactersIgnoringModifiers,
                                           const std::shared_ptr<NSWindow>& window);
  NSEventType type() const { return m_type; }
  NSPoint locationInWindow() const { return m_location; }
  // Where the pointer was on the screen when the event came: as the display reported it,
  // else the window location moved by the window's origin now.
  NSPoint locationOnScreen() const;
  void setLocationOnScreen(NSPoint p) {
    m_screen = p;
    m_hasScreen = true;
  }
  uint64_t modifierFlags() const { return m_flags; }
  long clickCount() const { return m_clickCount; }
  // 0 to 1; a mouse event made here has 1 with a button down and 0 otherwise.
  double pressure() const { return m_pressure; }
  void setPressure(double pressure) { m_pressure = pressure; }
  double scrollingDeltaX() const { return m_deltaX; }
  double scrollingDeltaY() const { return m_deltaY; }
  // The hardware key code of a key event; the stand-in knows 53, Escape, and is 0 otherwise.
  static constexpr uint16_t kKeyCodeEscape = 53;
  uint16_t keyCode() const { return m_keyCode; }
  void setKeyCode(uint16_t code) { m_keyCode = code; }
  const std::string& characters() const { return m_characters; }
  const std::string& charactersIgnoringModifiers() const { return m_ignoring; }
  std::shared_ptr<NSWindow> window() const { return m_window.lock(); }
  std::shared_ptr<NSTrackingArea> trackingArea() const { return m_trackingArea.lock(); }
  void setTrackingArea(const std::shared_ptr<NSTrackingArea>& area) { m_trackingArea = area; }

  // A block that sees each matching event first and answers the event to dispatch, or
  // nil to swallow it. The token removes it; a monitor removed during dispatch sees no
  // more events.
  using MonitorBlock = std::function<std::shared_ptr<NSEvent>(const std::shared_ptr<NSEvent>& event)>;
  static Id addLocalMonitorForEventsMatchingMask(uint64_t mask, MonitorBlock block);
  static void removeMonitor(const Id& monitor);

  // The pointer on the screen: where the last mouse event the application sent was
  // (or where a test put it).
  static NSPoint mouseLocation();
  static void setMouseLocation(NSPoint p);

 private:
  NSEventType m_type = NSEventType::kMouseMoved;
  NSPoint m_location;
  NSPoint m_screen;
  bool m_hasScreen = false;
  uint64_t m_flags = 0;
  long m_clickCount = 0;
  double m_pressure = 0;
  uint16_t m_keyCode = 0;
  double m_deltaX = 0, m_deltaY = 0;
  std::string m_characters, m_ignoring;
  std::weak_ptr<NSWindow> m_window;
  std::weak_ptr<NSTrackingArea> m_trackingArea;
};
using NSEventRef = std::shared_ptr<NSEvent>;
