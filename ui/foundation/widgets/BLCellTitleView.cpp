/*
 * Lays out the bar as a chain of constraints: the check button is pinned to the left edge, and
 * each title button hangs on the right edge of the view before it. setTitles() begins with
 * selectedBtn(), which makes the check button on first use, so the chain has its anchor. Both need
 * the view to be owned by a shared_ptr, because they call shared_from_this().
 */
#include "ui/foundation/widgets/BLCellTitleView.h"

#include "platform/appkit/NSLayoutConstraint.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/KQObjectAdditions.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/widgets/BLLineView.h"
#include "ui/foundation/widgets/BLSelecteButton.h"

std::shared_ptr<BLCellTitleView> BLCellTitleView::make() {
  auto view = std::make_shared<BLCellTitleView>();
  BLLineView::addHorizontalLineWithSuperView(view, 1);
  BLLineView::addHorizontalLineWithSuperView(view, 0);
  return view;
}

std::shared_ptr<BLSelecteButton> BLCellTitleView::selectedBtn() {
  if (m_selectedBtn) return m_selectedBtn;
  m_selectedBtn = BLSelecteButton::make();
  auto self = std::static_pointer_cast<NSView>(shared_from_this());
  addSubview(m_selectedBtn);
  BLLineView::addVerticalLineWithSuperView(self, m_selectedBtn);
  ConstraintMaker::make(m_selectedBtn, [&](ConstraintMaker& make) {
    make.left().equalTo(self);
    make.top().equalTo(self);
    make.height().equalTo(self);
    make.width().equalToConstant(40);
  });
  return m_selectedBtn;
}

void BLCellTitleView::setTitles(const std::vector<std::string>& titles) {
  m_titles = titles;
  auto self = std::static_pointer_cast<NSView>(shared_from_this());
  std::shared_ptr<NSView> previous = selectedBtn();
  for (const auto& key : titles) {
    auto button = BLButton::make();
    // Held weakly so that the block, set up on this very button, does not keep its own button
    // alive.
    std::weak_ptr<BLButton> weak = button;
    kq_setupText(button, [weak, key](const NSNotification*) {
      if (auto b = weak.lock()) b->titleLab()->setStringValue(KQCommonString::getCommonStringByKey(key)->utf8());
    });
    addSubview(button);
    BLLineView::addVerticalLineWithSuperView(self, button);
    ConstraintMaker::make(button, [&](ConstraintMaker& make) {
      make.top().equalTo(self);
      make.bottom().equalTo(self);
      make.left().equalTo(previous, NSLayoutAttribute::kRight);
      // In a bar 600 wide each button gets 200 - 13 = 187; three of them plus the 40 of the check
      // button come to 601, so three titles fill the bar to within a point.
      make.width().equalTo(self).multipliedBy(1.0 / 3).offset(-13);
    });
    m_titleButtons.push_back(button);
    previous = button;
  }
}
