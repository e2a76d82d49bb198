#pragma once
// What the ballot row and the result row share: the question's numbered title, one
// option view per option stacked at the heights the ballot measured, reuse for a
// question of another size, and the option clicks passed on as 0-based indexes. The
// rows differ in their lock, their result lines and whom they tell (VoteCellView,
// VoteResultCellView). Set index and itemHeights before voteItem. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSTableView.h"
#include "platform/appkit/NSTextField.h"
#include "ui/dataarea/votes/VoteItemView.h"

class VoteItemObj;

class VoteQuestionCell : public NSTableCellView, public VoteItemDelegate {
 public:
  void setVoteItem(const std::shared_ptr<VoteItemObj>& item);
  const std::shared_ptr<VoteItemObj>& voteItem() const { return m_voteItem; }
  void setIndex(int64_t index) { m_index = index; }
  int64_t index() const { return m_index; }
  void setItemHeights(std::vector<float> heights) { itemHeights = std::move(heights); }
  virtual void setIsNotSelected(bool notSelected) = 0;

  void addItemView(int64_t index);
  void updateItemViewConstraint();
  void onSelectedVoteItemView(VoteItemView& view) override;

  std::shared_ptr<NSTextField> titleLabel;
  std::shared_ptr<NSView> itemListView;
  std::vector<std::shared_ptr<VoteItemView>> itemList;
  std::vector<float> itemHeights;

  using NSTableCellView::NSTableCellView;

 protected:
  // The title and the option list, the list's bottom left to the row.
  void SetupQuestionUI();
  // The sum of the option heights.
  double OptionsHeight() const;
  // The row's own part of setVoteItem: after the title, before the reuse.
  virtual void ShowQuestion() {}
  virtual void DropLast() {}
  virtual void AddedOption(int64_t /*index*/) {}
  virtual void RefreshOption(int64_t /*index*/) {}
  virtual void LaidOutOptions() {}
  virtual void TellDelegate(int64_t index) = 0;

 private:
  std::shared_ptr<VoteItemObj> m_voteItem;
  int64_t m_index = 0;
};
