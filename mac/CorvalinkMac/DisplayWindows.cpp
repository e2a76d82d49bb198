#include "mac/CorvalinkMac/DisplayWindows.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "mac/CorvalinkMac/ProgramMain.h"
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSStatusItem.h"
#include "platform/appkit/X11Backend.h"
#include "platform/appkit/X11StatusTray.h"
#include "platform/webkit/WebKitGtkBackend.h"
#include "platform/foundation/NSRunLoop.h"

namespace corvalinkmac {

DisplayWindows::DisplayWindows() = default;

DisplayWindows::~DisplayWindows() {
  *m_alive = false;
  NSStatusBar::systemStatusBar().setItemObserver(nullptr);
  NSApplication::setWindowObserver(nullptr);
}

bool DisplayWindows::Start() {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return false;
  m_display = X11Display::open();
  if (!m_display) return false;
  m_display->startPumping();
  // Front-server pages live in WebKitGTK; without it they stay in the headless view. Why
  // goes to the person: standard error is held back for the log file here.
  std::string webReason;
  if (!platform::InstallWebKitGtkBackend(&webReason, Terminal()))
    std::fprintf(Terminal(), "web pages: %s\n", webReason.c_str());
  // The item's image and tool tip are set after it is made: the icon comes a turn later.
  std::weak_ptr<bool> alive = m_alive;
  NSStatusBar::systemStatusBar().setItemObserver([this, alive](const std::shared_ptr<NSStatusItem>& item) {
    std::weak_ptr<NSStatusItem> weakItem = item;
    NSRunLoop::post([this, alive, weakItem] {
      auto shown = weakItem.lock();
      if (alive.expired() || !shown) return;
      auto tray = X11StatusTray::create(shown);
      if (!tray) return;
      tray->startPumping();
      m_trays.push_back(std::move(tray));
    });
  });
  AttachNewWindows();
  return true;
}

// The windows there are now, and each new one a turn after it is made (once its maker
// has set it up): no period to wake up for.
void DisplayWindows::AttachNewWindows() {
  if (auto app = NSApplication::shared())
    for (const auto& window : app->windows())
      if (m_display->windowId(*window) == 0) m_display->attach(window);
  std::weak_ptr<bool> alive = m_alive;
  NSApplication::setWindowObserver([this, alive](const std::shared_ptr<NSWindow>& window) {
    std::weak_ptr<NSWindow> made = window;
    NSRunLoop::post([this, alive, made] {
      auto shown = made.lock();
      if (!alive.expired() && shown && m_display->windowId(*shown) == 0) m_display->attach(shown);
    });
  });
}

}  // namespace corvalinkmac
