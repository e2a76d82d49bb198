/*
 * Shows a question while reusing the row's option views: setVoteItem writes the title, fits
 * itemList to the option count, refreshes the views and stacks them by itemHeights. The hooks
 * called on the way let a subclass keep its own parts per option in step. A click comes back from
 * an option view, becomes its position in itemList and goes to TellDelegate.
 */
#include "ui/dataarea/votes/VoteQuestionCell.h"

#include <algorithm>

#include "platform/appkit/NSFont.h"
#include "platform/appkit/NSLayoutConstraint.h"
#include "ui/dataarea/votes/VoteViewLook.h"
#include "ui/foundation/models/VoteObjects.h"

namespace {

std::shared_ptr<VoteOptionObj> Option(const VoteItemObj& item, int64_t index) {
  // The sign is tested first, since a negative index would turn huge in the cast. Callers show a
  // null option as an empty, unmarked one.
  if (index < 0 || !item.optionList || static_cast<size_t>(index) >= item.optionList->count()) return nullptr;
  return ns_cast<VoteOptionObj>(item.optionList->objectAtIndex(static_cast<size_t>(index)));
}

}  // namespace

void VoteQuestionCell::SetupQuestionUI() {
  auto self = std::static_pointer_cast<VoteQuestionCell>(shared_from_this());
  titleLabel = votelook::Label("");
  titleLabel->setFont(NSFont::boldSystemFontOfSize(14));
  titleLabel->setLineBreakMode(NSLineBreakMode::kByWordWrapping);
  titleLabel->setMaximumNumberOfLines(0);
  itemListView = NSView::make();
  addSubview(titleLabel);
  addSubview(itemListView);
  // The title takes the width and height the ballot measured: the row's less 60, then
  // 10 above it and 18 below it.
  ConstraintMaker::make(titleLabel, [&](ConstraintMaker& make) {
    make.top().equalTo(self).offset(10);
    make.left().equalTo(self).offset(30);
    make.right().equalTo(self).offset(-30);
    make.bottom().equalTo(itemListView, NSLayoutAttribute::kTop).offset(-18);
  });
  ConstraintMaker::make(itemListView, [&](ConstraintMaker& make) {
    make.left().equalTo(self);
    make.right().equalTo(self);
  });
}

double VoteQuestionCell::OptionsHeight() const {
  double sum = 0;
  // Stops at the shorter list, so a view without a height, or a height without a view, adds
  // nothing.
  for (size_t i = 0; i < itemList.size() && i < itemHeights.size(); ++i) sum += itemHeights[i];
  return sum;
}

void VoteQuestionCell::setVoteItem(const std::shared_ptr<VoteItemObj>& item) {
  // Stored first because addItemView reads the options from m_voteItem. A null item is stored too,
  // but the views keep what they showed.
  m_voteItem = item;
  if (!item) return;
  const std::string content = item->content->utf8();
  // Type 1 gets the plain title, every other type the multiple-selection text in brackets as well.
  // m_index is read here, so a later setIndex does not change the title.
  const std::string title = item->type == 1 ? std::to_string(m_index) + "." + content
                                            : std::to_string(m_index) + "." + content + "(" +
                                                  votelook::Text("MultipleSelection") + ")";
  titleLabel->setStringValue(title);
  ShowQuestion();
  const int64_t count = item->optionList ? static_cast<int64_t>(item->optionList->count()) : 0;
  if (!itemList.empty()) {
    // Going from 5 options to 3 drops the last two views; going from 3 to 5 adds indexes 3 and 4
    // below.
    while (static_cast<int64_t>(itemList.size()) > count) {
      itemList.back()->removeFromSuperview();
      itemList.pop_back();
      // Runs after pop_back, so the subclass finds itemList already at its new length.
      DropLast();
    }
    for (int64_t i = static_cast<int64_t>(itemList.size()); i < count; ++i) addItemView(i);
    for (int64_t i = 0; i < static_cast<int64_t>(itemList.size()); ++i) {
      auto option = Option(*item, i);
      const auto& view = itemList[static_cast<size_t>(i)];
      view->setItemContent(option ? option->text->utf8() : std::string());
      view->setIndex(i);
      view->setIsSelected(option && option->isSelected);
      RefreshOption(i);
    }
  } else {
    for (int64_t i = 0; i < count; ++i) addItemView(i);
  }
  updateItemViewConstraint();
}

void VoteQuestionCell::addItemView(int64_t index) {
  auto option = m_voteItem ? Option(*m_voteItem, index) : nullptr;
  auto view = VoteItemView::make();
  // The row owns the view and the view refers back weakly, so the two do not keep each other
  // alive.
  view->delegate = std::static_pointer_cast<VoteQuestionCell>(shared_from_this());
  view->setItemContent(option ? option->text->utf8() : std::string());
  view->setIndex(index);
  view->setIsSelected(option && option->isSelected);
  itemListView->addSubview(view);
  itemList.push_back(view);
  // Comes after push_back, so the subclass can already reach the new view through itemList.
  AddedOption(index);
}

void VoteQuestionCell::updateItemViewConstraint() {
  double top = 0;
  for (size_t i = 0; i < itemList.size(); ++i) {
    const double height = i < itemHeights.size() ? itemHeights[i] : 0;
    // Remade, not added to, because a reused view still has the constraints of its previous
    // question. Heights of 29, 44 and 29 put the tops at 0, 29 and 73.
    ConstraintMaker::remake(itemList[i], [&](ConstraintMaker& make) {
      make.left().equalTo(itemListView);
      make.right().equalTo(itemListView);
      make.top().equalTo(itemListView).offset(top);
      make.height().equalToConstant(height);
    });
    top += height;
  }
  LaidOutOptions();
}

void VoteQuestionCell::onSelectedVoteItemView(VoteItemView& view) {
  // Looks for the view itself and does not rely on its stored index; a view that is not in the
  // list tells nobody.
  for (size_t i = 0; i < itemList.size(); ++i)
    if (itemList[i].get() == &view) return TellDelegate(static_cast<int64_t>(i));
}
