/*
 * Wires a collection view into the scroll view and acts as its delegate and data source. setUp()
 * registers the factories under the identifiers that the two view-providing methods later ask for.
 * Each header's button carries its section number in userInfo and sends an action name; the click
 * returns through performAction() to sectionBtnAction(), which folds or unfolds that section in
 * the layout. The collection view and the layout are each made once, on first read, and shared
 * from then on.
 */
#include "ui/foundation/widgets/BLCollectionBoxView.h"

#include "platform/foundation/NSValue.h"
#include "ui/foundation/support/BLTools.h"
#include "ui/foundation/widgets/BLButton.h"
#include "ui/foundation/widgets/BLClollectionHeaderView.h"
#include "ui/foundation/widgets/BLCollectionViewItem.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"

namespace {
constexpr char kItemIdentifier[] = "BLCollectionViewItem";
constexpr char kHeaderIdentifier[] = "BLClollectionHeaderView";
constexpr char kSectionAction[] = "sectionBtnAction:";
}  // namespace

std::shared_ptr<BLCollectionBoxView> BLCollectionBoxView::create() {
  auto box = std::make_shared<BLCollectionBoxView>();
  // setUp() calls shared_from_this(), which works only once a shared_ptr owns the box, so it
  // cannot move into a constructor.
  box->setUp();
  return box;
}

void BLCollectionBoxView::setUp() {
  auto view = collectionView();
  setDocumentView(view);
  setDrawsBackground(false);
  setHasVerticalScroller(true);
  setAutohidesScrollers(true);
  setTranslatesAutoresizingMaskIntoConstraints(false);
  auto self = std::static_pointer_cast<BLCollectionBoxView>(shared_from_this());
  view->setDelegate(self);
  view->setDataSource(self);
  view->setSelectable(true);
  view->setCollectionViewLayout(flowLayout());
  view->registerItemClass(kItemIdentifier, [] { return BLCollectionViewItem::make(); });
  view->registerSupplementaryClass(NSCollectionElementKindSectionHeader, kHeaderIdentifier,
                                   [] { return BLClollectionHeaderView::make(); });
}

std::shared_ptr<NSCollectionView> BLCollectionBoxView::collectionView() {
  if (m_collectionView) return m_collectionView;
  m_collectionView = NSCollectionView::make(NSMakeRect(0, 0, frame().size.width, 0));
  // As wide as the scroll view shows.
  m_collectionView->setAutoresizingMask(NSViewWidthSizable);
  return m_collectionView;
}

std::shared_ptr<NSCollectionViewFlowLayout> BLCollectionBoxView::flowLayout() {
  if (m_flowLayout) return m_flowLayout;
  m_flowLayout = NSCollectionViewFlowLayout::make();
  // Item width depends on the default window, not on this box: a window 1000 wide gives items of
  // 400, and two side by side need 810 with the spacing.
  m_flowLayout->itemSize = {0.4 * BLTools::defaultWindowFrame(nullptr).size.width, 40};
  // With vertical scrolling only the header's height counts; its width follows the collection
  // view, so 0 is enough here.
  m_flowLayout->headerReferenceSize = {0, 30};
  m_flowLayout->minimumInteritemSpacing = 10;
  m_flowLayout->scrollDirection = NSCollectionViewFlowLayout::ScrollDirection::kVertical;
  return m_flowLayout;
}

std::shared_ptr<NSCollectionViewItem> BLCollectionBoxView::collectionViewItemForRepresentedObjectAtIndexPath(
    NSCollectionView& view, NSIndexPath path) {
  // The cast gives null when the view hands back nothing or another item class, and the method
  // then returns null instead of reading labels that do not exist.
  auto item = std::dynamic_pointer_cast<BLCollectionViewItem>(view.makeItemWithIdentifier(kItemIdentifier, path));
  if (!item) return nullptr;
  setBl_backgroundColor(*item->view(), NSColor::colorWithRGBA(0.5, 0.5, 0.5, 1));
  item->textLabel()->setStringValue("fsdfs");
  return item;
}

std::shared_ptr<NSView> BLCollectionBoxView::collectionViewViewForSupplementaryElementOfKind(NSCollectionView& view,
                                                                                            const std::string& kind,
                                                                                            NSIndexPath path) {
  // Headers are the one kind registered, so a request for a footer, for instance, gets null.
  if (kind != NSCollectionElementKindSectionHeader) return nullptr;
  auto header = std::dynamic_pointer_cast<BLClollectionHeaderView>(
      view.makeSupplementaryViewOfKind(kind, kHeaderIdentifier, path));
  if (!header) return nullptr;
  setBl_backgroundColor(*header, NSColor::colorWithRGBA(0, 0, 1, 1));
  // Written on every request, because the number must match the section the header is being shown
  // for now.
  header->sectionBtn()->setUserInfo(NSNumber::numberWithInteger(path.section));
  header->sectionBtn()->addAction(kSectionAction, std::static_pointer_cast<NSResponder>(shared_from_this()));
  return header;
}

void BLCollectionBoxView::sectionBtnAction(const Id& sender) {
  auto button = ns_cast<BLButton>(sender);
  // A sender that is not a BLButton, or whose userInfo holds no number, ends as a null number and
  // the click is ignored.
  auto number = button ? ns_cast<NSNumber>(button->userInfo()) : nullptr;
  if (!number) return;
  const long section = long(number->integerValue());
  auto layout = flowLayout();
  // The folded state is kept by the layout alone, so asking it each time makes the call a toggle
  // with no second flag to keep in step.
  if (layout->sectionAtIndexIsCollapsed(section))
    layout->expandSectionAtIndex(section);
  else
    layout->collapseSectionAtIndex(section);
}

// Maps the action name back to a method. The name must equal the one given to addAction(); other
// names go on to the scroll view. A section action counts as handled even if its sender named no
// section.
bool BLCollectionBoxView::performAction(const std::string& action, const Id& sender) {
  if (action != kSectionAction) return NSScrollView::performAction(action, sender);
  sectionBtnAction(sender);
  return true;
}
