#include "ui/app/models/JoinMeetingObjects.h"

KQ_PROPERTIES(TagJoinMeetingInfoObj, KQ_PROPERTY(TagJoinMeetingInfoObj, rep),
              KQ_PROPERTY(TagJoinMeetingInfoObj, joinMeetingRecordList))
