#pragma once
// One result line of a result row, 30 points high: the option's letter, the bar's track,
// the bar (the track's width times the share, in one of four colours that repeat every
// four options) and "count(percent%)". The count is set before the share, whose text
// shows it. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/appkit/NSImageView.h"
#include "platform/appkit/NSLayoutConstraint.h"
#include "platform/appkit/NSTextField.h"

class VoteResultItemView final : public NSView {
 public:
  static constexpr double kHeight = 30;
  static std::shared_ptr<VoteResultItemView> make();
  // "%lu(%.0f%%)": the count and the share as a whole per cent, halves to even.
  static std::string ScaleText(int64_t count, double percent);
  // "vote_result_capacity_prog%lu" of (index mod 4) + 1.
  static std::string BarImageName(int64_t index);

  void setIndex(int64_t index);
  int64_t index() const { return m_index; }
  void setSelectUserCount(int64_t count) { m_selectUserCount = count; }
  int64_t selectUserCount() const { return m_selectUserCount; }
  void setPercent(double percent);
  double percent() const { return m_percent; }

  std::shared_ptr<NSTextField> numberLabel, scaleLabel;
  std::shared_ptr<NSImageView> defaultImageView, actualImageView;
  std::shared_ptr<NSLayoutConstraint> acturalImageWidthConstraint;

  using NSView::NSView;

 private:
  void SetupUI();
  int64_t m_selectUserCount = 0;
  double m_percent = 0;
  int64_t m_index = 0;
};
