#pragma once
// The program's windows on the X display named by $DISPLAY: each window the application
// makes is given a live window as it appears, and each status item a tray icon. Without
// a display the windows stay models. Main thread only.
#include <memory>
#include <vector>

class X11Display;
class X11StatusTray;

namespace corvalinkmac {

class DisplayWindows {
 public:
  DisplayWindows();
  ~DisplayWindows();
  // Opens the display and starts reading it; false without one.
  bool Start();

 private:
  void AttachNewWindows();
  std::shared_ptr<X11Display> m_display;
  std::vector<std::unique_ptr<X11StatusTray>> m_trays;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace corvalinkmac
