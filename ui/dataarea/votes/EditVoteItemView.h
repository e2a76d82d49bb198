#pragma once
// One option row of a question in the vote editor, 40 points high: the remove button
// (hidden until the question has three options), the letter A to T and the option's
// text, written into its VoteItemModel as it is typed (at most 100 units). The remove
// press goes to the option list. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSTextField.h"
#include "platform/foundation/NSValue.h"

class EditVoteItemView;
class VoteItemModel;

class EditVoteItemViewDelegate {
 public:
  virtual ~EditVoteItemViewDelegate() = default;
  virtual void editVoteItemView(EditVoteItemView& view, const std::shared_ptr<NSButton>& deleteButton) = 0;
};

class EditVoteItemView final : public NSView, public NSTextFieldDelegate {
 public:
  static constexpr double kHeight = 40;
  // Builds the subviews and observes the language.
  static std::shared_ptr<EditVoteItemView> init();
  ~EditVoteItemView() override;

  void setIndex(int64_t index);
  int64_t index() const { return m_index; }
  void setItemModel(const std::shared_ptr<VoteItemModel>& model);
  const std::shared_ptr<VoteItemModel>& itemModel() const { return m_itemModel; }
  std::weak_ptr<EditVoteItemViewDelegate> delegate;
  void languageChanged();
  void onDeleteButtonClicked(const Id& sender);
  void controlTextDidChange(const NSNotification& note) override;
  bool performAction(const std::string& action, const Id& sender) override;

  std::shared_ptr<NSTextField> numberLabel, itemTextField;
  std::shared_ptr<NSView> itemTextView;
  std::shared_ptr<NSButton> deleteButton;
  std::vector<std::string> numbers;  // "A" to "T"

  using NSView::NSView;

 private:
  void SetupUI();
  int64_t m_index = 0;
  std::shared_ptr<VoteItemModel> m_itemModel;
  Id m_observer;
};
