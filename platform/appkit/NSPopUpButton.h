#pragma once
// A button that shows a text and holds the menu to pick it from; the preferred edge is
// where that menu would open (0 left ... 3 bottom).
// A press opens the menu over the button with the selected item where the title is; the
// item chosen becomes the selected one and the button sends its action.
// Leaves out: pull-down mode, the arrow artwork.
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

  // The selected item of the menu; nil when none is, or the selected one was removed.
  // Selecting an item shows its title; nil (or an item not in the menu) selects none.
  NSMenuItemRef selectedItem() const;
  long indexOfSelectedItem() const;
  void selectItem(const NSMenuItemRef& item);
  void selectItemAtIndex(long index);
  // False when no item has the tag (nothing is selected then).
  bool selectItemWithTag(long tag);
  void selectItemWithTitle(const std::string& title);
  // The first item with that title; nil when none.
  NSMenuItemRef itemWithTitle(const std::string& title) const;

  // Opens the menu and returns once it closed.
  void mouseDown(const NSEvent& event) override;
  // The menu took the press: its release clicks nothing.
  void mouseUp(const NSEvent&) override {}

 private:
  std::shared_ptr<NSMenu> m_menu;
  std::weak_ptr<NSMenuItem> m_selected;
  unsigned m_edge = 3;
};
