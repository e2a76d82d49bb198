#pragma once
// The horizontal strip of buttons that carries the data area's tabs. It keeps the items
// in the order they were added, hands each an id (1, 2, 3, ... never reused), keeps at
// most one selected, shows the selected item with as many of the following ones as fit
// (then the preceding ones, nearest first) and reports clicks, selection changes and
// close requests to its owner. A removed item is hidden and stays a subview; removing
// the last one clears the selection, so the owner never reads a tab that is gone.
// Every add and remove posts kNotificationWhiteBoardChange with {"WhiteBoardCount": n}
// as its object. Make it through make(); main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "ui/dataarea/base/KQWidgetButtonArrayItem.h"

class DataBlockObj;

class KQWidgetButtonArrayBar final : public NSView, public KQWidghtButtonArrayItemDelegate {
 public:
  using ItemRef = std::shared_ptr<KQWidgetButtonArrayItem>;

  static std::shared_ptr<KQWidgetButtonArrayBar> make(NSRect frame = {});
  explicit KQWidgetButtonArrayBar(NSRect frame = {}) : NSView(frame) {}

  // NO when the item is nil or already in the strip.
  bool addButtonItem(const ItemRef& item);
  void removeButtonItemByID(int64_t itemId);
  void removeButtonItemByUserData(int64_t userData);
  // Selects an item of the strip; NO for nil or an item the strip does not hold.
  bool changeButtonItem(const ItemRef& item);
  bool changeButtonItemByID(int64_t itemId);
  bool changeButtonItemByUserData(int64_t userData);
  // The item just before or after the selected one; nil without a selection or at an end.
  ItemRef canChangeLeft() const;
  ItemRef canChangeRight() const;
  bool changeLeftItem();
  bool changeRightItem();
  ItemRef findItemByUserData(int64_t userData) const;
  ItemRef getSelectItem() const { return m_selected.lock(); }
  ItemRef selectedItem() const { return m_selected.lock(); }
  // The selected item's data type; 0 without a selection.
  int64_t selectedItemType() const;
  ItemRef getLastItem() const { return m_items.empty() ? nullptr : m_items.back(); }
  // One block per item in order (pos, data type, user data); answers the selected
  // item's pos, 0 when nothing is selected.
  uint8_t getTabAreaDataBlockListAndSelectItemPos(std::vector<std::shared_ptr<DataBlockObj>>* blocks) const;
  void setEnable(bool enable);

  bool onItemClicked(const ItemRef& item) override;
  bool onItemClosed(const ItemRef& item) override;
  // Re-lays the strip out when its whole-point width changes.
  void setFrame(NSRect frame) override;

  const std::vector<ItemRef>& array_Items() const { return m_items; }
  std::shared_ptr<KQWidghtButtonArrayBarDelegate> delegate_TabBar() const { return m_delegate.lock(); }
  void setDelegate_TabBar(const std::shared_ptr<KQWidghtButtonArrayBarDelegate>& d) { m_delegate = d; }
  int64_t int_PaddingLeft = 0, int_PaddingTop = 0, int_PaddingRight = 0, int_PaddingBottom = 0;
  int64_t int_SpaceWidth = 0;
  uint64_t int_ItemID() const { return m_lastId; }

 private:
  // -1 when the item is not in the list.
  long IndexOf(const KQWidgetButtonArrayItem* item) const;
  template <class Key>
  void RemoveFirst(Key matches, bool selectedMatches);
  // Which items show, from the selected one; NO when it is absent or does not fit.
  bool resetItemVisiable(const ItemRef& selected);
  void resetItemFrame(const ItemRef& selected);
  // What a narrower strip takes away first: one item beside the selected one.
  void HideStep();
  void PostCount();

  std::vector<ItemRef> m_items;
  std::weak_ptr<KQWidgetButtonArrayItem> m_selected;
  std::weak_ptr<KQWidghtButtonArrayBarDelegate> m_delegate;
  uint64_t m_lastId = 0;
};
