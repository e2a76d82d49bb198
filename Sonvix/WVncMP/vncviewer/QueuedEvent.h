#pragma once
// One pending input record of the event filter: a button, key or modifier press or
// release with its place (mouse records), its characters (key records) or its modifier
// mask (modifier records), and its time in seconds. Immutable.
#include <cstdint>
#include <string>

#include "platform/foundation/NSGeometry.h"

namespace vncviewer {

class QueuedEvent {
 public:
  enum Type : int32_t {
    kQueuedMouse1DownEvent = 0,
    kQueuedMouse1UpEvent,
    kQueuedMouse2DownEvent,
    kQueuedMouse2UpEvent,
    kQueuedMouse3DownEvent,
    kQueuedMouse3UpEvent,
    kQueuedKeyDownEvent,
    kQueuedKeyUpEvent,
    kQueuedModifierDownEvent,
    kQueuedModifierUpEvent,
  };

  static QueuedEvent mouseDownEventForButton(int button, NSPoint location, double timestamp);
  static QueuedEvent mouseUpEventForButton(int button, NSPoint location, double timestamp);
  static QueuedEvent keyDownEvent(char16_t character, char16_t characterIgnoringModifiers, double timestamp);
  static QueuedEvent keyUpEvent(char16_t character, char16_t characterIgnoringModifiers, double timestamp);
  static QueuedEvent modifierDownEvent(uint32_t modifier, double timestamp);
  static QueuedEvent modifierUpEvent(uint32_t modifier, double timestamp);

  int32_t type() const { return m_type; }
  NSPoint locationInWindow() const { return m_location; }
  double timestamp() const { return m_timestamp; }
  char16_t character() const { return m_character; }
  char16_t characterIgnoringModifiers() const { return m_characterIgnoringModifiers; }
  uint32_t modifier() const { return m_modifier; }
  bool isMouse() const { return m_type <= kQueuedMouse3UpEvent; }
  std::string description() const;

 private:
  QueuedEvent(int32_t type, NSPoint location, double timestamp, char16_t character, char16_t ignoring,
              uint32_t modifier)
      : m_type(type),
        m_location(location),
        m_timestamp(timestamp),
        m_character(character),
        m_characterIgnoringModifiers(ignoring),
        m_modifier(modifier) {}

  int32_t m_type;
  NSPoint m_location;
  double m_timestamp;
  char16_t m_character;
  char16_t m_characterIgnoringModifiers;
  uint32_t m_modifier;
};

}  // namespace vncviewer
