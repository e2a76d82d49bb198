#pragma once
// What the UI adds to every window: its title bar container and standard buttons,
// a close button rerouted to an action of the caller's, and the window to place alerts
// over when no window is key. Main thread only.
#include <memory>
#include <string>

#include "platform/appkit/NSWindow.h"

// The superview of the close button's superview; nil on a window without one.
std::shared_ptr<NSView> titleBarContainerView(const NSWindow& window);
NSButtonRef closeButton(const NSWindow& window);
NSButtonRef zoomButton(const NSWindow& window);
NSButtonRef minButton(const NSWindow& window);
// The close button sends `action` to `target` instead of closing the window; a target
// that does not perform the action leaves the button without effect.
void hookCloseAction(const NSWindow& window, const std::string& action, const std::shared_ptr<NSResponder>& target);
// The first window of the application's list, other than the status bar's, that is
// miniaturised or visible; nil when there is none.
std::shared_ptr<NSWindow> bl_visibleWindow();
