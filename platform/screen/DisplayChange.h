#pragma once
// Changes of the main display's size, as the XRandR notice of ScreenDamage reports them,
// for listeners on the main loop: each listener is called once per change of size, on
// the main loop; a notice that keeps the size calls nobody. NoteDisplaySize is also the
// seam through which tests report a change.
//
// Threads: any thread may add, remove and note; listeners run on the main loop, never
// under this file's lock. A listener removed before its call is not called.
#include <cstdint>
#include <functional>

namespace platform {

using DisplaySizeListener = std::function<void(int width, int height)>;

// An id for RemoveDisplaySizeListener.
uint64_t AddDisplaySizeListener(DisplaySizeListener listener);
void RemoveDisplaySizeListener(uint64_t id);

// The size the display has now, without a notice (when a watcher starts).
void SetDisplaySizeBaseline(int width, int height);
// The display's size after a change notice; listeners are called when it differs from
// the last size known (or when none is known).
void NoteDisplaySize(int width, int height);

}  // namespace platform
