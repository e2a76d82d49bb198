/*
 * Builds a row from two overlaid full-size views, one for a record and one for clearing, and shows
 * one or the other by type. Cells come from make, which creates the subviews that the setters
 * dereference. A click on the delete button arrives as an action name in performAction, goes on to
 * deleteBtnAction and ends in the deleteAction callback with the current record.
 */
#include "ui/foundation/widgets/KQDropDownCell.h"

#include "platform/appkit/NSLayoutConstraint.h"
#include "ui/foundation/support/ColorConversion.h"

std::shared_ptr<KQDropDownCell> KQDropDownCell::make() {
  auto cell = std::make_shared<KQDropDownCell>();
  // A separate step because shared_from_this needs a shared_ptr that already owns the cell, which
  // is not so in the constructor.
  cell->setupUI();
  return cell;
}

void KQDropDownCell::setupUI() {
  auto self = std::static_pointer_cast<NSView>(shared_from_this());
  auto fill = [&](const std::shared_ptr<NSView>& view) {
    addSubview(view);
    ConstraintMaker::make(view, [&](ConstraintMaker& make) {
      make.left().equalTo(self);
      make.right().equalTo(self);
      make.top().equalTo(self);
      make.bottom().equalTo(self);
    });
  };
  normalView = NSImageView::make();
  fill(normalView);
  deleteBtn = KQXImageButton::make("", std::string("menu_delete"));
  deleteBtn->setTarget(std::static_pointer_cast<NSResponder>(shared_from_this()));
  deleteBtn->setAction("deleteBtnAction");
  normalView->addSubview(deleteBtn);
  ConstraintMaker::make(deleteBtn, [&](ConstraintMaker& make) {
    make.right().equalTo(self).offset(-10);
    make.centerY().equalTo(self);
    make.width().equalToConstant(16);
    make.height().equalToConstant(16);
  });
  roomIDLab = KQLabel::make();
  roomIDLab->setAlignment(NSTextAlignment::kCenter);
  roomIDLab->setStringValue("123-456-789");
  roomIDLab->setTextColor(kq_rgbByHexString("999EA3"));
  roomIDLab->setFont(NSFont::systemFontOfSize(12));
  normalView->addSubview(roomIDLab);
  titleLab = KQLabel::make();
  titleLab->setStringValue("营销中心每周例会");
  titleLab->setTextColor(kq_rgbByHexString("42424A"));
  titleLab->setFont(NSFont::boldSystemFontOfSize(12));
  normalView->addSubview(titleLab);
  // Has to follow the creation of the delete button and both labels: the layout ties roomIDLab to
  // the button and titleLab to roomIDLab.
  setCellType(0);
  deleteView = NSImageView::make();
  fill(deleteView);
  deleteLab = KQLabel::make();
  deleteLab->setText(NSString::from("ClearRecords"));
  deleteLab->setTextColor(kq_rgbByHexString("D94141"));
  deleteLab->setFont(NSFont::systemFontOfSize(12));
  deleteView->addSubview(deleteLab);
  ConstraintMaker::make(deleteLab, [&](ConstraintMaker& make) {
    make.centerX().equalTo(self);
    make.centerY().equalTo(self);
  });
  setType(0);
}

void KQDropDownCell::setType(unsigned long type) {
  m_type = type;
  normalView->setHidden(type == 1);
  deleteView->setHidden(type == 0);
}

void KQDropDownCell::setCellType(unsigned long layout) {
  if (layout > 1) return;
  auto self = std::static_pointer_cast<NSView>(shared_from_this());
  roomIDLab->setAlignment(layout == 0 ? NSTextAlignment::kCenter : NSTextAlignment::kLeft);
  // Remade so that the fixed width of layout 0 and the left edge of layout 1 do not apply
  // together. In a cell 300 wide, layout 0 puts the button at 274 to 290, roomIDLab at 184 to 269
  // and titleLab at 16 to 176; layout 1 stretches roomIDLab from 16 to 269.
  ConstraintMaker::remake(roomIDLab, [&](ConstraintMaker& make) {
    make.centerY().equalTo(self);
    make.right().equalTo(deleteBtn, NSLayoutAttribute::kLeft).offset(-5);
    if (layout == 0)
      make.width().equalToConstant(85);
    else
      make.left().equalTo(self).offset(16);
  });
  titleLab->setHidden(layout == 1);
  ConstraintMaker::remake(titleLab, [&](ConstraintMaker& make) {
    make.centerY().equalTo(self);
    make.left().equalTo(self).offset(16);
    make.right().equalTo(roomIDLab, NSLayoutAttribute::kLeft).offset(-8);
  });
}

void KQDropDownCell::setModel(const std::shared_ptr<TagJoinMeetingRecordObj>& record) {
  m_model = record;
  // A null record is stored, but the labels keep their last text. A non-null one must have both
  // joinValue and roomName set, as they are dereferenced here.
  if (!record) return;
  roomIDLab->setStringValue(record->joinValue->utf8());
  titleLab->setStringValue(record->roomName->utf8());
}

void KQDropDownCell::deleteBtnAction() {
  if (deleteAction) deleteAction(m_model);
}

bool KQDropDownCell::performAction(const std::string& action, const Id& sender) {
  // The name must match the one given to setAction in setupUI.
  if (action == "deleteBtnAction") return deleteBtnAction(), true;
  return NSTableCellView::performAction(action, sender);
}
