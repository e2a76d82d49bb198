#pragma once
// A scroll view holding a collection whose section headers fold and unfold their
// section: seven sections, the first empty, the others three plain items each.
// Make them through create(); main thread only.
#include <memory>

#include "platform/appkit/NSCollectionView.h"
#include "platform/appkit/NSScrollView.h"

class BLCollectionBoxView : public NSScrollView, public NSCollectionViewDelegate, public NSCollectionViewDataSource {
 public:
  static std::shared_ptr<BLCollectionBoxView> create();
  virtual void setUp();
  std::shared_ptr<NSCollectionView> collectionView();
  std::shared_ptr<NSCollectionViewFlowLayout> flowLayout();
  // The sender's userInfo names the section.
  void sectionBtnAction(const Id& sender);
  bool performAction(const std::string& action, const Id& sender) override;

  long numberOfSectionsInCollectionView(NSCollectionView&) override { return 7; }
  long collectionViewNumberOfItemsInSection(NSCollectionView&, long section) override { return section == 0 ? 0 : 3; }
  std::shared_ptr<NSCollectionViewItem> collectionViewItemForRepresentedObjectAtIndexPath(NSCollectionView& view,
                                                                                          NSIndexPath path) override;
  std::shared_ptr<NSView> collectionViewViewForSupplementaryElementOfKind(NSCollectionView& view,
                                                                         const std::string& kind,
                                                                         NSIndexPath path) override;

 private:
  std::shared_ptr<NSCollectionView> m_collectionView;
  std::shared_ptr<NSCollectionViewFlowLayout> m_flowLayout;
};
