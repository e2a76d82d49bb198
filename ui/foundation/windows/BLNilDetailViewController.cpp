#include "ui/foundation/windows/BLNilDetailViewController.h"

#include "platform/appkit/NSLayoutConstraint.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"

void BLNilDetailViewController::setupUI() {
  BLViewController::setupUI();
  setBl_backgroundColor(*view(), NSColor::whiteColor());
}

std::shared_ptr<BLButton> BLNilDetailViewController::tipsBtn() {
  if (m_tipsBtn) return m_tipsBtn;
  m_tipsBtn = BLButton::make();
  m_tipsBtn->setBtnType(BLButtonTypeImageTop);
  auto root = view();
  root->addSubview(m_tipsBtn);
  ConstraintMaker::make(m_tipsBtn, [&](ConstraintMaker& make) {
    make.centerX().equalTo(root);
    make.centerY().equalTo(root);
    make.width().equalToConstant(200);
    make.height().equalToConstant(160);
  });
  return m_tipsBtn;
}

void BLNilDetailViewController::setTitle(const std::string& title, NSImageRef image) {
  tipsBtn()->setTitle(NSString::from(title), std::move(image));
}
