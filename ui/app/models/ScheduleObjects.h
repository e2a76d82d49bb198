#pragma once
// Scheduled meetings and their list. The dates and display texts are worked out from
// the planned times on first read and kept; isProcessing, once YES, stays YES, and a
// NO is worked out again against the current second on every read. Main thread only.
#include <cstdint>
#include <memory>

#include "platform/foundation/NSDate.h"
#include "ui/app/models/TagRespondInfoObj.h"

class TagScheduleInfoObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(TagScheduleInfoObj)
  const std::shared_ptr<NSDate>& startDate();
  const std::shared_ptr<NSDate>& endDate();
  const std::shared_ptr<NSString>& startTimeStr();  // "HH:mm"
  const std::shared_ptr<NSString>& endTimeStr();
  const std::shared_ptr<NSString>& weekStr();  // "Sunday" ... "Saturday"
  const std::shared_ptr<NSString>& dateStr();  // "Today" or "yyyy-MM-dd"
  bool isProcessing();
  const MutableText& inviteCodeFormatStr();
  // The text setters copy.
  void setInviteCodeFormatStr(const NSString* text);
  void setDateStr(const NSString* text);

  int64_t roomId = 0;
  MutableText roomName = NewText();
  int64_t hopeStartTime = 0;  // seconds since 1970
  int64_t hopeEndTime = 0;
  MutableText inviteCode = NewText();
  std::shared_ptr<NSDate> m_startDate;
  std::shared_ptr<NSDate> m_endDate;
  std::shared_ptr<NSString> m_startTimeStr;
  std::shared_ptr<NSString> m_endTimeStr;
  std::shared_ptr<NSString> m_weekStr;
  std::shared_ptr<NSString> m_dateStr;
  int8_t m_isProcessing = 0;
  MutableText m_inviteCodeFormatStr;
};

class TagScheduleListObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(TagScheduleListObj)
  RespondRef rep = NewRespond();
  MutableList scheduleList = NewList();  // of TagScheduleInfoObj
  int64_t recentDays = 0;
  int64_t pageSize = 0;
  int64_t totalCount = 0;
};
