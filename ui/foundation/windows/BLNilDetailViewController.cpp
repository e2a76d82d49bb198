#include "ui/foundation/windows/BLNilDetailViewController.h"

#include "platform/appkit/NSLayoutConstraint.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"

void BLNilDetailViewController::setupUI() {
  BLViewController::setupUI();
  setBl_backgroundColor(*view(), NSColor::whiteColor());
}

std::shared_ptr<BLButton> BLNilDetailViewController::tipsBtn() {
  if (m_tipsBtn) return m_tipsBtn;
  m_tipsBtn = BLButton::make();
  m_tipsBtn->setBtnType(BLButtonTypeImageTop);
  m_tipsBtn->setInterval(30);
  m_tipsBtn->setTextColor(kq_rgbByHexString("42424A", 0.7));
  // A hint, not a control.
  m_tipsBtn->setEnabled(false);
  auto root = view();
  root->addSubview(m_tipsBtn);
  ConstraintMaker::make(m_tipsBtn, [&](ConstraintMaker& make) {
    make.left().equalTo(root);
    make.right().equalTo(root);
    make.top().equalTo(root);
    make.bottom().equalTo(root);
  });
  return m_tipsBtn;
}

void BLNilDetailViewController::setTitle(const std::string& title, NSImageRef image) {
  tipsBtn()->setTitle(NSString::from(title), std::move(image));
}
