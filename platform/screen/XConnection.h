#pragma once
// The X connections of the screen layer. An error the server sends on one of them (a grab
// of an area the screen no longer has after it shrank, say) is kept for the caller to
// read as a result instead of reaching Xlib's default handler, which ends the process.
// Errors on other connections go to the handler that was installed before.
//
// Threads: any; each connection is used by one thread at a time.
#include <X11/Xlib.h>

namespace platform {

// XOpenDisplay (null or empty name: $DISPLAY) with the connection's errors kept.
Display* OpenScreenConnection(const char* name);
// XCloseDisplay, and the connection's errors forgotten.
void CloseScreenConnection(Display* display);
// The error code of the last error on the connection since the last call (0: none), and
// cleared. Call after XSync or a request with a reply, so the error has arrived.
int TakeScreenConnectionError(Display* display);

}  // namespace platform
