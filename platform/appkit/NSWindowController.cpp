/*
 * Loads the window lazily through window(); close() reads the field directly, so closing never
 * builds a window.
 */
#include "platform/appkit/NSWindowController.h"

std::shared_ptr<NSWindow> NSWindowController::window() {
  if (!m_window) {
    loadWindow();
    if (m_window) windowDidLoad();
  }
  return m_window;
}

void NSWindowController::showWindow(const Id&) {
  if (auto w = window()) w->makeKeyAndOrderFront();
}

void NSWindowController::close() {
  if (m_window) m_window->close();
}
