#pragma once
// The base view controller of the tile pages: a white page with a collection in a
// scroll view 20 points below its top, laid out by a flow layout. Subclasses supply
// the items, and change item size, insets and background in their own setupUI.
// Make them through create<T>(); main thread only.
#include <memory>

#include "platform/appkit/NSCollectionView.h"
#include "platform/appkit/NSScrollView.h"
#include "platform/foundation/NSValue.h"
#include "ui/foundation/windows/BLViewController.h"

class KQCollectionViewController : public BLViewController,
                                   public NSCollectionViewDataSource,
                                   public NSCollectionViewDelegate {
 public:
  std::shared_ptr<NSScrollView> scrollView();
  void setScrollView(std::shared_ptr<NSScrollView> view) { m_scrollView = std::move(view); }
  std::shared_ptr<NSCollectionView> collectionView();
  void setCollectionView(std::shared_ptr<NSCollectionView> view) { m_collectionView = std::move(view); }
  std::shared_ptr<NSCollectionViewFlowLayout> flowLayout();
  void setFlowLayout(std::shared_ptr<NSCollectionViewFlowLayout> layout) { m_flowLayout = std::move(layout); }
  const std::shared_ptr<NSMutableArray>& dataSource() const { return m_dataSource; }
  void setDataSource(std::shared_ptr<NSMutableArray> models) { m_dataSource = std::move(models); }

  void setupUI() override;
  long numberOfSectionsInCollectionView(NSCollectionView&) override { return 1; }
  long collectionViewNumberOfItemsInSection(NSCollectionView&, long) override;
  // Every subclass supplies its items.
  std::shared_ptr<NSCollectionViewItem> collectionViewItemForRepresentedObjectAtIndexPath(NSCollectionView&,
                                                                                          NSIndexPath) override {
    return nullptr;
  }

 protected:
  void viewDidLoad() override;

 private:
  std::shared_ptr<NSScrollView> m_scrollView;
  std::shared_ptr<NSCollectionView> m_collectionView;
  std::shared_ptr<NSCollectionViewFlowLayout> m_flowLayout;
  std::shared_ptr<NSMutableArray> m_dataSource;
};
