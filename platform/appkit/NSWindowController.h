#pragma once
// A window controller: owns its window, made by loadWindow on first read (subclasses
// build it in code), then windowDidLoad. showWindow orders it front and makes it key.
// Leaves out: nibs, documents, cascading, frame autosave.
#include <memory>

#include "platform/appkit/NSWindow.h"

class NSWindowController : public NSResponder {
 public:
  std::shared_ptr<NSWindow> window();
  void setWindow(const std::shared_ptr<NSWindow>& window) { m_window = window; }
  bool isWindowLoaded() const { return static_cast<bool>(m_window); }
  virtual void showWindow(const Id& sender);
  void close();

 protected:
  virtual void loadWindow() {}
  virtual void windowDidLoad() {}

 private:
  std::shared_ptr<NSWindow> m_window;
};
