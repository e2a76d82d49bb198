#pragma once
// A vote as the meeting window shows and edits it: its questions, their options, and one
// participant's answer to one question. Every text and list is the object's own from
// construction on. Main thread only.
#include <cstdint>
#include <memory>

#include "ui/foundation/models/ValueObject.h"

class VoteOptionObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(VoteOptionObj)
  std::shared_ptr<NSMutableString> text = NSMutableString::make();
  int64_t selectUserCount = 0;
  // selectUserCount over the vote's votedUserCount, 0 to 1; only the ballot computes it.
  double percentage = 0;
  int8_t isSelected = 0;  // the local user picked it on the ballot
};

class VoteItemObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(VoteItemObj)
  int32_t type = 0;  // 1 single choice, 2 multiple choice, 0 before it is set
  std::shared_ptr<NSMutableString> content = NSMutableString::make();
  std::shared_ptr<NSMutableArray> optionList = NSMutableArray::make();  // of VoteOptionObj
};

class VoteInfoObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(VoteInfoObj)
  uint64_t voteID = 0;
  uint64_t creatorID = 0;
  std::shared_ptr<NSMutableString> name = NSMutableString::make();
  std::shared_ptr<NSMutableString> desc = NSMutableString::make();
  int64_t dura = 15;  // minutes; the ballot counts down dura x 60 seconds
  int8_t isRememberNameVote = 0;
  std::shared_ptr<NSMutableArray> itemList = NSMutableArray::make();  // of VoteItemObj
  int64_t allUserCount = 0;
  // Counted on the ballot; never carried to or from the room.
  int64_t votedUserCount = 0;
  int64_t giveUpUserCount = 0;
};

class VoteResultItemObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(VoteResultItemObj)
  int64_t itemIndex = -1;  // no question yet
  std::shared_ptr<NSMutableArray> itemSelectList = NSMutableArray::make();  // option indexes (numbers)
};
