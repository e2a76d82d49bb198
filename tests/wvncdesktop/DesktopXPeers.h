#pragma once
// What the desktop tests do on their display beside the desktop: paint a window with
// Xlib, and read the screen saver's state.
#include <functional>
#include <memory>
#include <string>

#include "tests/support/ChildProcess.h"

namespace wvncdesktoptest {

// An override-redirect window of its own connection, mapped at (x, y).
class PaintedWindow {
 public:
  PaintedWindow(const std::string& display, int x, int y, int width, int height);
  ~PaintedWindow();
  PaintedWindow(const PaintedWindow&) = delete;
  PaintedWindow& operator=(const PaintedWindow&) = delete;
  bool Ok() const { return m_display != nullptr; }
  // Fills (x, y, width, height) of the window with a colour and waits for the server.
  void Fill(int x, int y, int width, int height, unsigned long pixel);

 private:
  void* m_display = nullptr;
  unsigned long m_window = 0;
};

// A resizable Xephyr server of its own, shown on the test's Xvfb: its screen changes size
// through RandR (xrandr -s), which Xvfb's does not.
class NestedXServer {
 public:
  NestedXServer(const std::string& hostDisplay, const std::string& screen);
  // ":N", or "" when it did not come up.
  const std::string& display() const { return m_display; }
  // xrandr -s WIDTHxHEIGHT; true once the root window has that size.
  bool Resize(int width, int height);

 private:
  std::unique_ptr<testsupport::ChildProcess> m_server;
  std::string m_display;
};

// The keys the server holds down (XQueryKeymap) and the pointer's button state mask
// (XQueryPointer); keys is -1 when the display cannot be opened.
struct HeldInput {
  int keys = -1;
  unsigned buttons = 0;
};
HeldInput QueryHeldInput(const std::string& display);
// Reads the held input until `done` accepts it or the time is up, and answers the last
// reading: input sent on another connection reaches the server in its own time.
HeldInput WaitForHeldInput(const std::string& display, const std::function<bool(const HeldInput&)>& done,
                           int timeoutMs = 5000);

enum class SaverState { On, Off, Disabled, Unknown };
SaverState QueryScreenSaver(const std::string& display);

}  // namespace wvncdesktoptest
