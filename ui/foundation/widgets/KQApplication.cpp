/*
 * Looks at events before the normal dispatch and turns the editing shortcuts into responder
 * actions.
 */
#include "ui/foundation/widgets/KQApplication.h"

std::shared_ptr<KQApplication> KQApplication::install() {
  auto app = std::make_shared<KQApplication>();
  NSApplication::setShared(app);
  return app;
}

std::string KQApplication::editingAction(const NSEvent& event) {
  if (event.type() != NSEventType::kKeyDown) return "";
  // The flags are compared for equality, so an extra modifier such as Option stops the match.
  const uint64_t m = event.modifierFlags() & NSEventModifierFlagDeviceIndependentFlagsMask;
  const std::string& c = event.charactersIgnoringModifiers();
  if (m == NSEventModifierFlagCommand) {
    if (c == "x") return "cut:";
    if (c == "c") return "copy:";
    if (c == "v") return "paste:";
    if (c == "z") return "undo:";
    if (c == "a") return "selectAll:";
  }
  // Shift still affects charactersIgnoringModifiers, hence the capital Z.
  if (m == (NSEventModifierFlagCommand | NSEventModifierFlagShift) && c == "Z") return "redo:";
  return "";
}

void KQApplication::sendEvent(const NSEvent& event) {
  const std::string action = editingAction(event);
  // If nothing takes the action, the event goes on to the normal dispatch.
  if (!action.empty() && sendAction(action, nullptr, shared_from_this())) return;
  NSApplication::sendEvent(event);
}

bool KQApplication::performAction(const std::string& action, const Id&) { return action == "undo:" || action == "redo:"; }
