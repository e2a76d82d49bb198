#pragma once
// Date texts of the home window's lists and the date helpers around them. Times are
// seconds since 1970 unless a name says milliseconds ("ms"). Every text follows the
// user's locale and time zone (LANG, TZ) and the Gregorian calendar unless a function
// names a zone or symbols. Relative texts ("刚刚", "%qu秒前", ...) are keys of the main
// bundle's default table "Localizable" in the preferred language.
// Threads: any; nothing is shared between calls.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NSDate.h"

using NSDateRef = std::shared_ptr<NSDate>;

namespace NSDateFormat {

// A null pattern means "yyyy-MM-dd HH:mm"; pattern "HH" shows midnight as "24".
std::string timeIntervalToTimeStr(double seconds, const char* pattern);
std::string timeWithFormat(const char* pattern, double seconds);
std::string timeLineToDateTimes(double seconds);  // "yyyy-MM-dd"
std::string getWeekfromDate(const NSDate& date);  // "Sunday" ... "Saturday"
bool isToday(const NSDate& date);

// The current time in whole seconds.
int64_t currentMilliSecond();
NSDateRef dateFromLongTime(double seconds);
std::string gpsTimeToFormatByNow(int64_t seconds);
std::string longTimeToFormatByNow(int64_t ms);
std::string systemMessageTimeToFormatByNow(int64_t ms);
std::string longTimeToFormatDateTimeStr(int64_t ms);
std::string dateTimeToFormatDateTimeStr(const NSDate& date);
std::string dateToFormatYearAndMontchStr(const NSDate& date);
std::string timeToFormatDateTimeStr(const NSDate& date);
std::string timeToFormatDateStr(const NSDate& date);
std::string currenttimeToFormatDateStr(const NSDate& date);
std::string longTimeToFormatDateStr(double seconds);
std::string longTimeToFormatTimeStr(int64_t ms);
int64_t timeIntevalBetweenServerAndClient(int64_t serverTime);
int64_t transformLocalTime(int64_t time, int64_t offset);
int64_t transformServerTime(int64_t time, int64_t offset);
std::string getDateAndWeekStringFromDate(const NSDate& date);
NSDateRef getDateWithTimeInterval(double seconds, const NSDate& since);
bool IsDateBetweenInclusive(const NSDate& date, const NSDate& begin, const NSDate& end);
NSDateRef getFullDateFromDate(const NSDate& date);
std::string dateTimeToTimeLine(const NSDate& date);
std::string timeLineToDateTime(double seconds);
std::string compareCurrentTime(const NSDate& date);
std::string friendlyTime(const NSDate& date);
// Parses: 0 when the text does not match the pattern.
int64_t timeStrToGMT0Sp(const std::string& text, const std::string& pattern);
int64_t timeStrToTimeLongWithTimeString(const std::string& text, const std::string& pattern);
// "yyyy-MM-dd HH:mm:ss" in Asia/Shanghai.
int64_t timeStrToTimeLongWithTimeString(const std::string& text);
// Seconds from the text ("yyyy-MM-dd HH:mm:ss", local) to now.
int64_t toCurrentSecondWithTimeStr(const std::string& text);
std::string currtentTimeWithFormat(const std::string& pattern);
int64_t curMonthDayCount();
int64_t curWeek();
int64_t intervalDayNum(double start, double end);
// nil when the text does not match the pattern.
NSDateRef timeStr(const std::string& text, const std::string& pattern);
std::string timeInterval(int64_t days, const std::string& text, const std::string& pattern);
int64_t compareDate(const std::string& first, const std::string& second, const std::string& pattern);
std::vector<std::string> getLastWeakDateFormat(const std::string& pattern, int64_t dayCount);
bool isThisYear(const NSDate& date);
int64_t weekIndex(const NSDate& date);
NSDateComponents dateComponentsWithTime(double seconds);
bool checkDateSetting24Hours();
std::string AMOrPMWithTime(double seconds);

}  // namespace NSDateFormat
