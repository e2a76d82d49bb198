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
};

class VoteItemObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(VoteItemObj)
  int32_t type = 0;  // single or multiple choice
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
  int64_t dura = 0;  // seconds
  int8_t isRememberNameVote = 0;
  std::shared_ptr<NSMutableArray> itemList = NSMutableArray::make();  // of VoteItemObj
  int64_t allUserCount = 0;
};

class VoteResultItemObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(VoteResultItemObj)
  int64_t itemIndex = -1;  // no question yet
  std::shared_ptr<NSMutableArray> itemSelectList = NSMutableArray::make();  // option indexes (numbers)
};
