#pragma once
// The pointer of an X11 screen as the sharer sees it: its shape (XFixes cursor image),
// taken again only when the server says it changed (cursor-change notify), and its
// position. Screen grabs carry no cursor, so the share draws it from here.
//
// Threads: one thread at a time.
#include <cstdint>
#include <vector>

namespace platform {

struct CursorPicture {
  int width = 0;
  int height = 0;
  int hotX = 0;
  int hotY = 0;
  // width * height pixels, 0xAARRGGBB with the colour premultiplied by alpha.
  std::vector<uint32_t> argb;
};

class CursorWatch {
 public:
  CursorWatch() = default;
  ~CursorWatch();
  CursorWatch(const CursorWatch&) = delete;
  CursorWatch& operator=(const CursorWatch&) = delete;

  // display: an X display name, or null/empty for $DISPLAY. False when the display cannot
  // be opened or lacks XFixes.
  bool Open(const char* display);
  void Close();
  bool IsOpen() const { return m_display != nullptr; }

  // True with the current shape when it changed since the last call (the first call
  // after Open always gives it); false when it did not or cannot be read.
  bool TakeShape(CursorPicture* out);
  // The pointer's position on the screen; false when it is not on this screen.
  bool Position(int* x, int* y);

 private:
  void* m_display = nullptr;  // Display*
  unsigned long m_root = 0;
  int m_eventBase = 0;
  bool m_changed = true;
};

}  // namespace platform
