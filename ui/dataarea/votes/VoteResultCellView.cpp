#include "ui/dataarea/votes/VoteResultCellView.h"

#include "ui/dataarea/votes/VoteViewLook.h"
#include "ui/foundation/models/VoteObjects.h"

std::shared_ptr<VoteResultCellView> VoteResultCellView::make() {
  auto cell = std::make_shared<VoteResultCellView>(NSMakeRect(0, 0, 600, 150));
  cell->SetupQuestionUI();
  cell->resultLabel = votelook::Label("");
  cell->resultListView = NSView::make();
  cell->addSubview(cell->resultLabel);
  cell->addSubview(cell->resultListView);
  auto made = ConstraintMaker::make(cell->itemListView, [&](ConstraintMaker& make) { make.height().equalToConstant(0); });
  cell->itemListHeightConstraint = made.empty() ? nullptr : made.front();
  // 8 + 20 + 14 above the lines and 10 below: the 52 the ballot adds.
  ConstraintMaker::make(cell->resultLabel, [&](ConstraintMaker& make) {
    make.top().equalTo(cell->itemListView, NSLayoutAttribute::kBottom).offset(8);
    make.left().equalTo(cell).offset(30);
    make.right().equalTo(cell).offset(-30);
    make.height().equalToConstant(20);
  });
  made = ConstraintMaker::make(cell->resultListView, [&](ConstraintMaker& make) {
    make.height().equalToConstant(0);
  });
  cell->m_resultListHeight = made.empty() ? nullptr : made.front();
  ConstraintMaker::make(cell->resultListView, [&](ConstraintMaker& make) {
    make.top().equalTo(cell->resultLabel, NSLayoutAttribute::kBottom).offset(14);
    make.left().equalTo(cell);
    make.right().equalTo(cell);
    make.bottom().equalTo(cell).offset(-10);
  });
  return cell;
}

void VoteResultCellView::setIsNotSelected(bool notSelected) {
  if (!notSelected) return;
  for (const auto& view : itemList) view->setIsNotSelected(true);
}

void VoteResultCellView::ShowQuestion() { resultLabel->setStringValue(votelook::Text("VoteResult")); }

void VoteResultCellView::DropLast() {
  if (resultList.empty()) return;
  resultList.back()->removeFromSuperview();
  resultList.pop_back();
}

void VoteResultCellView::FillLine(VoteResultItemView& line, int64_t index) const {
  std::shared_ptr<VoteOptionObj> option;
  const auto& item = voteItem();
  if (item && item->optionList && index >= 0 && static_cast<size_t>(index) < item->optionList->count())
    option = ns_cast<VoteOptionObj>(item->optionList->objectAtIndex(static_cast<size_t>(index)));
  line.setIndex(index);
  line.setSelectUserCount(option ? option->selectUserCount : 0);
  line.setPercent(option ? option->percentage : 0);
}

void VoteResultCellView::AddedOption(int64_t index) {
  auto line = VoteResultItemView::make();
  FillLine(*line, index);
  resultListView->addSubview(line);
  resultList.push_back(line);
  ConstraintMaker::make(line, [&](ConstraintMaker& make) {
    make.left().equalTo(resultListView);
    make.right().equalTo(resultListView);
    make.top().equalTo(resultListView).offset(double(index) * VoteResultItemView::kHeight);
    make.height().equalToConstant(VoteResultItemView::kHeight);
  });
}

void VoteResultCellView::RefreshOption(int64_t index) {
  if (index >= 0 && static_cast<size_t>(index) < resultList.size()) FillLine(*resultList[size_t(index)], index);
}

void VoteResultCellView::LaidOutOptions() {
  if (itemListHeightConstraint) itemListHeightConstraint->constant = OptionsHeight();
  if (m_resultListHeight) m_resultListHeight->constant = double(resultList.size()) * VoteResultItemView::kHeight;
}

void VoteResultCellView::TellDelegate(int64_t index) {
  if (auto owner = delegate.lock()) owner->voteResultCellView(*this, index);
}
