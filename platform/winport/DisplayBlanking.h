#pragma once
// Stands in for a display time-out of "never" in the active power scheme: on the X11
// display named by $DISPLAY, DPMS is switched off and the screen saver's time-out set to
// 0. Both are server-wide and outlast the connection. Main thread only.
namespace winport {

// True when blanking is off on the display, or when no display is named (nothing to
// blank); false when the named display cannot be opened.
bool DisableDisplayBlanking();

}  // namespace winport
