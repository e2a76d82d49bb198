#pragma once
// The base of every controller that runs a tab of the data area: the identity fields by
// which the data area finds, selects and closes tabs, and the hooks it calls (all empty
// here). The controller owns its texts; its tab belongs to the tab bar's strip and is
// held weakly (a removed tab stays a hidden subview of the strip, so `item` may still
// name it). Make one through initWithNibName, which runs initData only when the
// controller's own set-up succeeded, before any view is loaded. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "ui/foundation/windows/BLViewController.h"

class KQTabBarItemButton;

// The kind of controller that runs a tab.
constexpr int32_t kItemTypeWhiteBoard = 0;
constexpr int32_t kItemTypeDesktopShare = 1;
constexpr int32_t kItemTypeMediaShare = 2;
constexpr int32_t kItemTypeVote = 3;

// The kind of content as the tab bar and the window state see it. 3 and 6 select no
// tab (6 is the meeting window's enlarged video).
constexpr int32_t kDataTypeNone = 0;
constexpr int32_t kDataTypeWhiteBoard = 1;
constexpr int32_t kDataTypeDesktopShare = 2;
constexpr int32_t kDataTypeMediaShare = 4;
constexpr int32_t kDataTypeVote = 5;

class KQViewMeetingDataItemCtrl : public KQViewController {
 public:
  // initWithNibName:bundle: nil when the set-up failed (then initData never ran).
  template <class Controller, class... Args>
  static std::shared_ptr<Controller> initWithNibName(const std::string& nibName, const Id& bundle, Args&&... args) {
    auto controller = std::make_shared<Controller>(std::forward<Args>(args)...);
    if (!static_cast<KQViewMeetingDataItemCtrl&>(*controller).initWithNib(nibName, bundle)) return nullptr;
    controller->initData();
    return controller;
  }

  // Hooks of the data area.
  virtual void initData() {}
  virtual void viewDidResize() {}
  virtual void OnUserDataState(uint64_t /*userId*/, uint8_t /*dataState*/) {}
  virtual void onItemClosed() {}

  const std::string& nibName() const { return m_nibName; }
  int32_t itemType = kItemTypeWhiteBoard;
  uint64_t int_UserData = 0;
  uint32_t fileID = 0;
  std::string fileGuid;
  std::string name;
  std::shared_ptr<KQTabBarItemButton> item() const { return m_item.lock(); }
  void setItem(const std::shared_ptr<KQTabBarItemButton>& tab) { m_item = tab; }
  uint64_t userID = 0;

 protected:
  // The superclass's part of initWithNibName:bundle:; false stops the making.
  virtual bool initWithNib(const std::string& nibName, const Id& bundle);

 private:
  std::string m_nibName;
  std::weak_ptr<KQTabBarItemButton> m_item;
};
