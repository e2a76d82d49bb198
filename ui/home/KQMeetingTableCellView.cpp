/*
 * Lays out the two buttons of a meeting row and turns their presses into virtual calls. setUp runs
 * setupUI, which gives both buttons the row as target, and performAction maps the action names to
 * the methods.
 */
#include "ui/home/KQMeetingTableCellView.h"

#include "platform/appkit/NSLayoutConstraint.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"

void KQMeetingTableCellView::setupUI() {
  auto row = std::static_pointer_cast<NSView>(shared_from_this());
  auto self = std::static_pointer_cast<NSResponder>(shared_from_this());
  m_joinBtn = BLButton::make();
  m_joinBtn->setBkgdColor(kq_rgbByHexString("3895FE"));
  m_joinBtn->setTitle(NSString::from("join"), NSImage::imageNamed("btn_join"));
  m_joinBtn->setTextColor(NSColor::whiteColor());
  // Centred on each other the arrow would cover the title: it stands left of it.
  m_joinBtn->setBtnType(BLButtonTypeImageLeft);
  // Half the height of 28, so the button's ends are half circles; the border width is 0.
  setBorderWithCornerRadius(*m_joinBtn, 14, nullptr, 0);
  m_joinBtn->addAction("joinBtnAction", self);
  addSubview(m_joinBtn);
  ConstraintMaker::make(m_joinBtn, [&](ConstraintMaker& make) {
    make.width().equalToConstant(64);
    make.height().equalToConstant(28);
    make.centerY().equalTo(row);
    make.right().equalTo(row).offset(-15);
  });
  m_detailBtn = BLButton::make();
  m_detailBtn->setTitle(NSString::from("Details"), nullptr);
  m_detailBtn->setTextColor(kq_rgbByHexString("1989E8"));
  m_detailBtn->addAction("detailBtnAction", self);
  addSubview(m_detailBtn);
  // Hangs on the join button's left edge, so that button must be made and added first. In a row
  // 400 wide, join spans 321 to 385 and details 237 to 297.
  ConstraintMaker::make(m_detailBtn, [&](ConstraintMaker& make) {
    make.width().equalToConstant(60);
    make.height().equalToConstant(20);
    make.centerY().equalTo(row);
    make.right().equalTo(m_joinBtn, NSLayoutAttribute::kLeft).offset(-24);
  });
}

void KQMeetingTableCellView::joinBtnAction() { UiLogLine("meeting row: join pressed"); }

void KQMeetingTableCellView::detailBtnAction() {
  // Without a callback the press does nothing; calling an empty std::function would throw.
  if (m_detailBtnCallBack) m_detailBtnCallBack(NSString::from(""));
}

// Both methods are virtual, so a subclass that overrides one gets the press without touching this
// mapping.
bool KQMeetingTableCellView::performAction(const std::string& action, const Id& sender) {
  if (action == "joinBtnAction") joinBtnAction();
  else if (action == "detailBtnAction") detailBtnAction();
  else return BLTableCellView::performAction(action, sender);
  return true;
}
