#pragma once
// A repaint of the whole desktop, so that marks drawn over it by the share's screen
// paint disappear: the root window of the X display is cleared with exposures. Without
// a display nothing happens.
//
// Threads: any; each call opens a connection of its own.
namespace platform {

// True when a display was open and its root window was cleared.
bool RepaintDesktop();

}  // namespace platform
