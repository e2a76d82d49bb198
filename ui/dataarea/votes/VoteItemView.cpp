/*
 * Builds one option row and carries its clicks outward: the button's action string reaches
 * performAction, which calls onSelectButtonClicked, which tells the delegate.
 */
#include "ui/dataarea/votes/VoteItemView.h"

#include "platform/appkit/NSLayoutConstraint.h"
#include "ui/dataarea/votes/VoteViewLook.h"

std::shared_ptr<VoteItemView> VoteItemView::make() {
  auto view = std::make_shared<VoteItemView>(NSMakeRect(0, 0, 600, 30));
  // SetupUI calls shared_from_this, which needs an owning shared_ptr, so it cannot move into the
  // constructor.
  view->SetupUI();
  return view;
}

std::string VoteItemView::Letter(int64_t index) {
  // Index 0 gives A and 19 gives T; -1 or 20 returns early instead of reading outside kLetters.
  if (index < 0 || index >= kLetterCount) return {};
  return std::string(1, kLetters[index]);
}

void VoteItemView::SetupUI() {
  auto self = std::static_pointer_cast<VoteItemView>(shared_from_this());
  selectedButton = NSButton::make(NSMakeRect(0, 0, 16, 16));
  selectedButton->setButtonType(NSButtonType::kSwitch);
  selectedButton->setTitle("");
  selectedButton->setTarget(self);
  // performAction compares this exact string, colon included, so the two must change together.
  selectedButton->setAction("onSelectButtonClicked:");
  itemLabel = votelook::Label("");
  itemLabel->setLineBreakMode(NSLineBreakMode::kByWordWrapping);
  itemLabel->setMaximumNumberOfLines(0);
  addSubview(selectedButton);
  addSubview(itemLabel);
  ConstraintMaker::make(selectedButton, [&](ConstraintMaker& make) {
    make.left().equalTo(self).offset(40);
    make.centerY().equalTo(self);
    make.width().equalToConstant(16);
    make.height().equalToConstant(16);
  });
  // The label takes the width the ballot measured its text at: the row's less 108.
  ConstraintMaker::make(itemLabel, [&](ConstraintMaker& make) {
    // 66 on the left and 42 on the right make the 108 that itemHeight subtracts, and 7 above and
    // below make the 14 it adds. Other offsets here would no longer fit the measured rows.
    make.left().equalTo(self).offset(66);
    make.right().equalTo(self).offset(-42);
    make.top().equalTo(self).offset(7);
    make.bottom().equalTo(self).offset(-7);
  });
}

void VoteItemView::setIndex(int64_t index) {
  m_index = index;
  itemLabel->setStringValue(Letter(index) + "." + m_itemContent);
}

void VoteItemView::setIsSelected(bool selected) {
  selectedButton->setState(selected ? NSControlStateValueOn : NSControlStateValueOff);
}

void VoteItemView::setIsNotSelected(bool notSelected) { selectedButton->setEnabled(!notSelected); }

void VoteItemView::onSelectButtonClicked(const Id&) {
  if (auto owner = delegate.lock()) owner->onSelectedVoteItemView(*this);
}

bool VoteItemView::performAction(const std::string& action, const Id& sender) {
  if (action != "onSelectButtonClicked:") return NSView::performAction(action, sender);
  onSelectButtonClicked(sender);
  return true;
}
