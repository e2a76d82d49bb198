#pragma once
// A button that shows a text and holds the menu to pick it from; the preferred edge is
// where that menu would open (0 left ... 3 bottom).
// Leaves out: opening the menu on a press, pull-down mode, the arrow artwork.
#include <memory>
#include <string>

#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSMenu.h"

class NSPopUpButton : public NSButton {
 public:
  static std::shared_ptr<NSPopUpButton> make(NSRect frame = {}) { return std::make_shared<NSPopUpButton>(frame); }
  using NSButton::NSButton;
  unsigned preferredEdge() const { return m_edge; }
  void setPreferredEdge(unsigned edge) { m_edge = edge; }
  std::shared_ptr<NSMenu> menu() const { return m_menu; }
  void setMenu(std::shared_ptr<NSMenu> menu) { m_menu = std::move(menu); }
  // The shown text: the title.
  std::string stringValue() const { return title(); }
  void setStringValue(const std::string& text) { setTitle(text); }

 private:
  std::shared_ptr<NSMenu> m_menu;
  unsigned m_edge = 3;
};
