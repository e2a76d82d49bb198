#pragma once
// The meeting window's bottom bar: items left to right from the left padding, each
// followed by the gap int_SpaceWidth; flexible gaps share what the fixed items leave.
// Setting the frame lays the items out; adding or removing them does not (the owner sets
// the frame afterwards). Main thread only.
#include <memory>
#include <vector>

#include "ui/foundation/widgets/KQWidgetToolBarItem.h"

class KQWidgetToolBar final : public NSView {
 public:
  static std::shared_ptr<KQWidgetToolBar> make(NSRect frame = {});
  explicit KQWidgetToolBar(NSRect frame = {});

  void setFrame(NSRect frame) override;
  void setPadding(long left, long top, long right, long bottom);
  long int_PaddingLeft() const { return m_paddingLeft; }
  long int_PaddingTop() const { return m_paddingTop; }
  long int_PaddingRight() const { return m_paddingRight; }
  long int_PaddingBottom() const { return m_paddingBottom; }
  long int_SpaceWidth() const { return m_spaceWidth; }
  void setInt_SpaceWidth(long width) { m_spaceWidth = width; }
  // The width the last layout gave each flexible gap.
  long int_FliexSize() const { return m_flexSize; }
  const NSColorRef& backgroundColor() const { return m_background; }
  void setBackgroundColor(NSColorRef color);
  const std::vector<std::shared_ptr<KQWidgetToolBarSpaceItem>>& items() const { return m_items; }

  // Both answer the item; nil adds nothing. The index is clamped to the list.
  std::shared_ptr<KQWidgetToolBarSpaceItem> addItem(const std::shared_ptr<KQWidgetToolBarSpaceItem>& item, bool space);
  std::shared_ptr<KQWidgetToolBarSpaceItem> addItem(const std::shared_ptr<KQWidgetToolBarSpaceItem>& item, long index);
  std::shared_ptr<KQWidgetToolBarItem> addToolBarItem(long width, long height);
  std::shared_ptr<KQWidgetToolBarItem> addToolBarItem(long width, long height, long index);
  std::shared_ptr<KQWidgetToolBarSpaceItem> addToolBarItemOfSpace(long width, long height);
  std::shared_ptr<KQWidgetToolBarSpaceItem> addToolBarItemOfFliexSpace(long width, long height);
  NSRect getNewItemRect(long width, long height) const;
  // The count left, or -1 when the item is not on the bar.
  long removeToolBarItem(const std::shared_ptr<KQWidgetToolBarSpaceItem>& item);
  // -1 (NSNotFound's place) when absent.
  long indexForItem(const std::shared_ptr<KQWidgetToolBarSpaceItem>& item) const;

  void resetFliexSize(NSRect frame);
  void setItemFrame(NSRect frame);
  void drawRect(cairo_t* cr, NSRect dirtyRect) override;

 private:
  std::vector<std::shared_ptr<KQWidgetToolBarSpaceItem>> m_items;
  long m_paddingLeft = 4, m_paddingTop = 0, m_paddingRight = 4, m_paddingBottom = 0;
  long m_spaceWidth = 5;
  long m_flexSize = 0;
  NSColorRef m_background;
};
