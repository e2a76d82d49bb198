#include "ui/dataarea/votes/VoteUserListCell.h"

#include "ui/dataarea/votes/VoteViewLook.h"

std::shared_ptr<VoteUserListCell> VoteUserListCell::init() {
  auto cell = std::make_shared<VoteUserListCell>(NSMakeRect(0, 0, 300, 30));
  cell->setIdentifier(kIdentifier);
  cell->selectorButton = NSButton::make(NSMakeRect(12, 7, 16, 16));
  cell->selectorButton->setButtonType(NSButtonType::kSwitch);
  cell->selectorButton->setTarget(cell);
  cell->selectorButton->setAction("onSelectorButtonClicked:");
  cell->nameLabel = votelook::Label("");
  cell->nameLabel->setFrame(NSMakeRect(36, 7, 250, 16));
  cell->nameLabel->setAutoresizingMask(NSViewWidthSizable);
  cell->addSubview(cell->selectorButton);
  cell->addSubview(cell->nameLabel);
  return cell;
}

void VoteUserListCell::setIsSelected(bool selected) {
  m_isSelected = selected;
  selectorButton->setState(selected ? NSControlStateValueOn : NSControlStateValueOff);
}

void VoteUserListCell::setName(const std::string& name) {
  m_name = name;
  nameLabel->setStringValue(name);
}

void VoteUserListCell::onSelectorButtonClicked(const Id&) {
  m_isSelected = selectorButton->state() == NSControlStateValueOn;
  if (auto target = delegate.lock()) target->voteUserListCellDidSelectButtonClicked(*this, selectorButton);
}

bool VoteUserListCell::performAction(const std::string& action, const Id& sender) {
  if (action != "onSelectorButtonClicked:") return NSTableCellView::performAction(action, sender);
  onSelectorButtonClicked(sender);
  return true;
}
