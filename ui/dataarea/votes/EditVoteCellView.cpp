/*
 * Builds and runs one reusable question row of the vote editor. init makes the row, lays it out
 * through SetupUI, subscribes to language changes and fills in the texts. setVoteInfo then binds a
 * question, and from there typed text and the single or multiple choice are written straight into
 * that shared model. Presses that add or remove questions or options go through the weak delegate,
 * which changes the data and reloads the table, so the row does not edit those lists itself.
 */
#include "ui/dataarea/votes/EditVoteCellView.h"

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSLayoutConstraint.h"
#include "platform/appkit/NSWindow.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "ui/dataarea/votes/VoteViewLook.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/support/KQNotificationNames.h"

std::shared_ptr<EditVoteCellView> EditVoteCellView::init() {
  // The starting height holds two options: 90 + 40 * 2 = 170. SetupUI has to wait until
  // make_shared has returned, because it calls shared_from_this, which does not work inside a
  // constructor.
  auto cell = std::make_shared<EditVoteCellView>(NSMakeRect(0, 0, 600, StackHeight(2)));
  cell->SetupUI();
  // A strong capture would let the registered block keep the row alive, and the destructor that
  // removes the observer would not run.
  std::weak_ptr<EditVoteCellView> weak = cell;
  cell->m_observer = NSNotificationCenter::defaultCenter().addObserverForName(
      kAppLanguageChanged, nullptr, nullptr, [weak](const NSNotification&) {
        if (auto self = weak.lock()) self->languageChanged();
      });
  // The notification reports later changes only, so the first texts are set here.
  cell->languageChanged();
  return cell;
}

EditVoteCellView::~EditVoteCellView() {
  // m_observer is empty for a row constructed without init.
  if (m_observer) NSNotificationCenter::defaultCenter().removeObserver(m_observer.get());
}

void EditVoteCellView::SetupUI() {
  auto self = std::static_pointer_cast<EditVoteCellView>(shared_from_this());
  addCellButton = votelook::ImageButton("vote_add", self, "onAddButtonClicked:");
  reduceCellButton = votelook::ImageButton("vote_subtract", self, "onReduceButtonClicked:");
  addItemButton = votelook::ImageButton("vote_add", self, "onAddItemButtonClicked:");
  // Both radio buttons send the same action; the handler tells them apart by the sender.
  radioButton = votelook::RadioButton(self, "onRadioButtonClicked:");
  radioButton->setState(NSControlStateValueOn);
  mutilSelectionButton = votelook::RadioButton(self, "onRadioButtonClicked:");
  numberLabel = votelook::Label("1.");
  numberLabel->setAlignment(NSTextAlignment::kRight);
  titleView = NSView::make();
  votelook::FrameBox(*titleView);
  titleTextField = votelook::Input();
  titleTextField->setDelegate(self);
  addItemLabel = votelook::Label("");
  addItemLabel->setTextColor(kq_rgbByHexString("2291E5"));
  itemListView = EditVoteItemListView::init();
  itemListView->delegate = self;
  // The views join the tree before any constraint is made, since a constraint needs its two views
  // under a common ancestor.
  for (const auto& view : std::initializer_list<std::shared_ptr<NSView>>{
           addCellButton, reduceCellButton, mutilSelectionButton, radioButton, titleView, numberLabel, itemListView,
           addItemButton, addItemLabel})
    addSubview(view);
  titleView->addSubview(titleTextField);

  // The vertical offsets make up the fixed 90 points of StackHeight. The buttons centre at 30, the
  // title box ends at 45, the list starts at 50 and ends 40 above the bottom (8 + 20 + 12). At
  // height 170 that leaves 170 - 50 - 40 = 80, two options of 40. A changed offset here needs the
  // same change in StackHeight.
  ConstraintMaker::make(addCellButton, [&](ConstraintMaker& make) {
    make.top().equalTo(self).offset(20);
    make.right().equalTo(self).offset(-38);
    make.width().equalToConstant(20);
    make.height().equalToConstant(20);
  });
  ConstraintMaker::make(reduceCellButton, [&](ConstraintMaker& make) {
    make.centerY().equalTo(addCellButton);
    make.right().equalTo(addCellButton, NSLayoutAttribute::kLeft).offset(-10);
    make.width().equalToConstant(20);
    make.height().equalToConstant(20);
  });
  ConstraintMaker::make(mutilSelectionButton, [&](ConstraintMaker& make) {
    make.centerY().equalTo(addCellButton);
    make.right().equalTo(reduceCellButton, NSLayoutAttribute::kLeft).offset(-20);
    make.width().equalToConstant(110);
    make.height().equalToConstant(20);
  });
  ConstraintMaker::make(radioButton, [&](ConstraintMaker& make) {
    make.centerY().equalTo(addCellButton);
    make.right().equalTo(mutilSelectionButton, NSLayoutAttribute::kLeft).offset(-20);
    make.width().equalToConstant(100);
    make.height().equalToConstant(20);
  });
  // The title box takes the width that the chain of controls from the right edge leaves over. At
  // width 600 it runs from 48 to 600 - 352 = 248.
  ConstraintMaker::make(titleView, [&](ConstraintMaker& make) {
    make.left().equalTo(self).offset(48);
    make.right().equalTo(radioButton, NSLayoutAttribute::kLeft).offset(-14);
    make.height().equalToConstant(30);
    make.centerY().equalTo(addCellButton);
  });
  ConstraintMaker::make(numberLabel, [&](ConstraintMaker& make) {
    make.right().equalTo(titleView, NSLayoutAttribute::kLeft).offset(-8);
    make.centerY().equalTo(addCellButton);
    // A minimum, not a fixed width: the right edge is pinned, so a longer number grows to the
    // left.
    make.width().greaterThanOrEqualToConstant(20);
    make.height().equalToConstant(16);
  });
  ConstraintMaker::make(titleTextField, [&](ConstraintMaker& make) {
    make.left().equalTo(titleView).offset(8);
    make.right().equalTo(titleView).offset(-8);
    make.centerY().equalTo(titleView);
    make.height().equalToConstant(16);
  });
  ConstraintMaker::make(itemListView, [&](ConstraintMaker& make) {
    make.left().equalTo(self);
    make.right().equalTo(self);
    make.top().equalTo(titleView, NSLayoutAttribute::kBottom).offset(5);
    make.bottom().equalTo(addItemButton, NSLayoutAttribute::kTop).offset(-12);
  });
  ConstraintMaker::make(addItemButton, [&](ConstraintMaker& make) {
    make.left().equalTo(titleView);
    make.bottom().equalTo(self).offset(-8);
    make.width().equalToConstant(20);
    make.height().equalToConstant(20);
  });
  ConstraintMaker::make(addItemLabel, [&](ConstraintMaker& make) {
    make.centerY().equalTo(addItemButton);
    make.left().equalTo(addItemButton, NSLayoutAttribute::kRight).offset(10);
    make.width().equalToConstant(120);
    make.height().equalToConstant(16);
  });
}

void EditVoteCellView::setFrame(NSRect frame) {
  NSTableCellView::setFrame(frame);
  // Lays the subviews out at once, so they match the new size without waiting for the next layout
  // pass.
  layoutSubtreeIfNeeded();
}

void EditVoteCellView::setIndex(int64_t index) {
  // The index counts from 0 and the label from 1: row 0 shows "1.".
  m_index = index;
  numberLabel->setStringValue(std::to_string(index + 1) + ".");
}

void EditVoteCellView::setVoteInfo(const std::shared_ptr<SubVoteInfoModel>& question) {
  // Must come before the radio call below, which writes isRadio into m_voteInfo; with the old
  // question still bound, its choice would be overwritten. With a null question the row keeps its
  // old looks, but edits no longer reach any model.
  m_voteInfo = question;
  if (!question) return;
  titleTextField->setStringValue(question->subTopic);
  onRadioButtonClicked(question->isRadio ? radioButton : mutilSelectionButton);
  itemListView->setItems(question->items);
  // With 19 options one more can be added; with 20, or without a list, the button is disabled.
  addItemButton->setEnabled(question->items && question->items->size() < kMaxOptions);
  reduceCellButton->setEnabled(m_isCanReduce);
  layoutSubtreeIfNeeded();
}

void EditVoteCellView::languageChanged() {
  titleTextField->setPlaceholderString(votelook::Text("VoteSubTopicPlaceholder"));
  radioButton->setTitle(votelook::Text("RadioSelection"));
  mutilSelectionButton->setTitle(votelook::Text("MultipleSelection"));
  addItemLabel->setStringValue(votelook::Text("AddItem"));
}

void EditVoteCellView::onReduceButtonClicked(const Id&) {
  if (auto target = delegate.lock()) target->editVoteCellDidClickedReduceCellButton(*this, reduceCellButton);
}

void EditVoteCellView::onAddButtonClicked(const Id&) {
  if (auto target = delegate.lock()) target->editVoteCellDidClickedAddCellButton(*this, addCellButton);
}

void EditVoteCellView::onRadioButtonClicked(const Id& sender) {
  // Any sender other than the single-choice button counts as multiple choice. setVoteInfo uses
  // this too, to show a stored choice; it then writes back the value it has just read.
  const bool single = sender.get() == radioButton.get();
  if (m_voteInfo) m_voteInfo->isRadio = single;
  radioButton->setState(single ? NSControlStateValueOn : NSControlStateValueOff);
  mutilSelectionButton->setState(single ? NSControlStateValueOff : NSControlStateValueOn);
}

void EditVoteCellView::onAddItemButtonClicked(const Id&) {
  if (auto target = delegate.lock()) target->editVoteCellAddItem(*this);
}

void EditVoteCellView::controlTextDidChange(const NSNotification&) {
  // The row is the delegate of the title field alone, so the notification's object needs no check.
  // The model gets the string that CutToLimit returns.
  const std::string text = votelook::CutToLimit(*titleTextField);
  if (m_voteInfo) m_voteInfo->subTopic = text;
}

void EditVoteCellView::voteItemListView(EditVoteItemListView&, int64_t deleteItem) {
  // The cell passes itself along because the delegate finds the question from the cell's place in
  // the table.
  if (auto target = delegate.lock()) target->editVoteCellReduceItem(*this, deleteItem);
}

// Maps the action names given to the buttons in SetupUI to their handlers; a name changed in one
// place must change in the other. Unknown names go to the base class.
bool EditVoteCellView::performAction(const std::string& action, const Id& sender) {
  if (action == "onReduceButtonClicked:") onReduceButtonClicked(sender);
  else if (action == "onAddButtonClicked:") onAddButtonClicked(sender);
  else if (action == "onRadioButtonClicked:") onRadioButtonClicked(sender);
  else if (action == "onAddItemButtonClicked:") onAddItemButtonClicked(sender);
  else return NSTableCellView::performAction(action, sender);
  return true;
}

std::shared_ptr<NSView> EditVoteCellView::hitTestImpl(NSPoint point) {
  auto hit = NSTableCellView::hitTestImpl(point);
  // A press into a field edits it at once; the pointer only passing over it does not.
  const NSEvent* event = NSApplication::shared()->currentEvent();
  if (!event || event->type() != NSEventType::kLeftMouseDown) return hit;
  // Labels are not editable and pass by. A field that already has an editor is left alone, so a
  // click inside running text does not restart the edit.
  if (auto field = std::dynamic_pointer_cast<NSTextField>(hit); field && field->isEditable() && !field->currentEditor())
    if (auto window = field->window()) window->makeFirstResponder(field);
  return hit;
}
