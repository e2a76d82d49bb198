#include "ui/home/contacts/BLTreeNodeCell.h"

#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSLayoutConstraint.h"
#include "ui/foundation/widgets/BLTableRowView.h"
#include "ui/home/contacts/BLTreeTableBoxView.h"

namespace {
constexpr char kDisclosureAction[] = "disclosureBtnAction";
}

void BLTreeNodeCell::setUp() {
  auto self = std::static_pointer_cast<NSView>(shared_from_this());
  m_button = NSButton::make();
  m_button->setButtonType(NSButtonType::kToggle);
  m_button->setImage(NSImage::imageNamed("contacts_close"));
  m_button->setAlternateImage(NSImage::imageNamed("contacts_open"));
  m_button->setBordered(false);
  m_button->setTitle("");
  m_button->setTarget(std::static_pointer_cast<NSResponder>(shared_from_this()));
  m_button->setAction(kDisclosureAction);
  addSubview(m_button);
  ConstraintMaker::make(m_button, [&](ConstraintMaker& make) {
    make.left().equalTo(self).offset(kIndentPerLevel);
    make.centerY().equalTo(self);
    make.width().equalToConstant(kButtonWidth);
    make.height().equalToConstant(kButtonWidth);
  });
  m_icon = NSImageView::make();
  m_icon->setImage(NSImage::imageNamed("contacts_organization"));
  addSubview(m_icon);
  ConstraintMaker::make(m_icon, [&](ConstraintMaker& make) {
    make.left().equalTo(m_button, NSLayoutAttribute::kRight).offset(5);
    make.centerY().equalTo(self);
    make.width().equalToConstant(16);
    make.height().equalToConstant(16);
  });
  m_name = KQLabel::make();
  addSubview(m_name);
  ConstraintMaker::make(m_name, [&](ConstraintMaker& make) {
    make.left().equalTo(m_icon, NSLayoutAttribute::kRight).offset(5);
    make.right().equalTo(self).offset(-5);
    make.centerY().equalTo(self);
    make.height().greaterThanOrEqualToConstant(1);
  });
}

void BLTreeNodeCell::setNodeModel(std::shared_ptr<BLTreeNodeModel> node) {
  m_nodeModel = std::move(node);
  setCellModel(m_nodeModel);
  if (!m_nodeModel) return;
  auto self = std::static_pointer_cast<NSView>(shared_from_this());
  ConstraintMaker::update(m_button, [&](ConstraintMaker& make) {
    make.left().equalTo(self).offset(kIndentPerLevel * double(m_nodeModel->nodeLevel));
  });
  m_button->setHidden(m_nodeModel->nextNodes->count() == 0);
  m_button->setState(m_nodeModel->isSelected ? NSControlStateValueOn : NSControlStateValueOff);
  m_name->setStringValue(m_nodeModel->name->utf8());
  if (auto row = tableRowView()) row->setBl_selected(m_nodeModel->isSelectedBkgd != 0);
}

bool BLTreeNodeCell::performAction(const std::string& action, const Id& sender) {
  if (action != kDisclosureAction) return BLTableCellView::performAction(action, sender);
  auto box = m_treeTableBoxView.lock();
  if (box && m_nodeModel) box->selectedCellWithRow(long(m_nodeModel->row), m_nodeModel);
  return true;
}
