#pragma once
// Keeps the XRandR size notice of ScreenDamage read while some part of the program needs
// display changes (a recording), also when no desktop share polls it: while at least one
// watch lives, a thread of its own polls a ScreenDamage on $DISPLAY, which reports each
// change of size through NoteDisplaySize (DisplayChange.h).
//
// Threads: watches are made and dropped on any thread; the last one dropped stops and
// joins the polling thread, which never waits for the main loop.
namespace platform {

class DisplaySizeWatch {
 public:
  DisplaySizeWatch();
  ~DisplaySizeWatch();
  DisplaySizeWatch(const DisplaySizeWatch&) = delete;
  DisplaySizeWatch& operator=(const DisplaySizeWatch&) = delete;

  // Watches alive now, and whether the watching thread reads a display (for tests).
  static int Count();
  static bool IsReading();
};

}  // namespace platform
