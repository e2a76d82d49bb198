#pragma once
// The ballot's row heights, measured once per layout and per restart: per question its
// bold 14-point text at the width less 60, plus 28, plus per option its 12-point text at
// the width less 108, plus 14. The table only reads them. Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "ui/foundation/models/VoteEditorModels.h"

class VoteInfoObj;

class ReceiveVoteCellHeight final {
 public:
  // Nothing happens without a vote.
  void updateCellHeight();
  // One option row: its text's height at the width less 108, plus 14.
  float itemHeight(const std::string& text) const;
  // The height of the text in that font at the width (at most 1000); 0 without text.
  static double TextHeight(const std::string& text, bool bold, double fontSize, double width);

  std::shared_ptr<VoteInfoObj> voteInfo;
  double viewWidth = 0;
  std::vector<std::shared_ptr<VoteCellHeight>> voteCellSize;
};
