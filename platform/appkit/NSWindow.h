#pragma once
// Windows: a content view (unflipped, at the window's origin), a title, a background
// colour, key state, the first responder, and the routing of events: mouse down and up
// to the view hit, moves to tracking areas (entered and exited) and to tool tips (shown
// after the tool-tip delay on the run loop), keys to the first responder.
// A backend (WindowBackend) puts the window on a screen; without one it is headless.
// Leaves out: title bars and their buttons, sheets, modal sessions, resizing, screens.
#include <functional>
#include <memory>
#include <string>

#include "platform/appkit/NSView.h"

class NSWindow;

// Where a window's pixels go; the window tells it what changed.
class WindowBackend {
 public:
  virtual ~WindowBackend() = default;
  virtual void show(NSWindow& window) = 0;
  virtual void hide(NSWindow& window) = 0;
  virtual void needsDisplay(NSWindow& window) = 0;
};

class NSWindow : public NSResponder {
 public:
  static constexpr uint32_t kToolTipDelayMs = 1000;
  static std::shared_ptr<NSWindow> make(NSRect contentRect);
  explicit NSWindow(NSRect contentRect) : m_frame(contentRect) {}

  NSRect frame() const { return m_frame; }
  void setFrame(NSRect frame);
  std::shared_ptr<NSView> contentView() const { return m_contentView; }
  void setContentView(const std::shared_ptr<NSView>& view);
  const std::string& title() const { return m_title; }
  void setTitle(const std::string& title) { m_title = title; }
  NSColorRef backgroundColor() const { return m_background; }
  void setBackgroundColor(NSColorRef color);

  void makeKeyAndOrderFront();
  void orderOut();
  bool isVisible() const { return m_visible; }
  bool isKeyWindow() const;

  std::shared_ptr<NSResponder> firstResponder() const;
  bool makeFirstResponder(const std::shared_ptr<NSResponder>& responder);

  virtual void sendEvent(const NSEvent& event);
  // The tool tip on show now, "" when none; and where the mouse was when it came up.
  const std::string& visibleToolTip() const { return m_visibleToolTip; }
  NSPoint toolTipLocation() const { return m_toolTipAt; }

  void setBackend(std::unique_ptr<WindowBackend> backend) { m_backend = std::move(backend); }
  WindowBackend* backend() const { return m_backend.get(); }
  // Lays out, then marks the window for drawing by its backend.
  void setViewsNeedDisplay();
  void displayIfNeeded();

 private:
  void UpdateTracking(const NSEvent& event);
  void UpdateToolTip(NSPoint location);

  NSRect m_frame;
  std::shared_ptr<NSView> m_contentView;
  std::string m_title;
  NSColorRef m_background;
  bool m_visible = false;
  std::weak_ptr<NSResponder> m_firstResponder;
  std::weak_ptr<NSView> m_mouseDownView;
  std::unique_ptr<WindowBackend> m_backend;
  std::string m_visibleToolTip;
  std::string m_pendingToolTip;
  NSPoint m_toolTipAt;
  uint64_t m_toolTipGeneration = 0;
  bool m_displayPending = false;
};
using NSWindowRef = std::shared_ptr<NSWindow>;
