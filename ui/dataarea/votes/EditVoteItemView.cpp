/*
 * Shows one option of a question and writes its text into the bound model. init builds the
 * subviews, prepares the letters and follows language changes; the list then sets the model and
 * the index. A remove press is handed to the weak delegate, which knows the row's position.
 */
#include "ui/dataarea/votes/EditVoteItemView.h"

#include "platform/appkit/NSLayoutConstraint.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "ui/dataarea/votes/VoteViewLook.h"
#include "ui/foundation/models/VoteEditorModels.h"
#include "ui/foundation/support/KQNotificationNames.h"

std::shared_ptr<EditVoteItemView> EditVoteItemView::init() {
  auto view = std::make_shared<EditVoteItemView>(NSMakeRect(0, 0, 400, kHeight));
  // Needs the shared pointer made above, as it calls shared_from_this.
  view->SetupUI();
  // Twenty letters, one for each option that EditVoteCellView::kMaxOptions allows. They must be
  // there before the first setIndex, which looks the letter up.
  for (char letter = 'A'; letter <= 'T'; ++letter) view->numbers.emplace_back(1, letter);
  // Held weakly so the observer does not keep the row alive and its destructor can unregister it.
  std::weak_ptr<EditVoteItemView> weak = view;
  view->m_observer = NSNotificationCenter::defaultCenter().addObserverForName(
      kAppLanguageChanged, nullptr, nullptr, [weak](const NSNotification&) {
        if (auto self = weak.lock()) self->languageChanged();
      });
  view->languageChanged();
  return view;
}

EditVoteItemView::~EditVoteItemView() {
  if (m_observer) NSNotificationCenter::defaultCenter().removeObserver(m_observer.get());
}

void EditVoteItemView::SetupUI() {
  auto self = std::static_pointer_cast<EditVoteItemView>(shared_from_this());
  deleteButton = votelook::ImageButton("vote_subtract", self, "onDeleteButtonClicked:");
  deleteButton->setHidden(true);
  numberLabel = votelook::Label("A");
  itemTextView = NSView::make();
  votelook::FrameBox(*itemTextView);
  itemTextField = votelook::Input();
  itemTextField->setDelegate(self);
  addSubview(deleteButton);
  addSubview(numberLabel);
  addSubview(itemTextView);
  itemTextView->addSubview(itemTextField);
  // A hidden view still takes part in the layout, so the letter stays at 50 + 20 + 11 = 81 whether
  // or not the remove button shows. The text box starts at 81 + 12 + 8 = 101 and takes the rest up
  // to 38 from the right edge.
  ConstraintMaker::make(deleteButton, [&](ConstraintMaker& make) {
    make.centerY().equalTo(self);
    make.left().equalTo(self).offset(50);
    make.width().equalToConstant(20);
    make.height().equalToConstant(20);
  });
  ConstraintMaker::make(numberLabel, [&](ConstraintMaker& make) {
    make.centerY().equalTo(deleteButton);
    make.left().equalTo(deleteButton, NSLayoutAttribute::kRight).offset(11);
    make.width().equalToConstant(12);
    make.height().equalToConstant(16);
  });
  ConstraintMaker::make(itemTextView, [&](ConstraintMaker& make) {
    make.centerY().equalTo(deleteButton);
    make.left().equalTo(numberLabel, NSLayoutAttribute::kRight).offset(8);
    make.right().equalTo(self).offset(-38);
    make.height().equalToConstant(30);
  });
  ConstraintMaker::make(itemTextField, [&](ConstraintMaker& make) {
    make.left().equalTo(itemTextView).offset(8);
    make.right().equalTo(itemTextView).offset(-8);
    make.centerY().equalTo(itemTextView);
    make.height().equalToConstant(16);
  });
}

void EditVoteItemView::setIndex(int64_t index) {
  m_index = index;
  // Index 0 shows A and 19 shows T. Outside that range m_index still changes, but the label keeps
  // its former letter.
  if (index >= 0 && static_cast<size_t>(index) < numbers.size()) numberLabel->setStringValue(numbers[size_t(index)]);
}

void EditVoteItemView::setItemModel(const std::shared_ptr<VoteItemModel>& model) {
  m_itemModel = model;
  // A reused row must not show the previous option's text, so a null model empties the field.
  itemTextField->setStringValue(model ? model->content : std::string());
}

void EditVoteItemView::languageChanged() {
  itemTextField->setPlaceholderString(votelook::Text("VoteItemPlaceholder"));
}

void EditVoteItemView::onDeleteButtonClicked(const Id&) {
  if (auto target = delegate.lock()) target->editVoteItemView(*this, deleteButton);
}

void EditVoteItemView::controlTextDidChange(const NSNotification&) {
  // The model gets the string returned by CutToLimit; without a model the text stays in the field
  // alone.
  const std::string text = votelook::CutToLimit(*itemTextField);
  if (m_itemModel) m_itemModel->content = text;
}

bool EditVoteItemView::performAction(const std::string& action, const Id& sender) {
  // The name must match the action given to the button in SetupUI.
  if (action != "onDeleteButtonClicked:") return NSView::performAction(action, sender);
  onDeleteButtonClicked(sender);
  return true;
}
