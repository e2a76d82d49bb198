#pragma once
// Collections: items (view controllers) laid out by a flow layout in sections, each with
// an optional header view above it. Items and supplementary views come from the data
// source, made through classes registered by identifier and reused after a reload. A
// collapsed section shows only the items of its first line (the platform scrolls that
// line sideways; the stand-in shows what fits).
// Leaves out: horizontal scrolling direction, footers, selection by the mouse, drag and
// drop, animated changes, prefetching; every item is made on reload (no in-sight only).
// Threads: main thread only.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSView.h"
#include "platform/appkit/NSViewController.h"

class NSCollectionView;

struct NSIndexPath {
  long section = 0;
  long item = 0;
  bool operator==(const NSIndexPath&) const = default;
};

extern const char* const NSCollectionElementKindSectionHeader;

class NSCollectionViewItem : public NSViewController {
 public:
  const Id& representedObject() const { return m_represented; }
  void setRepresentedObject(Id object) { m_represented = std::move(object); }
  bool isSelected() const { return m_selected; }
  void setSelected(bool selected) { m_selected = selected; }
  // After the collection placed the item's view.
  virtual void viewDidLayout() {}

 private:
  Id m_represented;
  bool m_selected = false;
};

class NSCollectionViewFlowLayout final : public NSObject {
 public:
  static std::shared_ptr<NSCollectionViewFlowLayout> make() { return std::make_shared<NSCollectionViewFlowLayout>(); }
  enum class ScrollDirection { kVertical = 0, kHorizontal = 1 };

  NSSize itemSize{50, 50};
  NSEdgeInsets sectionInset;
  double minimumInteritemSpacing = 10;
  double minimumLineSpacing = 10;
  NSSize headerReferenceSize;
  ScrollDirection scrollDirection = ScrollDirection::kVertical;

  bool sectionAtIndexIsCollapsed(long section) const;
  // Both lay the collection out again.
  void collapseSectionAtIndex(long section);
  void expandSectionAtIndex(long section);

 private:
  friend class NSCollectionView;
  std::weak_ptr<NSCollectionView> m_collectionView;
  std::vector<long> m_collapsed;
};

class NSCollectionViewDataSource {
 public:
  virtual ~NSCollectionViewDataSource() = default;
  virtual long numberOfSectionsInCollectionView(NSCollectionView&) { return 1; }
  virtual long collectionViewNumberOfItemsInSection(NSCollectionView& collectionView, long section) = 0;
  virtual std::shared_ptr<NSCollectionViewItem> collectionViewItemForRepresentedObjectAtIndexPath(
      NSCollectionView& collectionView, NSIndexPath indexPath) = 0;
  virtual std::shared_ptr<NSView> collectionViewViewForSupplementaryElementOfKind(NSCollectionView&,
                                                                                 const std::string& /*kind*/,
                                                                                 NSIndexPath) {
    return nullptr;
  }
};

class NSCollectionViewDelegate {
 public:
  virtual ~NSCollectionViewDelegate() = default;
};

class NSCollectionView : public NSView {
 public:
  static std::shared_ptr<NSCollectionView> make(NSRect frame = {}) { return std::make_shared<NSCollectionView>(frame); }
  using NSView::NSView;
  bool isFlipped() const override { return true; }

  std::shared_ptr<NSCollectionViewFlowLayout> collectionViewLayout() const { return m_layout; }
  void setCollectionViewLayout(const std::shared_ptr<NSCollectionViewFlowLayout>& layout);
  std::shared_ptr<NSCollectionViewDataSource> dataSource() const { return m_dataSource.lock(); }
  void setDataSource(const std::shared_ptr<NSCollectionViewDataSource>& source) { m_dataSource = source; }
  std::shared_ptr<NSCollectionViewDelegate> delegate() const { return m_delegate.lock(); }
  void setDelegate(const std::shared_ptr<NSCollectionViewDelegate>& delegate) { m_delegate = delegate; }
  bool isSelectable() const { return m_selectable; }
  void setSelectable(bool selectable) { m_selectable = selectable; }
  // Drawn under the items; nil draws nothing.
  NSColorRef backgroundColor() const { return m_background; }
  void setBackgroundColor(NSColorRef color) { m_background = std::move(color); }

  using ItemMaker = std::function<std::shared_ptr<NSCollectionViewItem>()>;
  using ViewMaker = std::function<std::shared_ptr<NSView>()>;
  void registerItemClass(const std::string& identifier, ItemMaker make) { m_itemMakers[identifier] = std::move(make); }
  void registerSupplementaryClass(const std::string& kind, const std::string& identifier, ViewMaker make) {
    m_viewMakers[kind + "/" + identifier] = std::move(make);
  }
  // A reused or new item of the registered class; nil when none is registered.
  std::shared_ptr<NSCollectionViewItem> makeItemWithIdentifier(const std::string& identifier, NSIndexPath indexPath);
  std::shared_ptr<NSView> makeSupplementaryViewOfKind(const std::string& kind, const std::string& identifier,
                                                      NSIndexPath indexPath);

  // Asks the data source again and lays everything out.
  void reloadData();
  long numberOfSections() const { return long(m_sections.size()); }
  long numberOfItemsInSection(long section) const;
  std::shared_ptr<NSCollectionViewItem> itemAtIndexPath(NSIndexPath indexPath) const;
  // The header of the section, nil when it has none.
  std::shared_ptr<NSView> supplementaryViewForElementKind(const std::string& kind, NSIndexPath indexPath) const;
  // The items whose views are shown.
  size_t visibleItemCount() const;
  // Items and supplementary views waiting to be taken back by a reload.
  size_t pooledItemCount() const { return m_itemPool.size() + m_viewPool.size(); }

  void drawRect(cairo_t* cr, NSRect dirtyRect) override;
  void setFrame(NSRect frame) override;
  // Places the views after a change of the layout or of the width.
  void layoutItems();

 private:
  struct Section {
    std::shared_ptr<NSView> header;
    std::vector<std::shared_ptr<NSCollectionViewItem>> items;
  };
  std::shared_ptr<NSCollectionViewFlowLayout> m_layout;
  std::weak_ptr<NSCollectionViewDataSource> m_dataSource;
  std::weak_ptr<NSCollectionViewDelegate> m_delegate;
  bool m_selectable = false;
  NSColorRef m_background;
  std::map<std::string, ItemMaker> m_itemMakers;
  std::map<std::string, ViewMaker> m_viewMakers;
  std::vector<Section> m_sections;
  std::multimap<std::string, std::shared_ptr<NSCollectionViewItem>> m_itemPool;
  std::multimap<std::string, std::shared_ptr<NSView>> m_viewPool;
  bool m_placing = false;
};
