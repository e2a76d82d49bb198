#pragma once
// Menus and their items, as models tests read: titles, pictures, tags, a target and an action
// per item, a state (tick), hidden and enabled flags, a submenu, a key equivalent, a
// minimum width. A context menu pops up in a nested loop on the main queue
// until an item is chosen (chooseItemAtIndex, which a test may post, or a press and
// release on its row) or the menu is cancelled (cancelTracking, or a press beside its
// panels); a press on an item with a submenu opens it. The chosen item's action goes
// out after the loop, through the application, the item as sender. An item without a
// target sends its action along the key window's responder chain; nobody taking it
// drops it. A hidden or disabled item sends nothing.
// The application's main menu (NSApplication::mainMenu) holds one item per top-level
// menu, each with its submenu; MenuBarStrip draws it.
// While a pop-up menu is open, choosing an item with a submenu only opens that submenu
// (tracking goes on); choosing an item of an open submenu ends the whole pop-up with it.
// The open menu and its open submenus are drawn over their window (PopUpMenuDrawing).
// Items are never validated: with automatic enabling on or off they keep the enabled
// flag given (the flag is kept for the menus that turn it off).
// Leaves out: alternates, scrolling of menus taller than their window.
// Threads: main thread only.
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSView.h"

class NSMenu;

class NSMenuItem : public NSObject {
 public:
  static std::shared_ptr<NSMenuItem> make(const std::string& title = {}, const std::string& action = {});
  // A line between groups of items: disabled, never chosen.
  static std::shared_ptr<NSMenuItem> separatorItem();
  bool isSeparatorItem() const { return m_separator; }
  const std::string& title() const { return m_title; }
  void setTitle(const std::string& title) { m_title = title; }
  long tag() const { return m_tag; }
  void setTag(long tag) { m_tag = tag; }
  std::shared_ptr<NSResponder> target() const { return m_target.lock(); }
  void setTarget(const std::shared_ptr<NSResponder>& target) { m_target = target; }
  const std::string& action() const { return m_action; }
  void setAction(const std::string& action) { m_action = action; }
  std::shared_ptr<NSMenu> menu() const { return m_menu.lock(); }
  // A picture shown before the title.
  const std::shared_ptr<NSImage>& image() const { return m_image; }
  void setImage(std::shared_ptr<NSImage> image) { m_image = std::move(image); }

  // NSControlStateValueOff / On / Mixed: 0, 1, -1; a tick shows for On.
  static constexpr long kStateOff = 0;
  static constexpr long kStateOn = 1;
  static constexpr long kStateMixed = -1;
  long state() const { return m_state; }
  void setState(long state) { m_state = state; }
  bool isHidden() const { return m_hidden; }
  void setHidden(bool hidden);
  bool isEnabled() const { return m_enabled; }
  void setEnabled(bool enabled) { m_enabled = enabled; }
  // Held strongly; its title follows the item's on the menu bar.
  std::shared_ptr<NSMenu> submenu() const { return m_submenu; }
  void setSubmenu(const std::shared_ptr<NSMenu>& submenu);
  bool hasSubmenu() const { return static_cast<bool>(m_submenu); }
  // The key (lower case) and the modifier flags that choose the item (Command by default).
  const std::string& keyEquivalent() const { return m_keyEquivalent; }
  void setKeyEquivalent(const std::string& key) { m_keyEquivalent = key; }
  uint64_t keyEquivalentModifierMask() const { return m_keyMask; }
  void setKeyEquivalentModifierMask(uint64_t mask) { m_keyMask = mask; }

 private:
  friend class NSMenu;
  std::string m_title;
  long m_tag = 0;
  std::weak_ptr<NSResponder> m_target;
  std::string m_action;
  std::shared_ptr<NSImage> m_image;
  std::weak_ptr<NSMenu> m_menu;
  long m_state = kStateOff;
  bool m_hidden = false;
  bool m_enabled = true;
  std::shared_ptr<NSMenu> m_submenu;
  std::string m_keyEquivalent;
  uint64_t m_keyMask = NSEventModifierFlagCommand;
  bool m_separator = false;
};
using NSMenuItemRef = std::shared_ptr<NSMenuItem>;

// A responder, so that a menu may be the target of its own items.
class NSMenu : public NSResponder {
 public:
  static std::shared_ptr<NSMenu> make(const std::string& title = {});
  explicit NSMenu(std::string title = {}) : m_title(std::move(title)) {}
  const std::string& title() const { return m_title; }
  void setTitle(const std::string& title);
  double minimumWidth() const { return m_minimumWidth; }
  void setMinimumWidth(double width) { m_minimumWidth = width; }
  bool autoenablesItems() const { return m_autoenablesItems; }
  void setAutoenablesItems(bool on) { m_autoenablesItems = on; }

  const std::vector<NSMenuItemRef>& itemArray() const { return m_items; }
  long numberOfItems() const { return long(m_items.size()); }
  NSMenuItemRef itemAtIndex(long index) const;
  // Out-of-range indices append.
  void insertItem(const NSMenuItemRef& item, long index);
  void addItem(const NSMenuItemRef& item) { insertItem(item, numberOfItems()); }
  void removeAllItems();
  void removeItemAtIndex(long index);
  void removeItem(const NSMenuItemRef& item);
  // The first item with the tag; nil (or -1) when none.
  NSMenuItemRef itemWithTag(long tag) const;
  long indexOfItemWithTag(long tag) const;
  // Sends the item's action as a choice of it would; a hidden or disabled item sends
  // nothing. True when a responder performed it.
  bool performActionForItemAtIndex(long index);
  // A key down with modifiers: the first visible, enabled item (submenus included, in
  // order) whose key and modifier mask match sends its action; true when one matched.
  bool performKeyEquivalent(const NSEvent& event);

  // Shows the menu with its top left at the event's location in its window (the view's
  // window for an event without one) and returns once it closed.
  static void popUpContextMenu(const std::shared_ptr<NSMenu>& menu, const NSEvent& event,
                               const std::shared_ptr<NSView>& view);
  // Shows the menu with the item (nil: the top left) at the location in the view, or on
  // the screen without a view (drawn over the key window), the item highlighted; returns
  // once it closed, true when an item was chosen.
  bool popUpMenuPositioningItem(const NSMenuItemRef& item, NSPoint location, const std::shared_ptr<NSView>& view);
  // The item the last pop-up of this menu ended with (its action sent); nil when it ended
  // with none.
  NSMenuItemRef lastChosenItem() const { return m_lastChosen.lock(); }
  // The pop-up menu on show (the outermost one), nil when none.
  static std::shared_ptr<NSMenu> shownContextMenu();
  // The window the pop-up shows over, and the location of its positioned item (its top
  // left without one) in that window's coordinates.
  static std::shared_ptr<NSWindow> shownContextMenuWindow();
  static NSPoint shownContextMenuLocation();
  // The item the pop-up was positioned at; nil when none.
  NSMenuItemRef highlightedItem() const { return m_highlighted.lock(); }
  // The submenu opened from this menu while it shows; nil when none.
  std::shared_ptr<NSMenu> openSubmenu() const { return m_openSubmenu.lock(); }
  // Chooses the item of this menu while it shows (the pop-up or one of its open
  // submenus): an item with a submenu opens it, any other ends the pop-up with it.
  // Nothing when the menu is not on show.
  void chooseItemAtIndex(long index);
  // Ends the pop-up this menu shows in, choosing nothing; nothing when it is not on show.
  void cancelTracking();

 private:
  // The outermost menu of the pop-up this menu shows in; nil when it is not on show.
  std::shared_ptr<NSMenu> trackingRoot();
  bool track(const std::shared_ptr<NSWindow>& window, NSPoint location, const NSMenuItemRef& highlighted);
  // A mouse press or release while this menu tracks; true when the menu took it.
  bool trackMouse(const NSEvent& event);
  void closeSubmenus();

  std::string m_title;
  double m_minimumWidth = 0;
  bool m_autoenablesItems = true;
  std::vector<NSMenuItemRef> m_items;
  bool m_tracking = false;
  bool m_pressedInside = false;
  NSMenuItemRef m_chosen;
  std::weak_ptr<NSMenuItem> m_lastChosen;
  std::weak_ptr<NSMenuItem> m_highlighted;
  std::weak_ptr<NSMenu> m_openSubmenu;
  std::weak_ptr<NSMenu> m_openedFrom;
};
using NSMenuRef = std::shared_ptr<NSMenu>;
