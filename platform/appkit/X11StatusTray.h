#pragma once
// A status item shown in the X11 system tray: a small window of its own, docked with the
// XEmbed system-tray protocol when a tray owns the tray selection of the screen
// ("_NET_SYSTEM_TRAY_S<n>"), and docked again when a tray starts later (its MANAGER
// message). It shows the item's picture (the bundle's artwork of its image name) scaled
// to the size the tray gives it. A click on it is a click on the item. Its own display
// connection, read on the main run loop. Main thread only.
#include <memory>
#include <string>

class NSStatusItem;

class X11StatusTray {
 public:
  // Nil when the display cannot be opened. The window is named by the item's tool tip.
  static std::unique_ptr<X11StatusTray> create(const std::shared_ptr<NSStatusItem>& item,
                                               const std::string& displayName = {});
  ~X11StatusTray();
  X11StatusTray(const X11StatusTray&) = delete;
  X11StatusTray& operator=(const X11StatusTray&) = delete;

  // A dock request went to the tray that owns the selection.
  bool requestedDock() const { return m_requested; }
  unsigned long windowId() const;
  // Reads what the display queued: clicks, exposures and a new tray's announcement.
  void pumpEvents();
  // Reads the display whenever its connection has input, on the main run loop from now
  // on (the loop sleeps on its descriptor); the period is not needed.
  void startPumping(uint32_t intervalMs = 0);

  struct Impl;
  X11StatusTray(std::unique_ptr<Impl> impl, std::shared_ptr<NSStatusItem> item);

 private:
  void Dock();
  void Draw();
  std::unique_ptr<Impl> m_impl;
  std::weak_ptr<NSStatusItem> m_item;
  bool m_requested = false;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
