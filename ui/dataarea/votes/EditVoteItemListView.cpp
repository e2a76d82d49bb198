/*
 * Keeps one row view per option of a question and stacks the rows from the top. setItems matches
 * the number of rows to the options, then rebinds each row by position, and a remove press is
 * turned into the option's index and passed to the delegate. The list does not delete the option
 * itself; the rows follow on the next setItems.
 */
#include "ui/dataarea/votes/EditVoteItemListView.h"

#include "platform/appkit/NSLayoutConstraint.h"

namespace {

constexpr size_t kFewestRemovable = 3;

}  // namespace

std::shared_ptr<EditVoteItemListView> EditVoteItemListView::init() {
  auto list = std::make_shared<EditVoteItemListView>(NSMakeRect(0, 0, 400, 2 * EditVoteItemView::kHeight));
  list->itemList.reserve(2);
  list->addItemView();
  list->addItemView();
  list->updateItemListConstraints();
  return list;
}

void EditVoteItemListView::addItemView() {
  auto row = EditVoteItemView::init();
  row->delegate = std::static_pointer_cast<EditVoteItemListView>(shared_from_this());
  // Taken before the push, so the size is the new row's own index: 0 for the first.
  row->setIndex(static_cast<int64_t>(itemList.size()));
  addSubview(row);
  itemList.push_back(row);
}

void EditVoteItemListView::updateItemConstraints(size_t row) {
  if (row >= itemList.size()) return;
  auto self = std::static_pointer_cast<NSView>(shared_from_this());
  ConstraintMaker::remake(itemList[row], [&](ConstraintMaker& make) {
    make.left().equalTo(self);
    make.right().equalTo(self);
    // Row 3 starts at 40 * 3 = 120.
    make.top().equalTo(self).offset(EditVoteItemView::kHeight * double(row));
    make.height().equalToConstant(EditVoteItemView::kHeight);
  });
}

void EditVoteItemListView::updateItemListConstraints() {
  for (size_t row = 0; row < itemList.size(); ++row) updateItemConstraints(row);
}

void EditVoteItemListView::setItems(const std::shared_ptr<VoteItemModelList>& items) {
  m_items = items;
  const size_t count = items ? items->size() : 0;
  // Surplus rows go from the end whichever option was deleted, because the loop below binds the
  // remaining rows anew. A null list counts as empty and removes every row.
  while (itemList.size() > count) {
    itemList.back()->removeFromSuperview();
    itemList.pop_back();
  }
  while (itemList.size() < count) {
    addItemView();
    updateItemListConstraints();
  }
  for (size_t i = 0; i < count; ++i) {
    itemList[i]->setItemModel((*items)[i]);
    itemList[i]->setIndex(static_cast<int64_t>(i));
  }
  for (const auto& row : itemList) row->deleteButton->setHidden(itemList.size() < kFewestRemovable);
}

void EditVoteItemListView::editVoteItemView(EditVoteItemView& view, const std::shared_ptr<NSButton>&) {
  auto target = delegate.lock();
  if (!target) return;
  // Searches by identity and returns straight after the call, since the delegate may reload and
  // change itemList.
  for (size_t i = 0; i < itemList.size(); ++i)
    if (itemList[i].get() == &view) return target->voteItemListView(*this, static_cast<int64_t>(i));
}
