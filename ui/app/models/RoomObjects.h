#pragma once
// Rooms as the front server lists them: a room's sample information, a room of the
// user's room list (a cached row) and the list. Main thread only.
#include <cstdint>
#include <memory>

#include "ui/app/models/TagRespondInfoObj.h"
#include "ui/foundation/models/BLDBModel.h"
#include "ui/foundation/support/KQTools.h"

class TagRoomSampleInfoObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(TagRoomSampleInfoObj)
  RespondRef rep = NewRespond();
  int64_t roomId = 0;
  int64_t companyId = 0;
  uint64_t meetingType = 0;
  MutableText roomName = NewText();
  MutableText roomDesc = NewText();
};

class TagRoomInfoObj final : public BLDBModel, public KQWebRoom {
 public:
  KQ_VALUE_OBJECT(TagRoomInfoObj)
  // Worked out on first read and kept (nil until then).
  const MutableText& inviteCodeFormatStr();
  void setInviteCodeFormatStr(MutableText text) { m_inviteCodeFormatStr = std::move(text); }

  int64_t webRoomId() const override { return roomId; }
  std::string webRoomNodeId() const override { return strRoomNodeID ? strRoomNodeID->utf8() : std::string(); }

  int64_t roomId = 0;
  MutableText strRoomNodeID = NewText();
  int64_t curUserCount = 0;
  int64_t maxUserCount = 0;
  int64_t userID = 0;
  MutableText roomName = NewText();
  MutableText inviteCode = NewText();
  MutableText m_inviteCodeFormatStr;
};

class TagRoomListObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(TagRoomListObj)
  RespondRef rep = NewRespond();
  MutableList roomList = NewList();  // of TagRoomInfoObj
  int64_t totalCount = 0;
};
