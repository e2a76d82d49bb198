#include "ui/app/models/ScheduleObjects.h"

#include <cmath>

#include "ui/app/models/InviteCodeText.h"
#include "ui/foundation/support/NSDateFormat.h"

KQ_PROPERTIES(TagScheduleInfoObj, KQ_PROPERTY(TagScheduleInfoObj, roomId), KQ_PROPERTY(TagScheduleInfoObj, roomName),
              KQ_PROPERTY(TagScheduleInfoObj, hopeStartTime), KQ_PROPERTY(TagScheduleInfoObj, hopeEndTime),
              KQ_PROPERTY(TagScheduleInfoObj, inviteCode), KQ_NAMED_PROPERTY(TagScheduleInfoObj, "startDate", m_startDate),
              KQ_NAMED_PROPERTY(TagScheduleInfoObj, "endDate", m_endDate),
              KQ_NAMED_PROPERTY(TagScheduleInfoObj, "startTimeStr", m_startTimeStr),
              KQ_NAMED_PROPERTY(TagScheduleInfoObj, "endTimeStr", m_endTimeStr),
              KQ_NAMED_PROPERTY(TagScheduleInfoObj, "weekStr", m_weekStr),
              KQ_NAMED_PROPERTY(TagScheduleInfoObj, "dateStr", m_dateStr),
              KQ_NAMED_PROPERTY(TagScheduleInfoObj, "isProcessing", m_isProcessing),
              KQ_NAMED_PROPERTY(TagScheduleInfoObj, "inviteCodeFormatStr", m_inviteCodeFormatStr))
KQ_PROPERTIES(TagScheduleListObj, KQ_PROPERTY(TagScheduleListObj, rep), KQ_PROPERTY(TagScheduleListObj, scheduleList),
              KQ_PROPERTY(TagScheduleListObj, recentDays), KQ_PROPERTY(TagScheduleListObj, pageSize),
              KQ_PROPERTY(TagScheduleListObj, totalCount))

namespace {
std::shared_ptr<NSString> CopyOf(const NSString* text) { return text ? NSString::fromUTF16(text->utf16()) : nullptr; }
}  // namespace

const std::shared_ptr<NSDate>& TagScheduleInfoObj::startDate() {
  if (!m_startDate) m_startDate = NSDate::dateWithTimeIntervalSince1970(double(hopeStartTime));
  return m_startDate;
}

const std::shared_ptr<NSDate>& TagScheduleInfoObj::endDate() {
  if (!m_endDate) m_endDate = NSDate::dateWithTimeIntervalSince1970(double(hopeEndTime));
  return m_endDate;
}

const std::shared_ptr<NSString>& TagScheduleInfoObj::startTimeStr() {
  if (!m_startTimeStr) m_startTimeStr = NSString::from(NSDateFormat::timeWithFormat("HH:mm", double(hopeStartTime)));
  return m_startTimeStr;
}

const std::shared_ptr<NSString>& TagScheduleInfoObj::endTimeStr() {
  if (!m_endTimeStr) m_endTimeStr = NSString::from(NSDateFormat::timeWithFormat("HH:mm", double(hopeEndTime)));
  return m_endTimeStr;
}

const std::shared_ptr<NSString>& TagScheduleInfoObj::weekStr() {
  if (!m_weekStr) m_weekStr = NSString::from(NSDateFormat::getWeekfromDate(*startDate()));
  return m_weekStr;
}

const std::shared_ptr<NSString>& TagScheduleInfoObj::dateStr() {
  if (!m_dateStr) {
    const NSDate& start = *startDate();
    m_dateStr = NSString::from(NSDateFormat::isToday(start) ? std::string("Today")
                                                            : NSDateFormat::timeLineToDateTimes(start.timeIntervalSince1970()));
  }
  return m_dateStr;
}

bool TagScheduleInfoObj::isProcessing() {
  if (m_isProcessing) return true;
  // Whole seconds: a meeting whose planned end is the current second is still running.
  const double now = std::floor(NSDate::now());
  m_isProcessing = startDate()->timeIntervalSince1970() <= now && endDate()->timeIntervalSince1970() >= now;
  return m_isProcessing != 0;
}

const MutableText& TagScheduleInfoObj::inviteCodeFormatStr() {
  return KeptInviteCodeText(m_inviteCodeFormatStr, inviteCode);
}

void TagScheduleInfoObj::setInviteCodeFormatStr(const NSString* text) {
  m_inviteCodeFormatStr = text ? std::make_shared<NSMutableString>(text->utf16()) : nullptr;
}

void TagScheduleInfoObj::setDateStr(const NSString* text) { m_dateStr = CopyOf(text); }
