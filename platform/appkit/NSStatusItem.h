#pragma once
// The status bar and its items, as models: an item's length, image name, tool tip,
// action and highlight mode. A click sends the action to the target, or along the
// responder chain when the target is nil (the application's delegate last). A backend
// that shows items (the X11 tray icon) watches the bar for new items.
// Threads: main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSResponder.h"

class NSStatusItem final : public NSObject {
 public:
  double length = -1;
  std::string imageName;
  std::string toolTip;
  std::string action;
  std::weak_ptr<NSResponder> target;
  bool highlightMode = false;
  // Sends the action as a click on the item does; false when no one performed it.
  bool performClick();
};

class NSStatusBar final {
 public:
  static constexpr double kVariableStatusItemLength = -1;
  static constexpr double kSquareStatusItemLength = -2;
  static NSStatusBar& systemStatusBar();

  std::shared_ptr<NSStatusItem> statusItemWithLength(double length);
  void removeStatusItem(const std::shared_ptr<NSStatusItem>& item);
  const std::vector<std::shared_ptr<NSStatusItem>>& items() const { return m_items; }
  // Told of every item made from now on, and of those made already.
  using ItemObserver = std::function<void(const std::shared_ptr<NSStatusItem>& item)>;
  void setItemObserver(ItemObserver observer);

 private:
  std::vector<std::shared_ptr<NSStatusItem>> m_items;
  ItemObserver m_observer;
};
