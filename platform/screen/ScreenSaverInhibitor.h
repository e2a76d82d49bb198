#pragma once
// Keeps an X11 screen saver (and DPMS blanking) off while held: XScreenSaverSuspend on a
// connection of its own. The X server ends the suspension when that connection closes,
// so a process that dies leaves nothing suspended. Poke restarts the idle timer
// (XResetScreenSaver), as real input would.
//
// Threads: one thread at a time.

namespace platform {

class ScreenSaverInhibitor {
 public:
  ScreenSaverInhibitor() = default;
  ~ScreenSaverInhibitor();
  ScreenSaverInhibitor(const ScreenSaverInhibitor&) = delete;
  ScreenSaverInhibitor& operator=(const ScreenSaverInhibitor&) = delete;

  // display: an X display name, or null/empty for $DISPLAY. False when the display cannot
  // be opened or lacks the MIT-SCREEN-SAVER extension. Holding twice is harmless.
  bool Hold(const char* display);
  void Release();
  bool Held() const { return m_display != nullptr; }
  void Poke();

 private:
  void* m_display = nullptr;  // Display*
};

}  // namespace platform
