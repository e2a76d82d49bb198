#pragma once
// The result row of a question, on the creator's ballot: its title and options, then
// "VoteResult" and one result line per option (30 points each, 52 more for the label
// and margins). Its lock is one-way: once locked it stays locked. Table identifier
// "VoteResultCellIdentifier". Main thread only.
#include <memory>
#include <vector>

#include "platform/appkit/NSLayoutConstraint.h"
#include "ui/dataarea/votes/VoteQuestionCell.h"
#include "ui/dataarea/votes/VoteResultItemView.h"

class VoteResultCellView;

class VoteResultCellViewDelegate {
 public:
  virtual ~VoteResultCellViewDelegate() = default;
  virtual void voteResultCellView(VoteResultCellView& cell, int64_t itemIndex) = 0;
};

class VoteResultCellView final : public VoteQuestionCell {
 public:
  static constexpr const char* kIdentifier = "VoteResultCellIdentifier";
  // 30 per option and this much more.
  static constexpr double kExtraHeight = 52;
  // The nib "VoteResultCellView".
  static std::shared_ptr<VoteResultCellView> make();
  void setIsNotSelected(bool notSelected) override;

  std::shared_ptr<NSTextField> resultLabel;
  std::shared_ptr<NSView> resultListView;
  std::shared_ptr<NSLayoutConstraint> itemListHeightConstraint;
  std::vector<std::shared_ptr<VoteResultItemView>> resultList;
  std::weak_ptr<VoteResultCellViewDelegate> delegate;

  using VoteQuestionCell::VoteQuestionCell;

 protected:
  void ShowQuestion() override;
  void DropLast() override;
  void AddedOption(int64_t index) override;
  void RefreshOption(int64_t index) override;
  void LaidOutOptions() override;
  void TellDelegate(int64_t index) override;

 private:
  void FillLine(VoteResultItemView& line, int64_t index) const;
  std::shared_ptr<NSLayoutConstraint> m_resultListHeight;
};
