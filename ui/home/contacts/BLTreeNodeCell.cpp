/*
 * Lays out one department row and widens the list when the name needs more room. Arrow, icon and
 * name form a chain of constraints, so moving or narrowing the arrow shifts the rest. The node
 * holds the real state: layoutUI draws from it, while pressing the arrow goes to the list, which
 * changes the node and reloads the rows.
 */
#include "ui/home/contacts/BLTreeNodeCell.h"

#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSLayoutConstraint.h"
#include "ui/foundation/widgets/BLTableRowView.h"
#include "ui/home/contacts/BLTreeTableBoxView.h"

namespace {
constexpr char kDisclosureAction[] = "disclosureBtnAction";
}

void BLTreeNodeCell::setUp() {
  setListenCellTap(true);
  auto self = std::static_pointer_cast<NSView>(shared_from_this());
  m_button = NSButton::make();
  m_button->setButtonType(NSButtonType::kToggle);
  m_button->setImage(NSImage::imageNamed("contacts_close"));
  m_button->setAlternateImage(NSImage::imageNamed("contacts_open"));
  m_button->setBordered(false);
  m_button->setTitle("");
  // The cell is its own target, so a press on the arrow arrives in performAction under this action
  // name.
  m_button->setTarget(std::static_pointer_cast<NSResponder>(shared_from_this()));
  m_button->setAction(kDisclosureAction);
  addSubview(m_button);
  ConstraintMaker::make(m_button, [&](ConstraintMaker& make) {
    // The left offset and the width are starting values that layoutUI updates for each node.
    make.left().equalTo(self).offset(kIndentPerLevel);
    make.centerY().equalTo(self);
    make.width().equalToConstant(kButtonWidth);
    make.height().equalToConstant(kButtonWidth);
  });
  m_icon = NSImageView::make();
  m_icon->setImage(NSImage::imageNamed("contacts_organization"));
  addSubview(m_icon);
  ConstraintMaker::make(m_icon, [&](ConstraintMaker& make) {
    make.left().equalTo(m_button, NSLayoutAttribute::kRight).offset(kGap);
    make.centerY().equalTo(self);
    make.width().equalToConstant(kIconSize);
    make.height().equalToConstant(kIconSize);
  });
  m_name = KQLabel::make();
  addSubview(m_name);
  ConstraintMaker::make(m_name, [&](ConstraintMaker& make) {
    make.left().equalTo(m_icon, NSLayoutAttribute::kRight).offset(kGap);
    make.right().equalTo(self).offset(-kNameRightInset);
    make.centerY().equalTo(self);
    make.height().greaterThanOrEqualToConstant(1);
  });
}

void BLTreeNodeCell::setNodeModel(std::shared_ptr<BLTreeNodeModel> node) {
  m_nodeModel = std::move(node);
  setCellModel(m_nodeModel);
  layoutUI();
}

void BLTreeNodeCell::layoutUI() {
  if (!m_nodeModel) return;
  m_name->setStringValue(m_nodeModel->name->utf8());
  m_button->setState(m_nodeModel->isSelected ? NSControlStateValueOn : NSControlStateValueOff);
  if (auto row = tableRowView()) row->setBl_selected(m_nodeModel->isSelectedBkgd != 0);
  // A leaf's arrow takes no width, so its icon and name start 10 points further left than those of
  // an expandable node on the same level.
  const bool leaf = m_nodeModel->nextNodes->count() == 0;
  const double left = kIndentPerLevel * double(m_nodeModel->nodeLevel);
  const double width = leaf ? 0 : kButtonWidth;
  auto self = std::static_pointer_cast<NSView>(shared_from_this());
  ConstraintMaker::update(m_button, [&](ConstraintMaker& make) {
    make.left().equalTo(self).offset(left);
    make.width().equalToConstant(width);
  });
  m_button->setHidden(leaf);
  // Where the name's text ends, whatever width the row has now.
  const double nameRight = left + width + kGap + kIconSize + kGap + m_name->intrinsicContentSize().width;
  auto box = m_treeTableBoxView.lock();
  // Example: an expandable node on level 2 has left 40 and width 10, so its name starts at 40 + 10
  // + 5 + 16 + 5 = 76. A text 150 wide ends at 226. In a table 230 wide, 236 is not below 230, so
  // the content becomes 256 and the column 246 wide.
  if (!box || nameRight + 10 < box->tableView()->frame().size.width) return;
  box->setContentWidth(nameRight + 30);
  // The name keeps its right margin inside the column, so its last letters show.
  box->firstColumn()->setWidth(nameRight + kNameRightInset);
}

// Changes only the arrow's look; the node's isSelected is left to the list, and the next layoutUI
// sets the arrow from it.
void BLTreeNodeCell::bl_setSelected(bool selected) {
  if (!selected) return;
  m_button->setState(m_button->state() == NSControlStateValueOn ? NSControlStateValueOff : NSControlStateValueOn);
}

bool BLTreeNodeCell::performAction(const std::string& action, const Id& sender) {
  if (action != kDisclosureAction) return BLTableCellView::performAction(action, sender);
  auto box = m_treeTableBoxView.lock();
  // Goes straight to the toggle, so the current node stays as it is and the delegate isn't told.
  // The row is the one the list stored in the node when it last showed it.
  if (box && m_nodeModel) box->selectedCellWithRow(long(m_nodeModel->row), m_nodeModel);
  return true;
}
