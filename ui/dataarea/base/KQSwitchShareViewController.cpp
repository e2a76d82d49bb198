/*
 * Fills the thumbnail collection from the data area's tab strip, without keeping a tab list of its
 * own. Each count, thumbnail and click reads the strip again through the weakly held data area, so
 * an index means a position in the strip at that moment. Choosing and closing are handed to the
 * tab's delegate, and only then does the matching callback run.
 */
#include "ui/dataarea/base/KQSwitchShareViewController.h"

#include <algorithm>

#include "ui/dataarea/base/CloseOthersRule.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"

namespace {

// Compared as text with a board's file GUID; a match counts as no file.
constexpr const char* kEmptyBoardGuid = "00000000,0000,0000,00,00,00,00,00,00,00,00";


}  // namespace

std::shared_ptr<KQSwitchShareViewController> KQSwitchShareViewController::make() {
  return std::make_shared<KQSwitchShareViewController>();
}

void KQSwitchShareViewController::setupData() {
  // An area given through setDataArea before the view loads wins; the window's area is taken only
  // when none is held or the held one has gone.
  if (Area()) return;
  m_area = KQWndMainFrameCtrl::bExistInstance() ? KQWndMainFrameCtrl::instance()->viewCtrl_MeetingDataArea : nullptr;
}

void KQSwitchShareViewController::setupUI() {
  KQCollectionViewController::setupUI();
  auto layout = flowLayout();
  layout->itemSize = KQSwitchShareItem::kSize;
  layout->sectionInset = {10, 30, 30, 30};
  layout->minimumInteritemSpacing = 0;
  layout->minimumLineSpacing = 0;
  collectionView()->registerItemClass(kItemIdentifier, [] { return std::make_shared<KQSwitchShareItem>(); });
}

void KQSwitchShareViewController::viewDidLoad() {
  setupData();
  KQCollectionViewController::viewDidLoad();
}

std::vector<KQWidgetButtonArrayBar::ItemRef> KQSwitchShareViewController::Items() const {
  // Any missing link (area, tab bar or strip) gives an empty list, hence a count of zero rather
  // than a failure.
  auto area = Area();
  auto* tabBar = area ? area->viewCtrl_TabBar() : nullptr;
  auto strip = tabBar ? tabBar->buttonArrayBar() : nullptr;
  return strip ? strip->array_Items() : std::vector<KQWidgetButtonArrayBar::ItemRef>{};
}

long KQSwitchShareViewController::collectionViewNumberOfItemsInSection(NSCollectionView&, long) {
  return static_cast<long>(Items().size());
}

bool KQSwitchShareViewController::itemCloseButtonIsHidden(const KQWidgetButtonArrayItem& item) {
  return closeButtonIsHiddenFor(item.dataType(), item.userId());
}

std::shared_ptr<NSCollectionViewItem> KQSwitchShareViewController::collectionViewItemForRepresentedObjectAtIndexPath(
    NSCollectionView& view, NSIndexPath indexPath) {
  // The local copy of the list keeps the tab reference below valid for the whole method. An index
  // past the end, such as 3 with three tabs, gives no thumbnail.
  const auto items = Items();
  if (indexPath.item < 0 || indexPath.item >= static_cast<long>(items.size())) return nullptr;
  const auto& tab = items[static_cast<size_t>(indexPath.item)];
  auto thumbnail = std::dynamic_pointer_cast<KQSwitchShareItem>(view.makeItemWithIdentifier(kItemIdentifier, indexPath));
  if (!thumbnail) return nullptr;
  thumbnail->setShareName(tab->title());
  thumbnail->setSwitchShareType(static_cast<int32_t>(tab->dataType()));
  const int64_t shown = KQWndMainFrameCtrl::bExistInstance() ? KQWndMainFrameCtrl::instance()->itemId : 0;
  thumbnail->setIsSelected(shown == tab->itemID());
  thumbnail->setIsCloseBtnHidden(itemCloseButtonIsHidden(*tab));
  std::weak_ptr<KQSwitchShareViewController> weak = std::static_pointer_cast<KQSwitchShareViewController>(shared_from_this());
  // The close block remembers the tab itself, not its index, so it still names the right tab after
  // others are removed. The weak references keep a thumbnail from holding a tab or the controller
  // alive.
  std::weak_ptr<KQWidgetButtonArrayItem> weakTab = tab;
  thumbnail->closeBtnClickedBlock = [weak, weakTab](const std::shared_ptr<KQSwitchShareItem>&) {
    auto self = weak.lock();
    auto item = weakTab.lock();
    if (!self || !item) return;
    if (auto owner = item->delegate_Item()) owner->onItemClosed(item);
    if (self->switchShareCloseBlock) self->switchShareCloseBlock();
  };
  const long index = indexPath.item;
  thumbnail->clickedBlock = [weak, index](const std::shared_ptr<KQSwitchShareItem>&) {
    if (auto self = weak.lock()) self->didSelectItemAtIndex(index);
  };
  bool isFile = false;
  std::string guid;
  // A board never given a file GUID holds no file either.
  if (auto area = Area(); area && area->whiteBoardFileGuid(tab->itemID(), &guid))
    isFile = !guid.empty() && guid != kEmptyBoardGuid;
  thumbnail->setIsFile(isFile);
  return thumbnail;
}

// The tab is switched before the callback runs, because the callback may close the window that
// shows this collection.
void KQSwitchShareViewController::didSelectItemAtIndex(long index) {
  const auto items = Items();
  if (index < 0 || index >= static_cast<long>(items.size())) return;
  const auto& tab = items[static_cast<size_t>(index)];
  if (auto owner = tab->delegate_Item()) owner->onItemClicked(tab);
  if (switchShareSelectBlock) switchShareSelectBlock();
}
