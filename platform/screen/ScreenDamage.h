#pragma once
// The areas of an X11 screen that changed (XDamage on the root window), and the screen's
// size as it changes (XRandR), read on a connection of their own.
//
// Threads: one thread at a time (the capture thread polls while the desktop runs).
#include <cstdint>

#include "platform/screen/ScreenGrab.h"

namespace platform {

class ScreenDamage {
 public:
  // Rectangles kept between two polls; more are merged into the last one.
  static constexpr int kMaxRects = 64;

  ScreenDamage() = default;
  ~ScreenDamage();
  ScreenDamage(const ScreenDamage&) = delete;
  ScreenDamage& operator=(const ScreenDamage&) = delete;

  // display: an X display name, or null/empty for $DISPLAY. False when the display
  // cannot be opened or lacks the DAMAGE extension.
  bool Open(const char* display);
  void Close();
  bool IsOpen() const { return m_display != nullptr; }

  // Reads what the server reported since the last call without blocking: up to kMaxRects
  // changed rectangles into rects (screen coordinates); returns their number. sizeChanged
  // is set when the screen's size changed, with the new size in width and height.
  int Poll(ScreenRect* rects, bool* sizeChanged, int* width, int* height);
  // The screen's current size.
  void Size(int* width, int* height) const;

 private:
  void* m_display = nullptr;  // Display*
  unsigned long m_damage = 0;
  int m_damageEvent = 0;
  int m_randrEvent = -1;
};

}  // namespace platform
