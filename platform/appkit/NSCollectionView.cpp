/*
 * Shows a data source's items in sections, flowed into lines under optional headers. reloadData
 * pools the old views, asks the source for everything again through its callbacks, and ends in
 * layoutItems. That method places the views, sets the view's own height and tells the scroll view.
 * Collapsing, expanding and a change of width only run layoutItems on the items already held.
 */
#include "platform/appkit/NSCollectionView.h"

#include <algorithm>
#include <cmath>

#include "platform/appkit/NSGraphics.h"
#include "platform/appkit/NSScrollView.h"

const char* const NSCollectionElementKindSectionHeader = "UICollectionElementKindSectionHeader";

bool NSCollectionViewFlowLayout::sectionAtIndexIsCollapsed(long section) const {
  // Sections are remembered by index, so after a reload the same index is still collapsed,
  // whatever the source now puts there.
  return std::find(m_collapsed.begin(), m_collapsed.end(), section) != m_collapsed.end();
}

void NSCollectionViewFlowLayout::collapseSectionAtIndex(long section) {
  if (sectionAtIndexIsCollapsed(section)) return;
  m_collapsed.push_back(section);
  // The layout holds its view weakly. Without a view the change is only recorded, and takes effect
  // when a layout next runs.
  if (auto view = m_collectionView.lock()) view->layoutItems();
}

void NSCollectionViewFlowLayout::expandSectionAtIndex(long section) {
  std::erase(m_collapsed, section);
  if (auto view = m_collectionView.lock()) view->layoutItems();
}

void NSCollectionView::setCollectionViewLayout(const std::shared_ptr<NSCollectionViewFlowLayout>& layout) {
  m_layout = layout;
  // Needs a view already owned by a shared_ptr, so it cannot be called from a constructor. Nothing
  // is placed here; the new layout counts from the next layoutItems.
  if (layout) layout->m_collectionView = std::static_pointer_cast<NSCollectionView>(shared_from_this());
}

std::shared_ptr<NSCollectionViewItem> NSCollectionView::makeItemWithIdentifier(const std::string& identifier,
                                                                               NSIndexPath) {
  if (auto pooled = m_itemPool.find(identifier); pooled != m_itemPool.end()) {
    auto item = pooled->second;
    // Taken out of the pool so that one item is not handed out for two index paths.
    m_itemPool.erase(pooled);
    return item;
  }
  auto maker = m_itemMakers.find(identifier);
  if (maker == m_itemMakers.end()) return nullptr;
  auto item = maker->second();
  // reloadData pools the item under its view's identifier, so this must be the name that the
  // lookup above uses.
  if (item) item->view()->setIdentifier(identifier);
  return item;
}

std::shared_ptr<NSView> NSCollectionView::makeSupplementaryViewOfKind(const std::string& kind,
                                                                     const std::string& identifier, NSIndexPath) {
  const std::string key = kind + "/" + identifier;
  if (auto pooled = m_viewPool.find(key); pooled != m_viewPool.end()) {
    auto view = pooled->second;
    m_viewPool.erase(pooled);
    return view;
  }
  auto maker = m_viewMakers.find(key);
  if (maker == m_viewMakers.end()) return nullptr;
  auto view = maker->second();
  // The view carries the joined key, not the bare identifier, because reloadData files it in the
  // pool under this value.
  if (view) view->setIdentifier(key);
  return view;
}

void NSCollectionView::reloadData() {
  // The old views go into the pools before the source is asked, so that its calls to the make
  // methods can get them back.
  for (auto& section : m_sections) {
    if (section.header) {
      section.header->removeFromSuperview();
      m_viewPool.emplace(section.header->identifier(), section.header);
    }
    for (auto& item : section.items) {
      if (!item) continue;
      item->view()->removeFromSuperview();
      m_itemPool.emplace(item->view()->identifier(), item);
    }
  }
  m_sections.clear();
  auto source = dataSource();
  if (source) {
    const long sections = std::max(0L, source->numberOfSectionsInCollectionView(*this));
    for (long s = 0; s < sections; ++s) {
      Section section;
      // Without a layout, or with a header height of zero, the source is not asked for headers at
      // all.
      const bool wantsHeader = m_layout && m_layout->headerReferenceSize.height > 0;
      if (wantsHeader)
        section.header =
            source->collectionViewViewForSupplementaryElementOfKind(*this, NSCollectionElementKindSectionHeader, {s, 0});
      const long items = std::max(0L, source->collectionViewNumberOfItemsInSection(*this, s));
      // A null item is stored as a gap, so the items after it keep the index the source gave them.
      for (long i = 0; i < items; ++i)
        section.items.push_back(source->collectionViewItemForRepresentedObjectAtIndexPath(*this, {s, i}));
      m_sections.push_back(std::move(section));
    }
  }
  // A reload asks for every item: what it did not take back is not wanted, and would
  // pile up with a source that makes its items new.
  m_itemPool.clear();
  m_viewPool.clear();
  layoutItems();
}

long NSCollectionView::numberOfItemsInSection(long section) const {
  return section >= 0 && section < numberOfSections() ? long(m_sections[size_t(section)].items.size()) : 0;
}

std::shared_ptr<NSCollectionViewItem> NSCollectionView::itemAtIndexPath(NSIndexPath path) const {
  // numberOfItemsInSection answers 0 for a section out of range, so this test covers a bad section
  // as well.
  if (path.item < 0 || path.item >= numberOfItemsInSection(path.section)) return nullptr;
  return m_sections[size_t(path.section)].items[size_t(path.item)];
}

std::shared_ptr<NSView> NSCollectionView::supplementaryViewForElementKind(const std::string& kind,
                                                                          NSIndexPath path) const {
  if (kind != NSCollectionElementKindSectionHeader || path.section < 0 || path.section >= numberOfSections())
    return nullptr;
  return m_sections[size_t(path.section)].header;
}

// Counts items placed in this view, whether or not they are scrolled into sight; those hidden by a
// collapsed section are left out.
size_t NSCollectionView::visibleItemCount() const {
  size_t shown = 0;
  for (const auto& section : m_sections)
    for (const auto& item : section.items)
      if (item && item->view()->superview().get() == this) ++shown;
  return shown;
}

void NSCollectionView::layoutItems() {
  // Placing calls out to views and items, which could ask for a layout again. Such a nested call
  // is dropped, not queued.
  if (m_placing) return;
  m_placing = true;
  const auto layout = m_layout ? m_layout : NSCollectionViewFlowLayout::make();
  const double width = frame().size.width;
  const NSSize size = layout->itemSize;
  double y = 0;
  for (size_t s = 0; s < m_sections.size(); ++s) {
    auto& section = m_sections[s];
    if (section.header) {
      section.header->setFrame(NSMakeRect(0, y, width, layout->headerReferenceSize.height));
      if (section.header->superview().get() != this) addSubview(section.header);
    }
    // Added even when the source gave no header, so the space stays empty.
    y += layout->headerReferenceSize.height;
    // An empty section takes up its header height only, without insets.
    if (section.items.empty()) continue;
    y += layout->sectionInset.top;
    const double room = width - layout->sectionInset.left - layout->sectionInset.right;
    // A line of n items has n - 1 gaps, so one gap is added to the room: 320 units with items of
    // 100 and gaps of 10 give 330 / 110 = 3. The minimum of 1 keeps the divisions below valid in a
    // narrow view.
    const long perLine = std::max(
        1L, long(std::floor((room + layout->minimumInteritemSpacing) / (size.width + layout->minimumInteritemSpacing))));
    const bool collapsed = layout->sectionAtIndexIsCollapsed(long(s));
    long lines = 0;
    for (size_t i = 0; i < section.items.size(); ++i) {
      auto& item = section.items[i];
      if (!item) continue;
      const long line = long(i) / perLine, column = long(i) % perLine;
      auto view = item->view();
      // A collapsed section shows its first line only. The other items leave the view tree but
      // stay in the section, ready for expanding.
      if (collapsed && line > 0) {
        view->removeFromSuperview();
        continue;
      }
      lines = std::max(lines, line + 1);
      view->setFrame(NSMakeRect(layout->sectionInset.left + double(column) * (size.width + layout->minimumInteritemSpacing),
                                y + double(line) * (size.height + layout->minimumLineSpacing), size.width, size.height));
      if (view->superview().get() != this) addSubview(view);
      item->viewDidLayout();
    }
    // Three lines of 50 with a spacing of 10 take 150 + 20 = 170. Only lines with a placed item
    // count, so a collapsed section takes at most one.
    y += double(lines) * size.height + double(std::max(0L, lines - 1)) * layout->minimumLineSpacing;
    y += layout->sectionInset.bottom;
  }
  // As high as its content; in a clip view at least as high as that.
  double height = y;
  if (auto clip = std::dynamic_pointer_cast<NSClipView>(superview()))
    height = std::max(height, clip->bounds().size.height);
  // Calls the base method, as the override would ask for another layout on a change of width.
  NSView::setFrame({frame().origin, {width, height}});
  // Cleared before the scroll view is told, so a width change it makes in answer can run a fresh
  // layout.
  m_placing = false;
  NSScrollViewDocumentDidResize(*this);
}

void NSCollectionView::setFrame(NSRect frame) {
  const double oldWidth = this->frame().size.width;
  NSView::setFrame(frame);
  // The number of items on a line depends on the width alone, so a change of height or origin
  // moves nothing.
  if (frame.size.width != oldWidth) layoutItems();
}

void NSCollectionView::drawRect(cairo_t* cr, NSRect dirtyRect) {
  NSView::drawRect(cr, dirtyRect);
  if (m_background)
    NSRectFillUsingOperation(cr, rectForDrawing(dirtyRect), *m_background, NSCompositingOperation::kSourceOver);
}
