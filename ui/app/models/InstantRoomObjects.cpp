#include "ui/app/models/InstantRoomObjects.h"

#include "ui/app/models/InviteCodeText.h"
#include "ui/foundation/support/NSDateFormat.h"

KQ_PROPERTIES(TagInstantUserInfoObj, KQ_PROPERTY(TagInstantUserInfoObj, userID), KQ_PROPERTY(TagInstantUserInfoObj, name),
              KQ_PROPERTY(TagInstantUserInfoObj, nickName))
KQ_PROPERTIES(TagInstantRoomInfoObj, KQ_PROPERTY(TagInstantRoomInfoObj, name), KQ_PROPERTY(TagInstantRoomInfoObj, creatorID),
              KQ_PROPERTY(TagInstantRoomInfoObj, verifyMode), KQ_PROPERTY(TagInstantRoomInfoObj, maxUserCount),
              KQ_PROPERTY(TagInstantRoomInfoObj, meetingTemplate), KQ_PROPERTY(TagInstantRoomInfoObj, createTime),
              KQ_PROPERTY(TagInstantRoomInfoObj, inviteCode),
              KQ_NAMED_PROPERTY(TagInstantRoomInfoObj, "inviteCodeFormatStr", m_inviteCodeFormatStr),
              KQ_PROPERTY(TagInstantRoomInfoObj, userInfoList),
              KQ_NAMED_PROPERTY(TagInstantRoomInfoObj, "dateStr", m_dateStr))
KQ_PROPERTIES(TagInstantRoomDetailInfoObj, KQ_PROPERTY(TagInstantRoomDetailInfoObj, rep),
              KQ_PROPERTY(TagInstantRoomDetailInfoObj, roomInfo))
KQ_PROPERTIES(TagInstantRoomListObj, KQ_PROPERTY(TagInstantRoomListObj, rep), KQ_PROPERTY(TagInstantRoomListObj, roomList),
              KQ_PROPERTY(TagInstantRoomListObj, totalCount))
KQ_PROPERTIES(CreateInstantRoomInfo, KQ_PROPERTY(CreateInstantRoomInfo, name),
              KQ_SECRET_PROPERTY(CreateInstantRoomInfo, roomPassword),
              KQ_SECRET_PROPERTY(CreateInstantRoomInfo, chairPassword), KQ_PROPERTY(CreateInstantRoomInfo, verifyMode),
              KQ_PROPERTY(CreateInstantRoomInfo, meetingTemplate), KQ_PROPERTY(CreateInstantRoomInfo, meetingType),
              KQ_PROPERTY(CreateInstantRoomInfo, userList))

const MutableText& TagInstantRoomInfoObj::inviteCodeFormatStr() {
  return KeptInviteCodeText(m_inviteCodeFormatStr, inviteCode);
}

const std::shared_ptr<NSString>& TagInstantRoomInfoObj::dateStr() {
  if (!m_dateStr) m_dateStr = NSString::from(NSDateFormat::timeWithFormat("yyyy-MM-dd HH:mm", double(createTime)));
  return m_dateStr;
}
