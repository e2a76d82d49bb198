/*
 * Keeps an ordered row of tabs inside a limited width, with at most one selected, and hides those
 * that do not fit. The selection is a weak reference into m_items, and an item's place in that
 * list decides its place on screen and its neighbours. Selection by code goes through
 * changeButtonItem, which also lays the row out again, while a click goes through onItemClicked,
 * where the delegate may refuse. Removals and width changes end in resetItemFrame, which first
 * settles visibility and then closes the gaps.
 */
#include "ui/dataarea/base/KQWidgetButtonArrayBar.h"

#include <cmath>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSValue.h"
#include "ui/foundation/models/WndStateObjects.h"
#include "ui/foundation/support/KQNotificationNames.h"

namespace {

// Widths count in whole points.
int64_t Whole(double value) { return static_cast<int64_t>(std::trunc(value)); }
int64_t WidthOf(const NSView& view) { return Whole(view.frame().size.width); }

}  // namespace

std::shared_ptr<KQWidgetButtonArrayBar> KQWidgetButtonArrayBar::make(NSRect frame) {
  return std::make_shared<KQWidgetButtonArrayBar>(frame);
}

long KQWidgetButtonArrayBar::IndexOf(const KQWidgetButtonArrayItem* item) const {
  for (size_t i = 0; i < m_items.size(); ++i)
    if (m_items[i].get() == item) return static_cast<long>(i);
  return -1;
}

// Refuses null and an item already in the row. The new tab goes after the last visible one and is
// not selected; no other tab moves.
bool KQWidgetButtonArrayBar::addButtonItem(const ItemRef& item) {
  if (!item || IndexOf(item.get()) >= 0) return false;
  addSubview(item);
  int64_t x = int_PaddingLeft;
  for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
    if ((*it)->isHidden()) continue;
    x = Whole((*it)->frame().origin.x) + WidthOf(**it) + int_SpaceWidth;
    break;
  }
  const double width = item->frame().size.width;
  item->setFrame(NSMakeRect(static_cast<double>(x), static_cast<double>(int_PaddingBottom), width,
                            frame().size.height - static_cast<double>(int_PaddingBottom + int_PaddingTop)));
  // Needs the bar to be owned by a shared_ptr, as make() provides.
  item->setDelegate_Item(std::static_pointer_cast<KQWidgetButtonArrayBar>(shared_from_this()));
  item->setItemID(static_cast<int64_t>(++m_lastId));
  m_items.push_back(item);
  PostCount();
  // The tab shows only if it ends before the bar's right edge: with x 100 and width 140, a bar 240
  // wide hides it and one 241 wide shows it.
  item->setHidden(WidthOf(*this) <= x + Whole(width));
  return true;
}

template <class Key>
void KQWidgetButtonArrayBar::RemoveFirst(Key matches, bool selectedMatches) {
  // Having no live selection counts as having lost it, so a removal that leaves tabs behind also
  // leaves one selected.
  const bool wasSelected = !m_selected.lock() || selectedMatches;
  size_t index = 0;
  while (index < m_items.size() && !matches(*m_items[index])) ++index;
  if (index == m_items.size()) return;
  // This reference keeps the item alive during changeButtonItem below, so a removed selection can
  // still be locked there and its id reported as the previous one.
  ItemRef removed = m_items[index];
  removed->setHidden(true);
  m_items.erase(m_items.begin() + static_cast<long>(index));
  PostCount();
  if (m_items.empty()) {
    // Nothing is left to show: a selection kept here would name a tab that is gone.
    m_selected.reset();
    return;
  }
  if (wasSelected) {
    // The left neighbour takes over: removing index 2 selects index 1, and removing index 0
    // selects the tab that is now first.
    changeButtonItem(m_items[index == 0 ? 0 : index - 1]);
    return;
  }
  resetItemFrame(m_selected.lock());
}

void KQWidgetButtonArrayBar::removeButtonItemByID(int64_t itemId) {
  auto selected = m_selected.lock();
  RemoveFirst([itemId](const KQWidgetButtonArrayItem& item) { return item.itemID() == itemId; },
              selected && selected->itemID() == itemId);
}

void KQWidgetButtonArrayBar::removeButtonItemByUserData(int64_t userData) {
  auto selected = m_selected.lock();
  RemoveFirst([userData](const KQWidgetButtonArrayItem& item) { return item.userData() == userData; },
              selected && selected->userData() == userData);
}

// Selects without asking the delegate first. Choosing the selected tab again skips the state calls
// but still lays out the row and notifies, with the same id as new and previous; a previous id of
// 0 means there was no selection.
bool KQWidgetButtonArrayBar::changeButtonItem(const ItemRef& item) {
  if (!item || IndexOf(item.get()) < 0) return false;
  auto old = m_selected.lock();
  const int64_t previous = old ? old->itemID() : 0;
  if (item != old) {
    if (old) old->onNormalState();
    m_selected = item;
    item->onChangedState();
  }
  if (item->isHidden()) item->setHidden(false);
  HideStep();
  resetItemFrame(item);
  if (auto owner = m_delegate.lock()) owner->onTabItemDidChanged(item->itemID(), previous);
  return true;
}

bool KQWidgetButtonArrayBar::changeButtonItemByID(int64_t itemId) {
  for (const auto& item : m_items)
    if (item->itemID() == itemId) return changeButtonItem(item);
  return false;
}

bool KQWidgetButtonArrayBar::changeButtonItemByUserData(int64_t userData) {
  return changeButtonItem(findItemByUserData(userData));
}

KQWidgetButtonArrayBar::ItemRef KQWidgetButtonArrayBar::canChangeLeft() const {
  // With no selection IndexOf gets null and returns -1, so the result is null, as it is for the
  // first tab; changeLeftItem then returns false.
  const long index = IndexOf(m_selected.lock().get());
  return index > 0 ? m_items[static_cast<size_t>(index - 1)] : nullptr;
}

KQWidgetButtonArrayBar::ItemRef KQWidgetButtonArrayBar::canChangeRight() const {
  const long index = IndexOf(m_selected.lock().get());
  if (index < 0 || static_cast<size_t>(index + 1) >= m_items.size()) return nullptr;
  return m_items[static_cast<size_t>(index + 1)];
}

bool KQWidgetButtonArrayBar::changeLeftItem() { return changeButtonItem(canChangeLeft()); }
bool KQWidgetButtonArrayBar::changeRightItem() { return changeButtonItem(canChangeRight()); }

KQWidgetButtonArrayBar::ItemRef KQWidgetButtonArrayBar::findItemByUserData(int64_t userData) const {
  for (const auto& item : m_items)
    if (item->userData() == userData) return item;
  return nullptr;
}

int64_t KQWidgetButtonArrayBar::selectedItemType() const {
  auto selected = m_selected.lock();
  return selected ? selected->dataType() : 0;
}

// Blocks are appended to the caller's list, hidden tabs included; a null list asks for the
// position alone. The result is 0 both for the first tab and for no selection.
uint8_t KQWidgetButtonArrayBar::getTabAreaDataBlockListAndSelectItemPos(
    std::vector<std::shared_ptr<DataBlockObj>>* blocks) const {
  auto selected = m_selected.lock();
  uint8_t selectedPos = 0;
  for (size_t i = 0; i < m_items.size(); ++i) {
    auto block = std::make_shared<DataBlockObj>();
    block->pos = static_cast<uint8_t>(i);
    block->dataType = static_cast<int32_t>(m_items[i]->dataType());
    block->dataID = static_cast<uint64_t>(m_items[i]->userData());
    if (selected && m_items[i]->itemID() == selected->itemID()) selectedPos = block->pos;
    if (blocks) blocks->push_back(std::move(block));
  }
  return selectedPos;
}

void KQWidgetButtonArrayBar::setEnable(bool enable) {
  for (const auto& item : m_items) item->setEnable(enable);
}

bool KQWidgetButtonArrayBar::onItemClicked(const ItemRef& item) {
  auto old = m_selected.lock();
  if (!item || item == old || IndexOf(item.get()) < 0) return false;
  auto owner = m_delegate.lock();
  // A refusal leaves the selection alone but still returns true, as the click has been dealt with.
  if (owner && !owner->onTabItemWillChanged(item)) return true;
  const int64_t previous = old ? old->itemID() : 0;
  if (old) old->onNormalState();
  item->onChangedState();
  // Set before the notification, so a delegate that reads the bar from its callback finds the new
  // selection.
  m_selected = item;
  if (owner) owner->onTabItemDidChanged(item->itemID(), previous);
  return true;
}

// Only passes the request on: the delegate's answer is not used and the tab stays in the row until
// one of the remove methods is called.
bool KQWidgetButtonArrayBar::onItemClosed(const ItemRef& item) {
  if (auto owner = m_delegate.lock(); owner && item) owner->onTabItemWillClosed(item);
  return false;
}

void KQWidgetButtonArrayBar::setFrame(NSRect newFrame) {
  const int64_t oldWidth = WidthOf(*this);
  NSView::setFrame(newFrame);
  const int64_t width = WidthOf(*this);
  // Widths are compared in whole points, so going from 300.2 to 300.9 does not lay out the row
  // again.
  if (width == oldWidth) return;
  if (width < oldWidth) HideStep();
  resetItemFrame(m_selected.lock());
}

// Gives room to the selected tab first, then to those on its right, then to those on its left,
// nearest first. With tabs 140 wide, spacing 2, no padding and a bar of 430, selecting B in A B C
// D adds up to 140, 282 with C, 424 with D and 566 with A, so A is hidden. Returns false, leaving
// the other tabs' visibility as it was, when the selected tab is missing or too wide by itself.
bool KQWidgetButtonArrayBar::resetItemVisiable(const ItemRef& selected) {
  const long s = IndexOf(selected.get());
  if (s < 0) return false;
  const int64_t W = WidthOf(*this);
  int64_t acc = int_PaddingLeft + WidthOf(*selected) + int_PaddingRight;
  if (acc > W) {
    selected->setHidden(true);
    return false;
  }
  bool overflowed = false;
  auto pass = [&](const ItemRef& item) {
    // Once one tab overflows, the rest of the pass is hidden too, even a narrower tab that might
    // fit; an overflow on the right therefore hides the whole left side.
    if (!overflowed) {
      acc = acc + WidthOf(*item) + int_SpaceWidth;
      overflowed = acc > W;
    }
    item->setHidden(overflowed);
  };
  for (size_t i = static_cast<size_t>(s) + 1; i < m_items.size(); ++i) pass(m_items[i]);
  for (long i = s - 1; i >= 0; --i) pass(m_items[static_cast<size_t>(i)]);
  return true;
}

void KQWidgetButtonArrayBar::resetItemFrame(const ItemRef& selected) {
  resetItemVisiable(selected);
  int64_t x = int_PaddingLeft;
  for (const auto& item : m_items) {
    // Hidden tabs take no space, so the visible ones close up in list order.
    if (item->isHidden()) continue;
    item->setFrameOrigin(NSPoint{static_cast<double>(x), static_cast<double>(int_PaddingTop)});
    x = x + WidthOf(*item) + int_SpaceWidth;
  }
}

// Hides at most one tab per call, and none if the row fits. With tabs 140 wide, spacing 2, no
// padding and a bar of 400, selecting C in A B C needs 284 + 142 = 426, so A is hidden.
void KQWidgetButtonArrayBar::HideStep() {
  auto selected = m_selected.lock();
  const long s = IndexOf(selected.get());
  if (s < 0) return;
  int64_t left = 0, right = int_PaddingRight;
  if (s > 0) {
    left = int_PaddingLeft;
    for (long i = 0; i < s; ++i)
      if (!m_items[static_cast<size_t>(i)]->isHidden()) left += WidthOf(*m_items[static_cast<size_t>(i)]) + int_SpaceWidth;
  }
  for (size_t i = static_cast<size_t>(s) + 1; i < m_items.size(); ++i)
    if (!m_items[i]->isHidden()) right += WidthOf(*m_items[i]) + int_SpaceWidth;
  if (left + right + WidthOf(*selected) + int_SpaceWidth <= WidthOf(*this)) return;
  if (left != 0) {
    // The leftmost visible item before the selected one.
    for (long i = 0; i < s; ++i) {
      auto& item = *m_items[static_cast<size_t>(i)];
      if (item.isHidden()) continue;
      item.setHidden(true);
      return;
    }
  } else if (right != 0) {
    // The last visible item after it.
    for (size_t i = m_items.size() - 1; i > static_cast<size_t>(s); --i) {
      if (m_items[i]->isHidden()) continue;
      m_items[i]->setHidden(true);
      return;
    }
  }
}

// Sent when a tab is added or removed, after the list has changed; the count includes hidden tabs.
void KQWidgetButtonArrayBar::PostCount() {
  auto counts = NSMutableDictionary::make();
  counts->setObject(NSNumber::numberWithInteger(static_cast<long>(m_items.size())), NSString::from("WhiteBoardCount"));
  NSNotificationCenter::defaultCenter().postNotification(kNotificationWhiteBoardChange, counts);
}
