#pragma once
// A vote that never left its editor: closing its tab tells the server nothing. The vote
// editor builds on it. Main thread only.
#include "ui/dataarea/base/KQViewMeetingDataItemCtrl.h"

class KQEditVoteContentVC : public KQViewMeetingDataItemCtrl {
 public:
  KQEditVoteContentVC() { itemType = kItemTypeVote; }
  void initData() override { itemType = kItemTypeVote; }
};
