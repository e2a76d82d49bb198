/*
 * Lays out a department row as a picture followed by a name, and fills it from a node. The label
 * is made in setUp, so that has to run before setNodeModel.
 */
#include "ui/home/contacts/KQContactsCellView.h"

#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSLayoutConstraint.h"

void KQContactsCellView::setUp() {
  auto self = std::static_pointer_cast<NSView>(shared_from_this());
  m_icon = NSImageView::make();
  m_icon->setImage(NSImage::imageNamed("contacts_organization"));
  addSubview(m_icon);
  ConstraintMaker::make(m_icon, [&](ConstraintMaker& make) {
    make.left().equalTo(self).offset(5);
    make.centerY().equalTo(self);
    make.width().equalToConstant(16);
    make.height().equalToConstant(16);
  });
  m_name = KQLabel::make();
  m_name->setAlignment(NSTextAlignment::kLeft);
  addSubview(m_name);
  ConstraintMaker::make(m_name, [&](ConstraintMaker& make) {
    make.left().equalTo(m_icon, NSLayoutAttribute::kRight).offset(5);
    // The negative offset moves the edge inwards: in a row 270 wide the name runs from 5 + 16 + 5
    // = 26 to 250.
    make.right().equalTo(self).offset(-20);
    make.centerY().equalTo(self);
    make.height().greaterThanOrEqualToConstant(1);
  });
}

// Null is accepted and empties the name, so a reused row does not keep the former department's
// text.
void KQContactsCellView::setNodeModel(std::shared_ptr<BLTreeNodeModel> node) {
  m_nodeModel = std::move(node);
  setCellModel(m_nodeModel);
  // A department's name is shown as it is, never as a text key.
  m_name->setStringValue(m_nodeModel ? m_nodeModel->name->utf8() : std::string());
}
