/*
 * Builds a scrolling collection page and answers the collection's question of how many items it
 * has. The views are made on demand in a chain: scrollView() asks for collectionView(), which asks
 * for flowLayout(). A view or layout passed to a setter before its first use is taken as it is,
 * without the settings made here.
 */
#include "ui/foundation/widgets/KQCollectionViewController.h"

#include "platform/appkit/NSLayoutConstraint.h"
#include "platform/foundation/NSValue.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"

void KQCollectionViewController::viewDidLoad() {
  BLViewController::viewDidLoad();
  // Loading starts with a new empty list in place of an earlier one, so models have to be set
  // after the view has loaded. The list exists before setupUI() runs, so overrides can fill it.
  m_dataSource = NSMutableArray::make();
  setupUI();
  collectionView()->reloadData();
}

void KQCollectionViewController::setupUI() {
  BLViewController::setupUI();
  auto root = view();
  setBl_backgroundColor(*root, NSColor::whiteColor());
  auto scroll = scrollView();
  // setupUI runs twice while the view loads: place the scroll view once.
  if (scroll->superview() == root) return;
  root->addSubview(scroll);
  ConstraintMaker::remake(scroll, [&](ConstraintMaker& make) {
    make.top().equalTo(root).offset(20);
    make.left().equalTo(root);
    make.right().equalTo(root);
    make.bottom().equalTo(root);
  });
}

std::shared_ptr<NSScrollView> KQCollectionViewController::scrollView() {
  if (m_scrollView) return m_scrollView;
  m_scrollView = NSScrollView::make();
  m_scrollView->setHasVerticalScroller(true);
  m_scrollView->setAutohidesScrollers(true);
  m_scrollView->setDocumentView(collectionView());
  return m_scrollView;
}

std::shared_ptr<NSCollectionView> KQCollectionViewController::collectionView() {
  if (m_collectionView) return m_collectionView;
  m_collectionView = NSCollectionView::make();
  // As wide as the scroll view shows.
  m_collectionView->setAutoresizingMask(NSViewWidthSizable);
  // Needs a shared owner, so the collection view cannot be asked for in a constructor.
  auto self = std::dynamic_pointer_cast<KQCollectionViewController>(shared_from_this());
  m_collectionView->setDelegate(self);
  m_collectionView->setDataSource(self);
  m_collectionView->setSelectable(true);
  m_collectionView->setCollectionViewLayout(flowLayout());
  return m_collectionView;
}

std::shared_ptr<NSCollectionViewFlowLayout> KQCollectionViewController::flowLayout() {
  if (m_flowLayout) return m_flowLayout;
  m_flowLayout = NSCollectionViewFlowLayout::make();
  m_flowLayout->scrollDirection = NSCollectionViewFlowLayout::ScrollDirection::kVertical;
  // With the side insets of 20 and the spacing of 30, two tiles in a row need 20 + 160 + 30 + 160
  // + 20 = 390 points, and three need 580.
  m_flowLayout->itemSize = {160, 140};
  m_flowLayout->sectionInset = {30, 20, 0, 20};
  m_flowLayout->minimumInteritemSpacing = 30;
  m_flowLayout->minimumLineSpacing = 30;
  return m_flowLayout;
}

long KQCollectionViewController::collectionViewNumberOfItemsInSection(NSCollectionView&, long) {
  // A null list counts as empty. Changing the list does not refresh the page by itself; call
  // reloadData() afterwards.
  return m_dataSource ? long(m_dataSource->count()) : 0;
}
