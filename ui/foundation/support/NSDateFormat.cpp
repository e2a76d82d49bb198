/*
 * Turns points in time into display text, parses text back into seconds, and answers calendar
 * questions such as the days between two times. Plain patterns go through Format and its
 * formatters kept per thread; parsing and texts with a Chinese day period make a formatter for
 * each call. Relative ages take their words from the string table or, in compareCurrentTime and
 * friendlyTime, from fixed Chinese text. Times are seconds since 1970 unless the parameter is
 * called ms. Text that cannot be parsed counts as 0 where a number is returned, while timeStr
 * gives null and timeInterval an empty text.
 */
#include "ui/foundation/support/NSDateFormat.h"

#include <cmath>
#include <map>
#include <mutex>

#include "platform/foundation/NSBundle.h"
#include "ui/foundation/support/UiLog.h"

namespace {

const char* const kDayPattern = "yyyy-MM-dd";
// "yyyy", not the week-based "YYYY": the last days of December stay in their year.
const char* const kFullTimePattern = "yyyy-MM-dd HH:mm:ss";
const char* const kAm = "上午";
const char* const kPm = "下午";

// Making an ICU formatter costs thirty times a formatting: each thread keeps one per
// pattern until the time zone is reset.
std::string Format(double seconds, const std::string& pattern) {
  // Callers can pass patterns of their own, so the map is bounded. Once it holds 32, the next call
  // empties it whole, even when its pattern is among them.
  constexpr size_t kMostPatterns = 32;
  thread_local std::map<std::string, std::unique_ptr<NSDateFormatter>> formatters;
  thread_local uint64_t generation = 0;
  const uint64_t now = NSDate::timeZoneGeneration();
  if (generation != now || formatters.size() >= kMostPatterns) {
    formatters.clear();
    generation = now;
  }
  auto& formatter = formatters[pattern];
  if (!formatter) formatter = std::make_unique<NSDateFormatter>(pattern);
  return formatter->stringFromSeconds(seconds);
}

std::string FormatChineseDayPeriod(double seconds, const std::string& pattern) {
  // A formatter of its own: setting the symbols on one from Format's map would change the texts of
  // later calls with that pattern.
  NSDateFormatter formatter(pattern);
  formatter.setAMPMSymbols(kAm, kPm);
  return formatter.stringFromSeconds(seconds);
}

std::optional<double> Parse(const std::string& text, const std::string& pattern, const char* zone = "") {
  return NSDateFormatter(pattern, zone).secondsFromString(text);
}

// The main bundle's default table in the preferred language (English when none fits).
std::string LocalizedFormat(const std::string& key) {
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<NSBundle>> languages;  // guarded by mutex
  const auto preferred = NSBundle::preferredLanguages();
  // Any Chinese preference, "zh-Hant" included, takes the zh-Hans folder.
  const std::string folder = !preferred.empty() && preferred.front().rfind("zh", 0) == 0 ? "zh-Hans" : "en";
  std::shared_ptr<NSBundle> language;
  {
    std::lock_guard<std::mutex> hold(mutex);
    auto found = languages.find(folder);
    // A folder that is not found is stored as null, so the search is made once per folder and the
    // key serves as the text from then on.
    if (found == languages.end()) {
      auto main = NSBundle::mainBundle();
      const std::string path = main ? main->pathForResource(folder, "lproj") : "";
      found = languages.emplace(folder, path.empty() ? nullptr : NSBundle::bundleWithPath(path)).first;
    }
    language = found->second;
  }
  auto text = language ? language->localizedString(key, "", "Localizable") : nullptr;
  return text ? text->utf8() : key;
}

// Puts the number in place of the text's one conversion ("%qu", "%d", "%ld"): the
// text comes from a table, so it is never used as a printf format.
std::string WithNumber(const std::string& text, long long number) {
  // Tried in this order, not by place in the text, and one conversion is replaced: "%qu秒前" with 42
  // becomes "42秒前". A text with none comes back unchanged.
  for (const char* conversion : {"%qu", "%llu", "%lld", "%ld", "%lu", "%d"}) {
    const auto at = text.find(conversion);
    if (at != std::string::npos)
      return text.substr(0, at) + std::to_string(number) + text.substr(at + std::char_traits<char>::length(conversion));
  }
  return text;
}

// The keys are themselves texts with a conversion, so a missing table still gives a readable age.
std::string Relative(const char* key, long long number) { return WithNumber(LocalizedFormat(key), number); }

}  // namespace

namespace NSDateFormat {

std::string timeIntervalToTimeStr(double seconds, const char* pattern) {
  // "HH", not "hh": without a day-period marker a 12-hour text is ambiguous.
  const std::string used = pattern ? pattern : "yyyy-MM-dd HH:mm";
  const std::string text = Format(seconds, used);
  // For the pattern "HH" alone the hour after midnight is 24: 00:30 gives "24", while "HH:mm"
  // still gives "00:30".
  if (used == "HH" && text == "00") return "24";
  return text;
}

std::string timeWithFormat(const char* pattern, double seconds) { return timeIntervalToTimeStr(seconds, pattern); }

std::string timeLineToDateTimes(double seconds) { return Format(seconds, kDayPattern); }

std::string getWeekfromDate(const NSDate& date) {
  static const char* const kNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday"};
  const int weekday = CalendarComponents(date.timeIntervalSince1970()).weekday;
  return weekday >= 1 && weekday <= 6 ? kNames[weekday - 1] : "Saturday";
}

bool isToday(const NSDate& date) {
  return timeLineToDateTimes(date.timeIntervalSince1970()) == timeLineToDateTimes(NSDate::now());
}

// The value is in whole seconds, rounded down, and the functions here that use it subtract seconds
// from it.
int64_t currentMilliSecond() { return static_cast<int64_t>(std::floor(NSDate::now())); }

NSDateRef dateFromLongTime(double seconds) { return NSDate::dateWithTimeIntervalSince1970(seconds); }

std::string gpsTimeToFormatByNow(int64_t seconds) {
  const int64_t age = currentMilliSecond() - seconds;
  // A time in the future has a negative age and also ends here. Further down the division drops
  // the remainder: an age of 7199 seconds shows as 1 hour.
  if (age <= 4) return LocalizedFormat("刚刚");
  if (age < 60) return Relative("%qu秒前", age);
  if (age < 3600) return Relative("%qu分钟前", age / 60);
  if (age < 86400) return Relative("%qu小时前", age / 3600);
  return Relative("%d天前", age / 86400);
}

std::string longTimeToFormatByNow(int64_t ms) {
  // Both sides in milliseconds: the input is milliseconds, the clock answers seconds.
  const int64_t nowMs = static_cast<int64_t>(std::floor(NSDate::now() * 1000.0));
  const int64_t age = (nowMs - ms) / 1000;
  if (age < 5) return LocalizedFormat("刚刚");
  if (age < 60) return Relative("%qu秒前", age);
  if (age < 3600) return Relative("%qu分钟前", age / 60);
  if (age < 86400) return Relative("%qu小时前", age / 3600);
  // 691200 seconds are 8 days, so 7 is the highest day count shown before the text for older
  // times.
  if (age < 691200) return Relative("%qu天前", age / 86400);
  return LocalizedFormat("更早");
}

std::string systemMessageTimeToFormatByNow(int64_t ms) { return Format(ms / 1000.0, "MM-dd hh:mm"); }

// ICU reserves ASCII letters alone, so the Chinese characters need no quotes. 15:05 on the third
// of June gives "06月03日下午03:05".
std::string longTimeToFormatDateTimeStr(int64_t ms) { return FormatChineseDayPeriod(ms / 1000.0, "MM月dd日aaahh:mm"); }

std::string dateTimeToFormatDateTimeStr(const NSDate& date) {
  return FormatChineseDayPeriod(date.timeIntervalSince1970(), "MM月dd日aaahh:mm");
}

std::string dateToFormatYearAndMontchStr(const NSDate& date) { return Format(date.timeIntervalSince1970(), "yyyy年MM月"); }

std::string timeToFormatDateTimeStr(const NSDate& date) {
  return FormatChineseDayPeriod(date.timeIntervalSince1970(), "aaa hh:mm");
}

std::string timeToFormatDateStr(const NSDate& date) { return Format(date.timeIntervalSince1970(), "yyyy年MM月dd日"); }

std::string currenttimeToFormatDateStr(const NSDate& date) { return Format(date.timeIntervalSince1970(), "HH:mm:ss"); }

std::string longTimeToFormatDateStr(double seconds) { return Format(seconds, "MM月dd日"); }

std::string longTimeToFormatTimeStr(int64_t ms) { return FormatChineseDayPeriod(ms / 1000.0, "aaahh:mm"); }

// The offset is client minus server, in seconds. With the clock at 1000 and the server at 940 it
// is 60; transformLocalTime(940, 60) gives 1000 and transformServerTime(1000, 60) gives 940. Both
// stop at 0 instead of going negative.
int64_t timeIntevalBetweenServerAndClient(int64_t serverTime) { return currentMilliSecond() - serverTime; }

int64_t transformLocalTime(int64_t time, int64_t offset) { return std::max<int64_t>(time + offset, 0); }

int64_t transformServerTime(int64_t time, int64_t offset) { return std::max<int64_t>(time - offset, 0); }

std::string getDateAndWeekStringFromDate(const NSDate& date) { return timeToFormatDateStr(date) + getWeekfromDate(date); }

NSDateRef getDateWithTimeInterval(double seconds, const NSDate& since) { return since.dateByAddingTimeInterval(seconds); }

bool IsDateBetweenInclusive(const NSDate& date, const NSDate& begin, const NSDate& end) {
  const double t = date.timeIntervalSince1970();
  return t >= begin.timeIntervalSince1970() && t <= end.timeIntervalSince1970();
}

// The last whole second of the date's day, which can serve as the end of an inclusive range.
NSDateRef getFullDateFromDate(const NSDate& date) {
  return NSDate::dateWithTimeIntervalSince1970(CalendarDayAt(date.timeIntervalSince1970(), 23, 59, 59));
}

std::string dateTimeToTimeLine(const NSDate& date) {
  return std::to_string(static_cast<long>(date.timeIntervalSince1970()));
}

std::string timeLineToDateTime(double seconds) { return Format(seconds, "yyyy-MM-dd hh:mm"); }

std::string compareCurrentTime(const NSDate& date) {
  const double age = NSDate::now() - date.timeIntervalSince1970();
  if (age < 60) return "刚刚";
  const long minutes = static_cast<long>(age / 60);
  if (minutes <= 59) return std::to_string(minutes) + "分钟前";
  // The limits are in minutes: 1440 make a day, 43200 a month of 30 days and 518400 a year of 12
  // such months, 360 days. An age of 100 days is 144000 minutes and shows as 3 months.
  if (minutes <= 1439) return std::to_string(minutes / 60) + "小时前";
  if (minutes <= 43199) return std::to_string(minutes / 1440) + "天前";
  if (minutes <= 518399) return std::to_string(minutes / 43200) + "月前";
  return std::to_string(minutes / 518400) + "年前";
}

std::string friendlyTime(const NSDate& date) {
  const double now = NSDate::now();
  const double then = date.timeIntervalSince1970();
  if (then >= now) return "刚刚";
  const long age = static_cast<long>(now - then);
  // Ages under an hour are settled before the calendar is asked, so 23:50 seen at 00:10 reads as
  // 20 minutes ago. Older times show the clock time, with the date if the day differs and the year
  // if that differs too.
  if (age <= 59) return std::to_string(age) + "秒前";
  if (age <= 3599) return std::to_string(age / 60) + "分钟前";
  if (timeLineToDateTimes(then) == timeLineToDateTimes(now)) return Format(then, "'今天 'H:mm");
  if (CalendarComponents(then).year == CalendarComponents(now).year) return Format(then, "M'月'd'日 'H:mm");
  return Format(then, "yyyy'年'M'月'd'日 'H:mm");
}

int64_t timeStrToGMT0Sp(const std::string& text, const std::string& pattern) {
  return static_cast<int64_t>(Parse(text, pattern, "GMT").value_or(0));
}

int64_t timeStrToTimeLongWithTimeString(const std::string& text, const std::string& pattern) {
  return static_cast<int64_t>(Parse(text, pattern).value_or(0));
}

// The zone is fixed here, so the result does not depend on the device's zone, unlike the overload
// that takes a pattern.
int64_t timeStrToTimeLongWithTimeString(const std::string& text) {
  return static_cast<int64_t>(Parse(text, kFullTimePattern, "Asia/Shanghai").value_or(0));
}

int64_t toCurrentSecondWithTimeStr(const std::string& text) {
  // The clock goes through the same text form as the argument, which drops its fraction of a
  // second. A past time gives a positive result.
  const auto now = Parse(Format(NSDate::now(), kFullTimePattern), kFullTimePattern).value_or(0);
  return static_cast<int64_t>(now - Parse(text, kFullTimePattern).value_or(0));
}

std::string currtentTimeWithFormat(const std::string& pattern) { return Format(NSDate::now(), pattern); }

int64_t curMonthDayCount() { return CalendarComponents(NSDate::now()).daysInMonth; }

int64_t curWeek() { return CalendarComponents(NSDate::now()).weekday; }

int64_t intervalDayNum(double start, double end) {
  // Days between the starts of the two days: calendar days, so a DST change does not
  // shorten one.
  const auto a = CalendarComponents(start), b = CalendarComponents(end);
  // Counts days with the year starting in March, so a leap day falls at its end: 1 March has doy 0
  // and 1 January 306 of the year before. An era is 400 years, or 146097 days. The count has no
  // 1970 origin, which cancels out in the subtraction below.
  const auto daysFromCivil = [](int y, int m, int d) {
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    return static_cast<int64_t>(era) * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy;
  };
  return daysFromCivil(b.year, b.month, b.day) - daysFromCivil(a.year, a.month, a.day);
}

NSDateRef timeStr(const std::string& text, const std::string& pattern) {
  const auto seconds = Parse(text, pattern);
  return seconds ? NSDate::dateWithTimeIntervalSince1970(*seconds) : nullptr;
}

std::string timeInterval(int64_t days, const std::string& text, const std::string& pattern) {
  const auto seconds = Parse(text, pattern);
  if (!seconds) return {};
  // A day is a fixed 86400 seconds here, not a calendar day as in intervalDayNum; negative days go
  // back.
  return Format(*seconds + static_cast<double>(days) * 86400.0, pattern);
}

// The sign is the reverse of a usual comparison: 1 when the first is earlier, -1 when it is later.
int64_t compareDate(const std::string& first, const std::string& second, const std::string& pattern) {
  const double a = Parse(first, pattern).value_or(0), b = Parse(second, pattern).value_or(0);
  return a < b ? 1 : a > b ? -1 : 0;
}

std::vector<std::string> getLastWeakDateFormat(const std::string& pattern, int64_t dayCount) {
  std::vector<std::string> days;
  const double now = NSDate::now();
  // Starts at 1, so today is left out and yesterday comes first; a count of 0 or less gives an
  // empty list.
  for (int64_t i = 1; i <= dayCount; ++i) {
    days.push_back(Format(now - static_cast<double>(i) * 86400.0, pattern));
    UiLogLine("dateString:%s:", days.back().c_str());
  }
  return days;
}

bool isThisYear(const NSDate& date) {
  return CalendarComponents(date.timeIntervalSince1970()).year == CalendarComponents(NSDate::now()).year;
}

int64_t weekIndex(const NSDate& date) {
  const int day = CalendarComponents(date.timeIntervalSince1970()).day;
  // Blocks of seven days from the first of the month, whatever the weekday: day 7 is in 1, day 8
  // in 2, day 28 in 4, and 29 to 31 in 5.
  return day <= 28 ? (day - 1) / 7 + 1 : 5;
}

NSDateComponents dateComponentsWithTime(double seconds) { return CalendarComponents(seconds); }

bool checkDateSetting24Hours() {
  NSDateFormatter symbols("a");
  const std::string shown = NSDateFormatter::localeShortTimeText(NSDate::now());
  const std::string am = symbols.amSymbol(), pm = symbols.pmSymbol();
  // An empty symbol would be found in any text, so it is ruled out first; otherwise a locale
  // without symbols would look like a 12-hour one.
  const bool hasAm = !am.empty() && shown.find(am) != std::string::npos;
  const bool hasPm = !pm.empty() && shown.find(pm) != std::string::npos;
  return !hasAm && !hasPm;
}

// The locale is fixed to en_US, so the marker does not follow the user's language.
std::string AMOrPMWithTime(double seconds) { return NSDateFormatter("a", "", "en_US").amPmSymbol(seconds); }

}  // namespace NSDateFormat
