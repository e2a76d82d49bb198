#pragma once
// One question row of the vote editor's table: its number, text, single- or multiple-
// choice radio buttons, the remove- and add-question buttons, its option list and the
// add-option button with its label (90 + 40 points per option high). Texts and the
// choice go straight into the question's model; structural presses go to the editor,
// which changes the model and reloads. A click into a text field of the row starts
// editing it at once. Reused by the table for any row. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/appkit/NSTableView.h"
#include "ui/dataarea/votes/EditVoteItemListView.h"

class EditVoteCellView;

class EditVoteCellViewDelegate {
 public:
  virtual ~EditVoteCellViewDelegate() = default;
  virtual void editVoteCellDidClickedReduceCellButton(EditVoteCellView& cell, const std::shared_ptr<NSButton>& button) = 0;
  virtual void editVoteCellDidClickedAddCellButton(EditVoteCellView& cell, const std::shared_ptr<NSButton>& button) = 0;
  virtual void editVoteCellAddItem(EditVoteCellView& cell) = 0;
  virtual void editVoteCellReduceItem(EditVoteCellView& cell, int64_t index) = 0;
};

class EditVoteCellView final : public NSTableCellView, public NSTextFieldDelegate, public EditVoteItemListViewDelegate {
 public:
  static constexpr size_t kMaxOptions = 20;
  // The row's stack: 90 points and 40 per option.
  static double StackHeight(size_t options) { return 90 + EditVoteItemView::kHeight * double(options); }
  static std::shared_ptr<EditVoteCellView> init();
  ~EditVoteCellView() override;

  void setIndex(int64_t index);
  int64_t index() const { return m_index; }
  // Reads isCanReduce: set that first.
  void setVoteInfo(const std::shared_ptr<SubVoteInfoModel>& question);
  const std::shared_ptr<SubVoteInfoModel>& voteInfo() const { return m_voteInfo; }
  void setIsCanReduce(bool canReduce) { m_isCanReduce = canReduce; }
  bool isCanReduce() const { return m_isCanReduce; }
  void languageChanged();

  void onReduceButtonClicked(const Id& sender);
  void onAddButtonClicked(const Id& sender);
  void onRadioButtonClicked(const Id& sender);
  void onAddItemButtonClicked(const Id& sender);
  void controlTextDidChange(const NSNotification& note) override;
  void voteItemListView(EditVoteItemListView& list, int64_t deleteItem) override;
  bool performAction(const std::string& action, const Id& sender) override;
  std::shared_ptr<NSView> hitTestImpl(NSPoint point) override;
  void setFrame(NSRect frame) override;

  std::shared_ptr<NSTextField> numberLabel, titleTextField, addItemLabel;
  std::shared_ptr<NSView> titleView;
  std::shared_ptr<NSButton> radioButton, mutilSelectionButton, reduceCellButton, addCellButton, addItemButton;
  std::shared_ptr<EditVoteItemListView> itemListView;
  std::weak_ptr<EditVoteCellViewDelegate> delegate;

  using NSTableCellView::NSTableCellView;

 private:
  void SetupUI();
  int64_t m_index = 0;
  std::shared_ptr<SubVoteInfoModel> m_voteInfo;
  bool m_isCanReduce = false;
  Id m_observer;
};
