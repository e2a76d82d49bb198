/*
 * Completes the shared question row for voting: it ends the row at the option list's bottom, locks
 * all options together and passes a click to a weakly held delegate.
 */
#include "ui/dataarea/votes/VoteCellView.h"

#include "platform/appkit/NSLayoutConstraint.h"

std::shared_ptr<VoteCellView> VoteCellView::make() {
  auto cell = std::make_shared<VoteCellView>(NSMakeRect(0, 0, 600, 100));
  cell->SetupQuestionUI();
  ConstraintMaker::make(cell->itemListView, [&](ConstraintMaker& make) { make.bottom().equalTo(cell); });
  return cell;
}

void VoteCellView::setIsNotSelected(bool notSelected) {
  for (const auto& view : itemList) view->setIsNotSelected(notSelected);
}

void VoteCellView::TellDelegate(int64_t index) {
  if (auto owner = delegate.lock()) owner->voteCellView(*this, index);
}
