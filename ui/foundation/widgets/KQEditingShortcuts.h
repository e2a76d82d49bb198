#pragma once
// The Command-key editing shortcuts of the text inputs, for windows without an Edit
// menu: Command alone with x, c, v or a sends cut:, copy:, paste: or selectAll: to the
// window's first responder, the control as sender. Any other key, a second modifier, or
// a first responder that does not perform the action leaves the key to the caller.
#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSView.h"

// True when the first responder performed the action.
bool kq_performEditingShortcut(NSView& control, const NSEvent& event);
