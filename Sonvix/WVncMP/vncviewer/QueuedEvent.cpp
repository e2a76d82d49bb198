/*
 * Builds input records through named factories and renders them as text. Mouse factories compute
 * the type from the button number, while key and modifier factories set it directly and leave the
 * fields they don't use at zero. Both the arithmetic and the text output depend on the numeric
 * order of the Type enum.
 */
#include "Sonvix/WVncMP/vncviewer/QueuedEvent.h"

#include <cstdio>

#include "Sonvix/WVncMP/vncviewer/ViewerKeys.h"
#include "platform/foundation/NSString.h"

namespace vncviewer {

namespace {

const char* TypeName(int32_t type) {
  // Indexed by the Type value, so the order here must follow the enum; the bound of 10 in the
  // range check must grow with it.
  static const char* const kNames[] = {"kQueuedMouse1DownEvent", "kQueuedMouse1UpEvent",     "kQueuedMouse2DownEvent",
                                       "kQueuedMouse2UpEvent",   "kQueuedMouse3DownEvent",   "kQueuedMouse3UpEvent",
                                       "kQueuedKeyDownEvent",    "kQueuedKeyUpEvent",        "kQueuedModifierDownEvent",
                                       "kQueuedModifierUpEvent"};
  return type >= 0 && type < 10 ? kNames[type] : "";
}

const char* MaskName(uint32_t mask) {
  switch (mask) {
    case kShiftMask: return "NSShiftKeyMask";
    case kControlMask: return "NSControlKeyMask";
    case kOptionMask: return "NSAlternateKeyMask";
    case kCommandMask: return "NSCommandKeyMask";
    default: return "";
  }
}

std::string Utf8(char16_t c) { return NSString::fromUTF16(std::u16string(1, c))->utf8(); }

}  // namespace

QueuedEvent QueuedEvent::mouseDownEventForButton(int button, NSPoint location, double timestamp) {
  // Down and up types alternate from 0, so button 2 gives 2 here and 3 in mouseUpEventForButton.
  // Only buttons 1 to 3 fit: 4 would give 6, a key type.
  return QueuedEvent(2 * button - 2, location, timestamp, 0, 0, 0);
}
QueuedEvent QueuedEvent::mouseUpEventForButton(int button, NSPoint location, double timestamp) {
  return QueuedEvent(2 * button - 1, location, timestamp, 0, 0, 0);
}
QueuedEvent QueuedEvent::keyDownEvent(char16_t character, char16_t ignoring, double timestamp) {
  return QueuedEvent(kQueuedKeyDownEvent, {}, timestamp, character, ignoring, 0);
}
QueuedEvent QueuedEvent::keyUpEvent(char16_t character, char16_t ignoring, double timestamp) {
  return QueuedEvent(kQueuedKeyUpEvent, {}, timestamp, character, ignoring, 0);
}
QueuedEvent QueuedEvent::modifierDownEvent(uint32_t modifier, double timestamp) {
  return QueuedEvent(kQueuedModifierDownEvent, {}, timestamp, 0, 0, modifier);
}
QueuedEvent QueuedEvent::modifierUpEvent(uint32_t modifier, double timestamp) {
  return QueuedEvent(kQueuedModifierUpEvent, {}, timestamp, 0, 0, modifier);
}

std::string QueuedEvent::description() const {
  char text[160];
  // The tests run in enum order: mouse types end at 5, key types at 7, and the rest are modifiers.
  // snprintf cuts longer text to fit the buffer.
  if (isMouse())
    std::snprintf(text, sizeof text, "%s (%.0f, %.0f)", TypeName(m_type), m_location.x, m_location.y);
  else if (m_type <= kQueuedKeyUpEvent)
    std::snprintf(text, sizeof text, "%s '%s' '%s']", TypeName(m_type), Utf8(m_character).c_str(),
                  Utf8(m_characterIgnoringModifiers).c_str());
  else
    std::snprintf(text, sizeof text, "%s %s]", TypeName(m_type), MaskName(m_modifier));
  return text;
}

}  // namespace vncviewer
