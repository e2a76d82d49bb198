#pragma once
// The application object: its windows, the key window, the routing of events to the
// window they belong to, and actions sent to a target or along the key window's
// responder chain (then the window, then the application).
// Leaves out: menus, the dock, activation, modal sessions, termination.
#include <memory>
#include <vector>

#include "platform/appkit/NSWindow.h"

class NSApplication : public NSResponder {
 public:
  // The application object; a subclass installs itself with setShared before first use.
  static std::shared_ptr<NSApplication> shared();
  static void setShared(const std::shared_ptr<NSApplication>& app);

  std::shared_ptr<NSWindow> keyWindow() const { return m_keyWindow.lock(); }
  void windowBecameKey(const std::shared_ptr<NSWindow>& window);
  virtual void sendEvent(const NSEvent& event);
  // A nil target means the responder chain; true when someone performed it.
  bool sendAction(const std::string& action, const std::shared_ptr<NSResponder>& target, const Id& sender);

 private:
  std::weak_ptr<NSWindow> m_keyWindow;
};
