/*
 * Loads recordings and shows them as tiles, with the loader, the tile identifier and the tile type
 * kept as members so that one class serves different lists. Each appearance and each press on
 * refresh goes through loadData, whose reply replaces the data source and, when it holds entries,
 * has the collection view ask for its tiles again. A tile's button press comes back with only the
 * tile, so entryOfItem finds its entry by position.
 */
#include "ui/home/files/KQRecordFileListViewController.h"

#include "platform/appkit/NSLayoutConstraint.h"
#include "ui/app/models/RecordFileObjects.h"
#include "ui/home/files/KQRecordPlayback.h"

void KQRecordFileListViewController::setupUI() {
  KQCollectionViewController::setupUI();
  // setupUI runs twice while the view loads: build once.
  if (m_refreshBtn) return;
  // Has to come before the first tile is requested: makeItemWithIdentifier later asks for one
  // under this same identifier.
  collectionView()->registerItemClass(m_identifier, [] { return std::make_shared<FileCollectionViewItem>(); });
  m_refreshBtn = KQXImageButton::make("", std::string("home_refresh"));
  m_refreshBtn->setImageNameWithPress(std::string("home_refresh_press"), std::string("home_refresh_hot"));
  m_refreshBtn->setTarget(std::static_pointer_cast<NSResponder>(shared_from_this()));
  m_refreshBtn->setAction("refreshBtnAction");
  auto root = view();
  root->addSubview(m_refreshBtn);
  ConstraintMaker::make(m_refreshBtn, [&](ConstraintMaker& make) {
    make.top().equalTo(root).offset(10);
    make.right().equalTo(root).offset(-10);
    make.width().equalToConstant(30);
    make.height().equalToConstant(30);
  });
}

void KQRecordFileListViewController::viewWillAppear() {
  KQCollectionViewController::viewWillAppear();
  loadData();
}

void KQRecordFileListViewController::refreshBtnAction() { loadData(); }

bool KQRecordFileListViewController::performAction(const std::string& action, const Id& sender) {
  if (action != "refreshBtnAction") return KQCollectionViewController::performAction(action, sender);
  refreshBtnAction();
  return true;
}

void KQRecordFileListViewController::loadData() {
  std::weak_ptr<KQRecordFileListViewController> weak =
      std::static_pointer_cast<KQRecordFileListViewController>(shared_from_this());
  m_loader([](BLNetAttribute& attribute) { attribute.showLoadingString = NSString::from(""); },
           [weak](const Id& result, bool, const RespondRef&) {
             auto self = weak.lock();
             auto list = ns_cast<NSArray>(result);
             // A reply without an array leaves the current entries in place.
             if (!self || !list) return;
             auto entries = NSMutableArray::make();
             entries->addObjectsFromArray(*list);
             // Set for an empty reply as well; BLFileViewController reads this list to decide on
             // its empty notice.
             self->setDataSource(entries);
             if (entries->count() > 0) self->collectionView()->reloadData();
           },
           nullptr);
}

std::shared_ptr<NSCollectionViewItem> KQRecordFileListViewController::collectionViewItemForRepresentedObjectAtIndexPath(
    NSCollectionView& view, NSIndexPath indexPath) {
  auto item = std::dynamic_pointer_cast<FileCollectionViewItem>(view.makeItemWithIdentifier(m_identifier, indexPath));
  if (!item) return nullptr;
  const auto& entries = dataSource();
  // The index is checked against the current entries; past the end the tile is returned with no
  // entry.
  auto entry = entries && size_t(indexPath.item) < entries->count()
                   ? ns_cast<TagRecordFileInfoObj>(entries->objectAtIndex(size_t(indexPath.item)))
                   : nullptr;
  // Asking for the view loads it, so the labels and overlay are placed before they are filled.
  item->view();
  item->setDelegate(std::dynamic_pointer_cast<FileCollectionViewItemDelegate>(shared_from_this()));
  item->setType(m_itemType);
  item->setRepresentedObject(entry);
  if (entry) {
    item->setTitleStr(entry->rescTitle->utf8());
    item->setTimeStr(entry->startTime->utf8());
  }
  return item;
}

// Compares addresses tile by tile: a press on the third tile fails at 0 and 1 and matches at 2,
// giving entry 2. Null when the tile isn't found in the collection or the data source has become
// shorter than the tiles shown; the play and share handlers then ignore the press.
std::shared_ptr<TagRecordFileInfoObj> KQRecordFileListViewController::entryOfItem(const FileCollectionViewItem& item) {
  auto collection = collectionView();
  const auto& entries = dataSource();
  const long count = collection->numberOfItemsInSection(0);
  for (long i = 0; i < count; ++i) {
    if (collection->itemAtIndexPath({0, i}).get() != &item) continue;
    if (!entries || size_t(i) >= entries->count()) return nullptr;
    return ns_cast<TagRecordFileInfoObj>(entries->objectAtIndex(size_t(i)));
  }
  return nullptr;
}

void KQRecordFileListViewController::didClickedPlayButton(FileCollectionViewItem& item) {
  auto entry = entryOfItem(item);
  if (!entry) return;
  recordplayback::openRecording(entry->rescPath->utf8(), entry->rescId);
}
