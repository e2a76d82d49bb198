#pragma once
// One record of the join history shown under the sign-in and join fields: the room
// number, invitation code or account it stands for, the room's name and when it was
// joined. Each text is a mutable string of its own, made empty. Archivable under its
// class name: "recordId" as an integer, the three texts as objects. Main thread only.
#include <cstdint>
#include <memory>

#include "platform/foundation/NSKeyedArchiver.h"
#include "ui/foundation/models/ValueObject.h"

class TagJoinMeetingRecordObj final : public ValueObject, public NSCoding {
 public:
  KQ_VALUE_OBJECT(TagJoinMeetingRecordObj)
  static std::shared_ptr<TagJoinMeetingRecordObj> make() { return std::make_shared<TagJoinMeetingRecordObj>(); }
  // initWithCoder: a plain new record with the four fields read from their keys.
  static std::shared_ptr<TagJoinMeetingRecordObj> initWithCoder(const NSCoder& coder);
  const char* codingClassName() const override { return kClassName; }
  void encodeWithCoder(NSCoder& coder) const override;

  int64_t recordId = 0;
  std::shared_ptr<NSMutableString> joinValue = NSMutableString::make();
  std::shared_ptr<NSMutableString> roomName = NSMutableString::make();
  std::shared_ptr<NSMutableString> joinTime = NSMutableString::make();
};
