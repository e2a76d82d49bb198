/*
 * Turns a Command-key press into an editing action for the window's first responder and reports
 * whether it was performed.
 */
#include "ui/foundation/widgets/KQEditingShortcuts.h"

#include <string>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSWindow.h"

bool kq_performEditingShortcut(NSView& control, const NSEvent& event) {
  // Compared for equality, not tested as a single bit, so Command with Shift is refused too.
  if ((event.modifierFlags() & NSEventModifierFlagDeviceIndependentFlagsMask) != NSEventModifierFlagCommand)
    return false;
  const std::string& c = event.charactersIgnoringModifiers();
  const char* action = c == "x" ? "cut:" : c == "c" ? "copy:" : c == "v" ? "paste:" : c == "a" ? "selectAll:" : nullptr;
  if (!action) return false;
  auto window = control.window();
  if (!window) return false;
  return NSApplication::shared()->sendAction(action, window->firstResponder(), control.shared_from_this());
}
