/*
 * Builds a list page from a header, a list box and a footer, and answers the list's delegate and
 * data source calls with defaults. Loading the view reads the box, and that first read also makes
 * the header and footer, because the box is pinned between them. From then on the table asks the
 * controller for rows, and the controller takes the count and the models from the box, so it keeps
 * no row data of its own. The controller must be owned by a shared_ptr, since it hands itself out
 * through shared_from_this().
 */
#include "ui/foundation/widgets/BLTableBoxViewController.h"

#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSLayoutConstraint.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/widgets/BLTableCellView.h"
#include "ui/foundation/widgets/BLTableRowView.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"

void BLTableBoxViewController::viewDidLoad() {
  BLViewController::viewDidLoad();
  tableBoxView();
}

std::shared_ptr<BLImageView> BLTableBoxViewController::headerView() {
  if (m_headerView) return m_headerView;
  m_headerView = BLImageView::make();
  setBl_backgroundColor(*m_headerView, NSColor::whiteColor());
  auto root = view();
  root->addSubview(m_headerView);
  // The height is read once, here, so setHeaderViewHeight() shapes this constraint only if it runs
  // before the first read of the header, which viewDidLoad() brings about through the box.
  const double height = m_headerViewHeight;
  ConstraintMaker::make(m_headerView, [&](ConstraintMaker& make) {
    make.left().equalTo(root);
    make.top().equalTo(root);
    make.right().equalTo(root);
    make.height().equalToConstant(height);
  });
  return m_headerView;
}

std::shared_ptr<BLCellTitleView> BLTableBoxViewController::cellTitleView() {
  if (m_cellTitleView) return m_cellTitleView;
  m_cellTitleView = BLCellTitleView::make();
  auto header = headerView();
  header->addSubview(m_cellTitleView);
  // The bar takes the lowest 24 points of the header: in a header 60 high it runs from 36 to 60.
  ConstraintMaker::make(m_cellTitleView, [&](ConstraintMaker& make) {
    make.left().equalTo(header);
    make.bottom().equalTo(header);
    make.width().equalTo(header);
    make.height().equalToConstant(24);
  });
  return m_cellTitleView;
}

std::shared_ptr<BLButton> BLTableBoxViewController::footerView() {
  if (m_footerView) return m_footerView;
  m_footerView = BLButton::make();
  setBl_backgroundColor(*m_footerView, NSColor::clearColor());
  auto root = view();
  root->addSubview(m_footerView);
  ConstraintMaker::remake(m_footerView, [&](ConstraintMaker& make) {
    make.bottom().equalTo(root);
    make.left().equalTo(root);
    make.width().equalTo(root);
    make.height().equalToConstant(0);
  });
  return m_footerView;
}

// Changes the height constraint that footerView() made with 0, making the footer first if need be.
// The box ends at the footer's top, so under a root 500 high a height of 40 moves the box's lower
// edge from 500 to 460.
void BLTableBoxViewController::setFooterViewHeight(float height) {
  m_footerViewHeight = height;
  ConstraintMaker::update(footerView(), [height](ConstraintMaker& make) { make.height().equalToConstant(height); });
}

std::shared_ptr<BLTableBoxView> BLTableBoxViewController::tableBoxView() {
  if (!m_tableBoxView) m_tableBoxView = BLTableBoxView::create();
  // Placing has its own flag because a box given through setTableBoxView() is not null yet still
  // needs its delegate and constraints. The flag is set before the work below, so a nested call
  // gets the box back instead of placing it twice.
  if (m_boxPlaced) return m_tableBoxView;
  m_boxPlaced = true;
  m_tableBoxView->setDelegateAndDataSource(shared_from_this());
  auto root = view();
  auto header = headerView();
  auto footer = footerView();
  root->addSubview(m_tableBoxView);
  ConstraintMaker::make(m_tableBoxView, [&](ConstraintMaker& make) {
    make.top().equalTo(header, NSLayoutAttribute::kBottom).offset(2);
    make.left().equalTo(root);
    make.right().equalTo(root);
    make.bottom().equalTo(footer, NSLayoutAttribute::kTop);
  });
  return m_tableBoxView;
}

std::shared_ptr<BLViewController> BLTableBoxViewController::getTopViewController() {
  return std::static_pointer_cast<BLViewController>(shared_from_this());
}

long BLTableBoxViewController::numberOfRowsInTableView(NSTableView&) {
  return long(tableBoxView()->dataSources()->count());
}

std::shared_ptr<NSView> BLTableBoxViewController::tableViewViewForTableColumn(NSTableView& table,
                                                                             const std::shared_ptr<NSTableColumn>&,
                                                                             long row) {
  auto cell = std::dynamic_pointer_cast<BLTableCellView>(table.makeViewWithIdentifier("BLCell", this));
  if (!cell) {
    cell = BLTableCellView::create();
    cell->setIdentifier("BLCell");
  }
  // A negative row becomes a huge unsigned index, which lies past the count and gives nil; the
  // text is then empty.
  auto model = tableBoxView()->dataSoureWithIndex(uint64_t(row));
  cell->setCellModel(model);
  // Reading the text label before the icon gives it a weak left edge at 10, which icoImageView()
  // then overrides with the icon's right edge plus 10. With an icon 20 wide the text starts at 40.
  cell->textLabel()->setStringValue(model && model->userInfo ? model->userInfo->description() : "");
  cell->detailTextLabel()->setStringValue("detailText");
  cell->icoImageView()->setImage(NSImage::imageNamed("vote_add_hot"));
  return cell;
}

void BLTableBoxViewController::tableViewSelectionDidChange(const NSNotification& note) {
  auto table = ns_cast<NSTableView>(note.object());
  if (!table) return;
  // With the selection emptied, choosing the same row again counts as a new change.
  table->deselectAll();
  UiLogLine("didSelect：%s %s", note.userInfo() ? note.userInfo()->description().c_str() : "(null)",
            table->description().c_str());
}

std::shared_ptr<NSTableRowView> BLTableBoxViewController::tableViewRowViewForRow(NSTableView& table, long) {
  return bl_listRowView(table);
}

bool BLTableBoxViewController::tableViewShouldSelectRow(NSTableView& table, long row) {
  return bl_listShouldSelectRow(table, row);
}
