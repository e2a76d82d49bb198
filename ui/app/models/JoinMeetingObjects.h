#pragma once
// The join history as the front server answers it. Main thread only.
#include <memory>

#include "ui/app/models/TagRespondInfoObj.h"
#include "ui/foundation/models/TagJoinMeetingRecordObj.h"

class TagJoinMeetingInfoObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(TagJoinMeetingInfoObj)
  RespondRef rep = NewRespond();
  MutableList joinMeetingRecordList = NewList();  // of TagJoinMeetingRecordObj
};
