#pragma once
// The share window's local tab: three choices (desktop, new whiteboard, local
// document) as records of "title" and "imageName". A click chooses (the select
// callback runs at once; the highlight moves with a reload 0.2 s later), a double click
// chooses and starts. Make it through make(); main thread only.
#include <cstdint>
#include <functional>
#include <memory>

#include "ui/dataarea/KQLocalShareItem.h"
#include "ui/foundation/support/BLGCDTimer.h"
#include "ui/foundation/widgets/KQCollectionViewController.h"

class KQLocalShareViewController final : public KQCollectionViewController {
 public:
  static constexpr const char* kItemIdentifier = "LocalShareCollectionViewItemIdentifier";
  using IndexBlock = std::function<void(int64_t index)>;
  static std::shared_ptr<KQLocalShareViewController> make();

  void setupUI() override;
  void setupData();
  // A choice chosen, as the collection's selection reports it.
  void didSelectItemAtIndex(int64_t index);

  long collectionViewNumberOfItemsInSection(NSCollectionView&, long) override;
  std::shared_ptr<NSCollectionViewItem> collectionViewItemForRepresentedObjectAtIndexPath(NSCollectionView& view,
                                                                                          NSIndexPath indexPath) override;

  int64_t selectedIndex = 0;
  IndexBlock selectBlock, doubleSelectBlock;

 protected:
  void viewDidLoad() override;

 private:
  BLTimer m_reload;
};
