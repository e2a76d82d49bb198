#pragma once
// What the two recording lists share: the tiles of the request layer's whole list (in
// server order) under a refresh button, a reload on every appearance and refresh, and
// playing a tile's recording in the browser. A failed load leaves the list as it was;
// an empty one leaves the collection as it was too. Make them through create<T>();
// main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "ui/app/data/BLNetDataRequest.h"
#include "ui/foundation/widgets/KQCollectionViewController.h"
#include "ui/foundation/widgets/KQXImageButton.h"
#include "ui/home/files/FileCollectionViewItem.h"

class TagRecordFileInfoObj;

class KQRecordFileListViewController : public KQCollectionViewController, public FileCollectionViewItemDelegate {
 public:
  using Loader = void (*)(BLAttributeMaker, BLNetSuccessBlock, BLNetFailedBlock);

  void viewWillAppear() override;
  void refreshBtnAction();
  void loadData();
  void setupUI() override;
  std::shared_ptr<NSCollectionViewItem> collectionViewItemForRepresentedObjectAtIndexPath(NSCollectionView& view,
                                                                                          NSIndexPath indexPath) override;
  bool respondsTo(Method method) const override { return method == Method::kPlay; }
  void didClickedPlayButton(FileCollectionViewItem& item) override;
  bool performAction(const std::string& action, const Id& sender) override;

  std::shared_ptr<KQXImageButton> refreshBtn() const { return m_refreshBtn; }
  // The entry an item shows; nil when the item is not in the collection.
  std::shared_ptr<TagRecordFileInfoObj> entryOfItem(const FileCollectionViewItem& item);

 protected:
  KQRecordFileListViewController(std::string identifier, int64_t itemType, Loader loader)
      : m_identifier(std::move(identifier)), m_itemType(itemType), m_loader(loader) {}

 private:
  std::string m_identifier;
  int64_t m_itemType;
  Loader m_loader;
  std::shared_ptr<KQXImageButton> m_refreshBtn;
};
