#pragma once
// A tab view: items by identifier, each holding one view, of which only the selected
// item's view is shown, filling the tab view. The first item added is selected.
// Leaves out: drawn tabs and borders (the types are kept as set), a delegate.
// Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSView.h"

class NSTabViewItem final {
 public:
  static std::shared_ptr<NSTabViewItem> initWithIdentifier(const std::string& identifier) {
    auto item = std::make_shared<NSTabViewItem>();
    item->identifier = identifier;
    return item;
  }
  std::string identifier;
  std::shared_ptr<NSView> view;
};

enum class NSTabViewType { kTopTabsBezelBorder = 0, kNoTabsNoBorder = 4 };
enum class NSTabViewBorderType { kNone = 0, kLine = 1, kBezel = 2 };

class NSTabView final : public NSView {
 public:
  static std::shared_ptr<NSTabView> make(NSRect frame = {}) { return std::make_shared<NSTabView>(frame); }
  explicit NSTabView(NSRect frame = {}) : NSView(frame) {}

  NSTabViewType tabViewType() const { return m_type; }
  void setTabViewType(NSTabViewType type) { m_type = type; }
  NSTabViewBorderType tabViewBorderType() const { return m_border; }
  void setTabViewBorderType(NSTabViewBorderType border) { m_border = border; }

  void addTabViewItem(const std::shared_ptr<NSTabViewItem>& item);
  const std::vector<std::shared_ptr<NSTabViewItem>>& tabViewItems() const { return m_items; }
  // Unknown identifiers leave the selection as it is.
  void selectTabViewItemWithIdentifier(const std::string& identifier);
  std::shared_ptr<NSTabViewItem> selectedTabViewItem() const { return m_selected; }
  void setFrame(NSRect frame) override;

 private:
  void Show(const std::shared_ptr<NSTabViewItem>& item);
  NSTabViewType m_type = NSTabViewType::kTopTabsBezelBorder;
  NSTabViewBorderType m_border = NSTabViewBorderType::kBezel;
  std::vector<std::shared_ptr<NSTabViewItem>> m_items;
  std::shared_ptr<NSTabViewItem> m_selected;
};
