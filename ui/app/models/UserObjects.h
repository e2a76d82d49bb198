#pragma once
// The signed-in user's account, presence-platform authorisation, mobile binding, the
// request to edit the user's details, and the functions granted to the user. Main
// thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "ui/app/models/TagRespondInfoObj.h"

class TagUserInfoObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(TagUserInfoObj)
  RespondRef rep = NewRespond();
  MutableText userName = NewText();
  MutableText userPwd = NewText();
  MutableText userLevel = NewText();
  int64_t userId = 0;
  MutableText telephone = NewText();
  MutableText mobile = NewText();
  MutableText sex = NewText();
  MutableText email = NewText();
  MutableText displayName = NewText();
  int64_t companyId = 0;
  MutableText address = NewText();
  MutableText depName = NewText();
};

class TagPaasAuthInfoObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(TagPaasAuthInfoObj)
  RespondRef rep = NewRespond();
  MutableText appId = NewText();
  MutableText token = NewText();
  MutableDict terminalInfo = NewDict();
};

class TagMobileAvailableObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(TagMobileAvailableObj)
  RespondRef rep = NewRespond();
  int8_t hadBind = 0;
};

class EditUserInfoObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(EditUserInfoObj)
  MutableText userName = NewText();
  int32_t sex = 0;
  MutableText nickName = NewText();
  MutableText telephone = NewText();
  MutableText mobile = NewText();
  MutableText email = NewText();
  MutableText address = NewText();
};

// Each answer scans userFunction once and is kept in userFunctionDict under the
// function's name; a later change of the list is seen once that entry is removed.
class TagUserFunctionObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(TagUserFunctionObj)
  static constexpr const char* kScheduleMeeting = "schedule_meeting";
  static constexpr const char* kMeetingNow = "meeting_now";
  static constexpr const char* kOnlineCall = "online_call";

  bool isScheduleMeeting() { return answer(kScheduleMeeting, scheduleMeeting); }
  bool isMeetingNow() { return answer(kMeetingNow, meetingNow); }
  bool isOnlineCall() { return answer(kOnlineCall, onlineCall); }

  RespondRef rep = NewRespond();
  MutableList userFunction = NewList();  // of texts
  int8_t scheduleMeeting = 0;
  int8_t meetingNow = 0;
  int8_t onlineCall = 0;
  MutableDict userFunctionDict = NewDict();

 private:
  bool answer(const char* name, int8_t& flag);
};
