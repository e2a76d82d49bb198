#pragma once
// One record of the join history shown under the sign-in and join fields: the room
// number, invitation code or account it stands for, and the room's name. Each text is
// a mutable string of its own, made empty.
#include <memory>

#include "platform/foundation/NSString.h"

class TagJoinMeetingRecordObj : public NSObject {
 public:
  static std::shared_ptr<TagJoinMeetingRecordObj> make() { return std::make_shared<TagJoinMeetingRecordObj>(); }
  std::shared_ptr<NSMutableString> joinValue = NSMutableString::make();
  std::shared_ptr<NSMutableString> roomName = NSMutableString::make();
};
