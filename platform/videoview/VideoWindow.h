#pragma once
// A window video pictures are drawn into: an X11 child window of a given parent (a
// top-level window without one), on its own X connection, served by its own render
// thread. The child follows its parent's size. It draws either through an OpenGL 3.3 core
// context (GLX, Mesa) or through a software canvas put with XShmPutImage (XPutImage when
// the server has no MIT-SHM). Screen-saver start and stop (MIT-SCREEN-SAVER) are passed on.
//
// Threads: Create, thread(), window() and the destructor from any thread (not from the
// render thread); every other call only on the render thread (thread().RunSync), where
// the events also arrive. Input events are those of the child window itself: keys while
// it has the focus, the pointer while it is over it, in window coordinates.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/videoview/RenderThread.h"

namespace platform {

class VideoWindow {
 public:
  enum class Kind { Software, OpenGL };
  struct Events {
    std::function<void(int width, int height)> resized;
    std::function<void(bool active)> screenSaver;
    // keysym as the keyboard's state (shift, lock) makes it.
    std::function<void(unsigned long keysym, bool down)> key;
    // Buttons 1 (left), 2 (middle) and 3 (right).
    std::function<void(int x, int y, int button, bool down)> button;
    std::function<void(int x, int y)> motion;
    // One notch: +1 up (away from the user), -1 down.
    std::function<void(int x, int y, int notches)> wheel;
    std::function<void(bool mapped)> mapped;
    // The window's contents were lost (first mapped, remapped or uncovered): the last
    // picture is to be drawn again. Once per series of exposures.
    std::function<void()> exposed;
  };

  // parent 0 makes a top-level window of width x height; otherwise the child takes the
  // parent's size. Null when no display opens or the kind's visual is missing.
  static std::unique_ptr<VideoWindow> Create(uintptr_t parent, Kind kind, const std::string& label, int width = 640,
                                             int height = 360);
  ~VideoWindow();
  VideoWindow(const VideoWindow&) = delete;
  VideoWindow& operator=(const VideoWindow&) = delete;

  RenderThread& thread() { return *m_thread; }
  uintptr_t window() const;

  void SetEvents(Events events);
  void Size(int* width, int* height) const;
  // The parent's size; false for a top-level window or a parent that is gone.
  bool ParentSize(int* width, int* height);
  // Moves the window under another parent and takes its size, unless it was placed.
  void SetParent(uintptr_t parent);
  // Places a child at a rectangle of its parent (width and height above 0); from then on
  // it keeps that rectangle instead of following the parent's size.
  void Place(int x, int y, int width, int height);
  // Maps (shows) or unmaps (hides) the window.
  void SetMapped(bool mapped);

  // The cursor over the window: a glyph of the standard X cursor font, by its number
  // (X11/cursorfont.h).
  void SetFontCursor(unsigned shape);

  // OpenGL: a 3.3 core context current on the render thread.
  bool CreateGlContext();
  bool MakeCurrent();
  void SwapBuffers();
  void SetSwapInterval(int interval);

  // Software: a canvas of the window's size (bytes B, G, R, X per pixel); Present puts it
  // on screen and waits until the server has taken it.
  bool Canvas(uint8_t** pixels, int* stride, int* width, int* height);
  void Present();
  bool UsesShm() const;

 private:
  struct State;
  VideoWindow();
  void PumpEvents();

  std::unique_ptr<State> m_state;
  std::unique_ptr<RenderThread> m_thread;
};

// The size of any window on the default display; false when the window or the display
// is missing. Any thread.
bool QueryWindowSize(uintptr_t window, int* width, int* height);

// Whether OpenGL on the default display can reach graphics hardware: the server offers
// direct rendering (DRI3, DRI2 or NVIDIA's own extension) and LIBGL_ALWAYS_SOFTWARE is not
// set. Without it Mesa draws on the CPU (llvmpipe), with a pool of threads per context.
// True when no display opens. Any thread; asks the server each call.
bool OpenGlIsAccelerated();

}  // namespace platform
