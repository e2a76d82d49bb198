#pragma once
// A context menu built from text keys: item i shows key i's text in the current
// language (re-titled after every language change) and reports to one block with its
// index, the item and its title. Setting the keys again replaces the items and what
// re-titles them. Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSMenu.h"

class BLMenuItem final : public NSMenuItem {
 public:
  static std::shared_ptr<BLMenuItem> make() { return std::make_shared<BLMenuItem>(); }
  // For the caller's use; held weakly.
  Id userInfo() const { return m_userInfo.lock(); }
  void setUserInfo(const Id& info) { m_userInfo = info; }

 private:
  std::weak_ptr<NSObject> m_userInfo;
};

class BLMenu final : public NSMenu {
 public:
  using TapMenuItemBlock = std::function<void(long index, const std::shared_ptr<NSMenuItem>& item, const std::string& title)>;
  static std::shared_ptr<BLMenu> make(const std::string& title = {}) { return std::make_shared<BLMenu>(title); }
  using NSMenu::NSMenu;

  // A menu titled "Contextual Menu" with the keys, shown for the event in the view;
  // returns once it closed.
  static std::shared_ptr<BLMenu> popUpWithItmes(const std::vector<std::string>& keys, const NSEvent& event,
                                                const std::shared_ptr<NSView>& view, TapMenuItemBlock block);
  const TapMenuItemBlock& tapMenuItemBlock() const { return m_block; }
  void setTapMenuItemBlock(TapMenuItemBlock block) { m_block = std::move(block); }
  void setItmes(const std::vector<std::string>& keys, TapMenuItemBlock block);
  void setItmes(const std::vector<std::string>& keys);
  void menuItemAction(const std::shared_ptr<NSMenuItem>& item);
  bool performAction(const std::string& action, const Id& sender) override;

 private:
  void Retitle();

  TapMenuItemBlock m_block;
  std::vector<std::string> m_keys;
  bool m_retitles = false;
};
