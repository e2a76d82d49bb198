#pragma once
// Instant meetings: an invited user, a meeting with its derived display texts, its
// detail and list replies, and the request that creates one. Main thread only.
#include <cstdint>
#include <memory>

#include "ui/app/models/TagRespondInfoObj.h"

class TagInstantUserInfoObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(TagInstantUserInfoObj)
  int64_t userID = 0;
  MutableText name = NewText();
  MutableText nickName = NewText();
};

class TagInstantRoomInfoObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(TagInstantRoomInfoObj)
  // Each worked out on first read and kept (nil until then).
  const MutableText& inviteCodeFormatStr();
  void setInviteCodeFormatStr(MutableText text) { m_inviteCodeFormatStr = std::move(text); }
  // createTime as "yyyy-MM-dd HH:mm".
  const std::shared_ptr<NSString>& dateStr();

  MutableText name = NewText();
  int64_t creatorID = 0;
  uint64_t verifyMode = 1;
  int64_t maxUserCount = 0;
  int64_t meetingTemplate = 0;
  int64_t createTime = 0;  // seconds since 1970
  MutableText inviteCode = NewText();
  MutableText m_inviteCodeFormatStr;
  MutableList userInfoList = NewList();  // of TagInstantUserInfoObj
  std::shared_ptr<NSString> m_dateStr;
};

class TagInstantRoomDetailInfoObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(TagInstantRoomDetailInfoObj)
  RespondRef rep = NewRespond();
  std::shared_ptr<TagInstantRoomInfoObj> roomInfo = std::make_shared<TagInstantRoomInfoObj>();
};

class TagInstantRoomListObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(TagInstantRoomListObj)
  RespondRef rep = NewRespond();
  MutableList roomList = NewList();  // of TagInstantRoomInfoObj
  int64_t totalCount = 0;
};

class CreateInstantRoomInfo final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(CreateInstantRoomInfo)
  MutableText name = NewText();
  MutableText roomPassword = NewText();
  MutableText chairPassword = NewText();
  int32_t verifyMode = 0;
  int32_t meetingTemplate = 0;
  uint64_t meetingType = 0;
  MutableList userList = NewList();
};
