#pragma once
// A small borderless pop-up window holding one menu view: it closes when the user picks
// an entry or presses any mouse button in another window of the application, and that
// press still reaches its window. While it shows it has exactly one outside-click
// monitor: a new showing replaces it, every closing removes it. Its owner places it.
// The window loads on first use; subclasses fill it in setupUI; it closes when the
// controller goes. Main thread only.
#include <memory>

#include "platform/appkit/NSWindowController.h"

class KQMenuWindowController : public NSWindowController {
 public:
  ~KQMenuWindowController() override;

  // Shows the window, then installs the monitor (replacing one left from before).
  void showWindow(const Id& sender) override;
  // Removes the monitor, however the window closes.
  void windowWillClose();
  // Closes the window when it shows.
  void closeMenu();
  const Id& eventMonitor() const { return m_eventMonitor; }

 protected:
  KQMenuWindowController(NSSize size, double cornerRadius) : m_size(size), m_cornerRadius(cornerRadius) {}
  void loadWindow() override;
  void windowDidLoad() override;
  // Fills the content view, which is layer-backed with rounded, clipped corners.
  virtual void setupUI() = 0;

 private:
  void RemoveMonitor();

  NSSize m_size;
  double m_cornerRadius;
  Id m_eventMonitor;
  std::shared_ptr<NSWindowDelegate> m_closeWatcher;
};
