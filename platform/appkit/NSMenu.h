#pragma once
// Menus and their items, as models tests read: titles, tags, a target and an action
// per item, a minimum width. A context menu pops up in a nested loop on the main queue
// until an item is chosen (chooseItemAtIndex, which a test may post) or the menu is
// cancelled (cancelTracking, or a mouse press anywhere); the chosen item's action goes
// out after the loop, through the application, the item as sender.
// Leaves out: drawing of menus, submenus, key equivalents, the main menu, states.
// Threads: main thread only.
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSView.h"

class NSMenu;

class NSMenuItem : public NSObject {
 public:
  static std::shared_ptr<NSMenuItem> make(const std::string& title = {}, const std::string& action = {});
  const std::string& title() const { return m_title; }
  void setTitle(const std::string& title) { m_title = title; }
  long tag() const { return m_tag; }
  void setTag(long tag) { m_tag = tag; }
  std::shared_ptr<NSResponder> target() const { return m_target.lock(); }
  void setTarget(const std::shared_ptr<NSResponder>& target) { m_target = target; }
  const std::string& action() const { return m_action; }
  void setAction(const std::string& action) { m_action = action; }
  std::shared_ptr<NSMenu> menu() const { return m_menu.lock(); }

 private:
  friend class NSMenu;
  std::string m_title;
  long m_tag = 0;
  std::weak_ptr<NSResponder> m_target;
  std::string m_action;
  std::weak_ptr<NSMenu> m_menu;
};
using NSMenuItemRef = std::shared_ptr<NSMenuItem>;

// A responder, so that a menu may be the target of its own items.
class NSMenu : public NSResponder {
 public:
  static std::shared_ptr<NSMenu> make(const std::string& title = {});
  explicit NSMenu(std::string title = {}) : m_title(std::move(title)) {}
  const std::string& title() const { return m_title; }
  void setTitle(const std::string& title) { m_title = title; }
  double minimumWidth() const { return m_minimumWidth; }
  void setMinimumWidth(double width) { m_minimumWidth = width; }

  const std::vector<NSMenuItemRef>& itemArray() const { return m_items; }
  long numberOfItems() const { return long(m_items.size()); }
  NSMenuItemRef itemAtIndex(long index) const;
  // Out-of-range indices append.
  void insertItem(const NSMenuItemRef& item, long index);
  void addItem(const NSMenuItemRef& item) { insertItem(item, numberOfItems()); }
  void removeAllItems();
  // Sends the item's action as a choice of it would.
  void performActionForItemAtIndex(long index);

  // Shows the menu for the event in the view and returns once it closed.
  static void popUpContextMenu(const std::shared_ptr<NSMenu>& menu, const NSEvent& event,
                               const std::shared_ptr<NSView>& view);
  // The context menu on show, nil when none.
  static std::shared_ptr<NSMenu> shownContextMenu();
  // Ends the menu's pop-up with this item chosen; nothing when it is not on show.
  void chooseItemAtIndex(long index);
  void cancelTracking();

 private:
  std::string m_title;
  double m_minimumWidth = 0;
  std::vector<NSMenuItemRef> m_items;
  bool m_tracking = false;
  long m_chosen = -1;
};
using NSMenuRef = std::shared_ptr<NSMenu>;
