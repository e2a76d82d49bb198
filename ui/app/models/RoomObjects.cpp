#include "ui/app/models/RoomObjects.h"

#include "ui/app/models/InviteCodeText.h"

KQ_PROPERTIES(TagRoomSampleInfoObj, KQ_PROPERTY(TagRoomSampleInfoObj, rep), KQ_PROPERTY(TagRoomSampleInfoObj, roomId),
              KQ_PROPERTY(TagRoomSampleInfoObj, companyId), KQ_PROPERTY(TagRoomSampleInfoObj, meetingType),
              KQ_PROPERTY(TagRoomSampleInfoObj, roomName), KQ_PROPERTY(TagRoomSampleInfoObj, roomDesc))
KQ_PROPERTIES(TagRoomInfoObj, KQ_PROPERTY(TagRoomInfoObj, roomId), KQ_PROPERTY(TagRoomInfoObj, strRoomNodeID),
              KQ_PROPERTY(TagRoomInfoObj, curUserCount), KQ_PROPERTY(TagRoomInfoObj, maxUserCount),
              KQ_PROPERTY(TagRoomInfoObj, userID), KQ_PROPERTY(TagRoomInfoObj, roomName),
              KQ_PROPERTY(TagRoomInfoObj, inviteCode),
              KQ_NAMED_PROPERTY(TagRoomInfoObj, "inviteCodeFormatStr", m_inviteCodeFormatStr))
KQ_PROPERTIES(TagRoomListObj, KQ_PROPERTY(TagRoomListObj, rep), KQ_PROPERTY(TagRoomListObj, roomList),
              KQ_PROPERTY(TagRoomListObj, totalCount))

const MutableText& TagRoomInfoObj::inviteCodeFormatStr() { return KeptInviteCodeText(m_inviteCodeFormatStr, inviteCode); }
