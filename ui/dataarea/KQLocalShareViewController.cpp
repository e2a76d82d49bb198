/*
 * Turns a fixed table of choices into dictionary records and fills the collection's items from
 * them. A press on an item reaches didSelectItemAtIndex, which stores the index, arms a delayed
 * reload and tells selectBlock. The highlight is derived state: the reload sets it again on the
 * items from selectedIndex.
 */
#include "ui/dataarea/KQLocalShareViewController.h"

#include "platform/foundation/NSValue.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"

namespace {

constexpr double kReloadDelay = 0.2;

struct Choice {
  const char* title;
  const char* imageName;
};
// The position in this table is the index both blocks report, and
// KQShareController::startShareBtnAction switches on it (0 desktop, 1 whiteboard, 2 document), so
// a new order here needs the same order there.
constexpr Choice kChoices[] = {{"ShareDesktop", "sharelist_screen"},
                               {"ShareWhiteboard", "sharelist_whiteboard"},
                               {"ShareLocalDoc", "sharelist_document"}};

// Gives an empty string when the record is not a dictionary or holds no string under the key.
std::string Field(const Id& record, const char* key) {
  auto dict = ns_cast<NSDictionary>(record);
  auto text = dict ? ns_cast<NSString>(dict->objectForKey(key)) : nullptr;
  return text ? text->utf8() : std::string();
}

}  // namespace

std::shared_ptr<KQLocalShareViewController> KQLocalShareViewController::make() {
  return std::make_shared<KQLocalShareViewController>();
}

void KQLocalShareViewController::viewDidLoad() {
  KQCollectionViewController::viewDidLoad();
  setupData();
  collectionView()->reloadData();
}

void KQLocalShareViewController::setupUI() {
  KQCollectionViewController::setupUI();
  auto background = kq_rgbByHexString("F6F7F9");
  setBl_backgroundColor(*view(), background);
  collectionView()->setBackgroundColor(background);
  auto layout = flowLayout();
  layout->itemSize = KQLocalShareItem::kSize;
  // In the share window's 700-wide content the side insets leave 620; three 180-wide items take
  // 540, which leaves 80 for the two gaps between them in one row.
  layout->sectionInset = {20, 40, 40, 40};
  collectionView()->registerItemClass(kItemIdentifier, [] { return std::make_shared<KQLocalShareItem>(); });
}

void KQLocalShareViewController::setupData() {
  auto records = NSMutableArray::make();
  for (const Choice& choice : kChoices) {
    auto record = NSMutableDictionary::make();
    record->setObject(NSString::from(choice.title), NSString::from("title"));
    record->setObject(NSString::from(choice.imageName), NSString::from("imageName"));
    records->addObject(record);
  }
  setDataSource(records);
}

long KQLocalShareViewController::collectionViewNumberOfItemsInSection(NSCollectionView&, long) {
  return dataSource() ? static_cast<long>(dataSource()->count()) : 0;
}

std::shared_ptr<NSCollectionViewItem> KQLocalShareViewController::collectionViewItemForRepresentedObjectAtIndexPath(
    NSCollectionView& view, NSIndexPath indexPath) {
  if (!dataSource() || indexPath.item < 0 || indexPath.item >= static_cast<long>(dataSource()->count())) return nullptr;
  auto item = std::dynamic_pointer_cast<KQLocalShareItem>(view.makeItemWithIdentifier(kItemIdentifier, indexPath));
  if (!item) return nullptr;
  const Id record = dataSource()->objectAtIndex(static_cast<size_t>(indexPath.item));
  item->setShareTypeStr(Field(record, "title"));
  item->setDefaultImageName(Field(record, "imageName"));
  item->setIsSelected(indexPath.item == selectedIndex);
  // The collection view keeps the items and this controller keeps the collection view, so the
  // blocks hold the controller weakly. They are set again on each fill, so an item that is reused
  // reports its new index and not the old one.
  std::weak_ptr<KQLocalShareViewController> weak = std::static_pointer_cast<KQLocalShareViewController>(shared_from_this());
  const int64_t index = indexPath.item;
  item->clickedBlock = [weak, index](const std::shared_ptr<KQLocalShareItem>&) {
    if (auto self = weak.lock()) self->didSelectItemAtIndex(index);
  };
  // The same mouse-down has already run clickedBlock, so selectedIndex equals index by now.
  item->doubleClickedBlock = [weak, index](const std::shared_ptr<KQLocalShareItem>&) {
    auto self = weak.lock();
    if (self && self->doubleSelectBlock) self->doubleSelectBlock(index);
  };
  return item;
}

void KQLocalShareViewController::didSelectItemAtIndex(int64_t index) {
  selectedIndex = index;
  // A further click within 0.2 s restarts the wait, so a quick double click causes one reload
  // after its second press and the items are not refilled between the two.
  if (m_reload) BLGCDTimer::cancelTimer(m_reload);
  std::weak_ptr<KQLocalShareViewController> weak = std::static_pointer_cast<KQLocalShareViewController>(shared_from_this());
  m_reload = BLGCDTimer::timerWithAfter(kReloadDelay, [weak](const BLTimer&) {
    auto self = weak.lock();
    if (!self) return;
    // The timer has fired; clearing it keeps the next click from cancelling a finished one.
    self->m_reload = nullptr;
    self->collectionView()->reloadData();
  });
  if (selectBlock) selectBlock(selectedIndex);
}
