#pragma once
// The ballot row of a question: its title and its options, locked and unlocked both
// ways. Table identifier "VoteCellIdentifier". Main thread only.
#include <memory>

#include "ui/dataarea/votes/VoteQuestionCell.h"

class VoteCellView;

class VoteCellViewDelegate {
 public:
  virtual ~VoteCellViewDelegate() = default;
  virtual void voteCellView(VoteCellView& cell, int64_t itemIndex) = 0;
};

class VoteCellView final : public VoteQuestionCell {
 public:
  static constexpr const char* kIdentifier = "VoteCellIdentifier";
  // The nib "VoteCellView".
  static std::shared_ptr<VoteCellView> make();
  void setIsNotSelected(bool notSelected) override;

  std::weak_ptr<VoteCellViewDelegate> delegate;

  using VoteQuestionCell::VoteQuestionCell;

 protected:
  void TellDelegate(int64_t index) override;
};
