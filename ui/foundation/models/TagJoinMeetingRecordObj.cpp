#include "ui/foundation/models/TagJoinMeetingRecordObj.h"

#include "ui/foundation/models/ArchivedText.h"

KQ_PROPERTIES(TagJoinMeetingRecordObj, KQ_PROPERTY(TagJoinMeetingRecordObj, recordId),
              KQ_PROPERTY(TagJoinMeetingRecordObj, joinValue), KQ_PROPERTY(TagJoinMeetingRecordObj, roomName),
              KQ_PROPERTY(TagJoinMeetingRecordObj, joinTime))

namespace {
const bool kJoinRecordCoding = NSKeyedUnarchiver::registerClass(
    TagJoinMeetingRecordObj::kClassName, [](const NSCoder& coder) -> Id { return TagJoinMeetingRecordObj::initWithCoder(coder); });
}  // namespace

std::shared_ptr<TagJoinMeetingRecordObj> TagJoinMeetingRecordObj::initWithCoder(const NSCoder& coder) {
  (void)kJoinRecordCoding;
  auto record = make();
  record->recordId = coder.decodeIntegerForKey("recordId");
  record->joinValue = DecodedText(coder, "joinValue");
  record->roomName = DecodedText(coder, "roomName");
  record->joinTime = DecodedText(coder, "joinTime");
  return record;
}

void TagJoinMeetingRecordObj::encodeWithCoder(NSCoder& coder) const {
  coder.encodeInteger(recordId, "recordId");
  coder.encodeObject(joinValue, "joinValue");
  coder.encodeObject(roomName, "roomName");
  coder.encodeObject(joinTime, "joinTime");
}
