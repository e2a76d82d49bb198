#pragma once
// Window handles as the client's modules pass them round: opaque values under which a
// MessageWindow is registered, so that a message posted to a handle reaches that
// window's procedure on its loop. A post to a handle nobody registered, or to a window
// whose loop has ended, is dropped.
//
// Threads: any. One lock guards the table and is held across the window's Post (which
// never waits), so a window unregistered before it goes is never posted to afterwards.
#include <cstdint>

namespace winport {

class MessageWindow;

// False for a null handle or window, or a handle registered already.
bool RegisterWindowHandle(void* handle, MessageWindow* window);
void UnregisterWindowHandle(void* handle);
// False, dropped, for an unregistered handle or a window that takes no more posts.
bool PostMessageW(void* handle, uint32_t message, uintptr_t wParam, intptr_t lParam);

}  // namespace winport
