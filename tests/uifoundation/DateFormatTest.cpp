#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "tests/support/ZoneAndClock.h"
#include "ui/foundation/support/NSDateFormat.h"

namespace {

using testsupport::ClockAt;
using testsupport::ZoneScope;

// Instants around New Year, the midnights of the three zones, New York's DST changes of
// 2024, and a spread over 2000..2035.
std::vector<int64_t> Instants() {
  std::vector<int64_t> out;
  const int64_t newYear2024 = 1704067200;  // 2024-01-01 00:00 UTC
  for (int day = -3; day <= 3; ++day)
    for (int64_t zoneShift : {0, -8 * 3600, 5 * 3600, 4 * 3600})
      for (int64_t nudge : {-61, -60, -1, 0, 1, 60})
        out.push_back(newYear2024 + day * 86400 + zoneShift + nudge);
  for (int64_t change : {int64_t{1710054000}, int64_t{1730613600}})  // 2024-03-10 07:00, 2024-11-03 06:00 UTC
    for (int64_t nudge = -6 * 3600; nudge <= 6 * 3600; nudge += 1800) out.push_back(change + nudge);
  uint64_t state = 12345;
  while (out.size() < 500) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    out.push_back(946684800 + static_cast<int64_t>((state >> 16) % (36ull * 365 * 86400)));
  }
  return out;
}

// `date -d @T +FORMAT` for every instant, one run per zone.
std::vector<std::string> DateCommand(const char* zone, const std::vector<int64_t>& instants, const char* format) {
  const std::string file = ::testing::TempDir() + "date_instants.txt";
  {
    std::ofstream out(file);
    for (int64_t t : instants) out << "@" << t << "\n";
  }
  const std::string command = std::string("TZ=") + zone + " LC_ALL=C date -f " + file + " '+" + format + "'";
  std::vector<std::string> lines;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return lines;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) {
    std::string line(buffer);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    lines.push_back(line);
  }
  pclose(pipe);
  return lines;
}

}  // namespace

TEST(DateFormatTest, ListTextsMatchTheDateCommandInThreeZones) {
  static const char* const kWeekdays[] = {"", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
  const auto instants = Instants();
  for (const char* zone : {"UTC", "Asia/Shanghai", "America/New_York"}) {
    SCOPED_TRACE(zone);
    ZoneScope scope(zone);
    const auto expected = DateCommand(zone, instants, "%H:%M|%Y-%m-%d %H:%M|%Y-%m-%d|%u");
    ASSERT_EQ(expected.size(), instants.size());
    for (size_t i = 0; i < instants.size(); ++i) {
      const double t = static_cast<double>(instants[i]);
      const auto date = NSDate::dateWithTimeIntervalSince1970(t);
      const std::string got = NSDateFormat::timeWithFormat("HH:mm", t) + "|" +
                              NSDateFormat::timeWithFormat("yyyy-MM-dd HH:mm", t) + "|" +
                              NSDateFormat::timeLineToDateTimes(t) + "|" + NSDateFormat::getWeekfromDate(*date);
      const std::string& line = expected[i];
      const std::string want = line.substr(0, line.rfind('|') + 1) + kWeekdays[line.back() - '0'];
      ASSERT_EQ(got, want) << "at @" << instants[i];
    }
  }
}

// Times the 32-bit clock cannot hold: before 1970 (New York's and Shanghai's old DST
// rules) and after January 2038 (New York's rule carried forward).
TEST(DateFormatTest, ListTextsBefore1970AndAfter2038MatchTheDateCommand) {
  static const char* const kWeekdays[] = {"", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
  std::vector<int64_t> instants;
  // The start of 1970 and noon UTC of the other days; a day and a half on each side.
  for (int64_t base : {int64_t{0}, int64_t{-2208945600},  // 1970-01-01, 1900-01-01
                       int64_t{-318254400},               // 1959-12-01
                       int64_t{-242222400},               // 1962-04-29, New York's spring change
                       int64_t{-100094400},               // 1966-10-30, its autumn change
                       int64_t{515592000},                // 1986-05-04, Shanghai's first DST day
                       int64_t{2147483647}, int64_t{2147483648},
                       int64_t{2183630400},               // 2039-03-13
                       int64_t{2215080000},               // 2040-03-11, New York's spring change
                       int64_t{2235643200},               // 2040-11-04, its autumn change
                       int64_t{4102488000}})              // 2100-01-01
    for (int64_t nudge = -36 * 3600; nudge <= 36 * 3600; nudge += 1800 + 7) instants.push_back(base + nudge);
  for (const char* zone : {"UTC", "Asia/Shanghai", "America/New_York"}) {
    SCOPED_TRACE(zone);
    ZoneScope scope(zone);
    const auto expected = DateCommand(zone, instants, "%H:%M|%Y-%m-%d %H:%M|%Y-%m-%d|%u");
    ASSERT_EQ(expected.size(), instants.size());
    for (size_t i = 0; i < instants.size(); ++i) {
      const double t = static_cast<double>(instants[i]);
      const auto date = NSDate::dateWithTimeIntervalSince1970(t);
      const std::string got = NSDateFormat::timeWithFormat("HH:mm", t) + "|" +
                              NSDateFormat::timeWithFormat("yyyy-MM-dd HH:mm", t) + "|" +
                              NSDateFormat::timeLineToDateTimes(t) + "|" + NSDateFormat::getWeekfromDate(*date);
      const std::string& line = expected[i];
      const std::string want = line.substr(0, line.rfind('|') + 1) + kWeekdays[line.back() - '0'];
      ASSERT_EQ(got, want) << "at @" << instants[i];
    }
  }
}

TEST(DateFormatTest, MidnightAndTheDefaultPattern) {
  ZoneScope scope("Asia/Shanghai");
  const double midnight = 1709308800;  // 2024-03-02 00:00 in Shanghai
  const struct {
    const char* pattern;
    double at;
    const char* text;
  } cases[] = {
      {"HH", midnight, "24"},
      {"HH:mm", midnight, "00:00"},
      {"HH", midnight + 3600, "01"},
      // 24-hour by default: 13:05 is not shown as 01:05.
      {nullptr, midnight + 13 * 3600 + 5 * 60, "2024-03-02 13:05"},
      {nullptr, midnight + 1 * 3600 + 5 * 60, "2024-03-02 01:05"},
  };
  for (const auto& c : cases) EXPECT_EQ(NSDateFormat::timeIntervalToTimeStr(c.at, c.pattern), c.text) << c.at;
}

TEST(DateFormatTest, TodayFollowsTheLocalZone) {
  for (const char* zone : {"UTC", "Asia/Shanghai", "America/New_York"}) {
    SCOPED_TRACE(zone);
    ZoneScope scope(zone);
    const double midnight = CalendarStartOfDay(1710100000);  // a local midnight just after the DST change
    ClockAt now(midnight + 3600 * 10);
    EXPECT_TRUE(NSDateFormat::isToday(*NSDate::dateWithTimeIntervalSince1970(midnight + 30 * 60)));
    EXPECT_FALSE(NSDateFormat::isToday(*NSDate::dateWithTimeIntervalSince1970(midnight - 60)));
    EXPECT_TRUE(NSDateFormat::isToday(*NSDate::date()));
  }
}

TEST(DateFormatTest, EveryWeekdayHasItsName) {
  ZoneScope scope("UTC");
  const char* const names[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  const double sunday = 1704585600;  // 2024-01-07
  for (int day = 0; day < 7; ++day)
    EXPECT_EQ(NSDateFormat::getWeekfromDate(*NSDate::dateWithTimeIntervalSince1970(sunday + day * 86400 + 43200)),
              names[day]);
}

TEST(DateFormatTest, ParsesKeepTheCalendarYearAtNewYear) {
  ZoneScope scope("UTC");
  const struct {
    const char* text;
    int64_t shanghai;
    int64_t utc;
  } cases[] = {
      {"2024-12-30 10:00:00", 1735524000, 1735552800},  // week-based year would be 2025
      {"2024-12-31 23:59:59", 1735660799, 1735689599},
      {"2025-01-01 00:00:00", 1735660800, 1735689600},
      {"2021-01-01 12:00:00", 1609473600, 1609502400},  // week-based year would be 2020
      {"2021-01-03 08:00:00", 1609632000, 1609660800},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(NSDateFormat::timeStrToTimeLongWithTimeString(c.text), c.shanghai);
    ClockAt now(static_cast<double>(c.utc) + 90);
    EXPECT_EQ(NSDateFormat::toCurrentSecondWithTimeStr(c.text), 90);
  }
  EXPECT_EQ(NSDateFormat::timeStrToTimeLongWithTimeString("not a date"), 0);
  EXPECT_EQ(NSDateFormat::timeStrToGMT0Sp("2024-12-31 23:59", "yyyy-MM-dd HH:mm"), 1735689540);
}

TEST(DateFormatTest, RelativeTextsAtTheirBoundaries) {
  ZoneScope scope("UTC", "zh_CN");
  const double now = 1735689600;
  ClockAt clock(now);
  const int64_t nowS = static_cast<int64_t>(now);
  const struct {
    int64_t age;
    const char* seconds;       // gpsTimeToFormatByNow, input in seconds
    const char* milliseconds;  // longTimeToFormatByNow, input in milliseconds
  } cases[] = {
      {0, "刚刚", "刚刚"},
      {4, "刚刚", "刚刚"},
      {5, "5秒前", "5秒前"},
      {59, "59秒前", "59秒前"},
      {60, "1分钟前", "1分钟前"},
      {3599, "59分钟前", "59分钟前"},
      {3600, "1小时前", "1小时前"},
      {86399, "23小时前", "23小时前"},
      {86400, "1天前", "1天前"},
      {691199, "7天前", "7天前"},
      {691200, "8天前", "更早"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.age);
    EXPECT_EQ(NSDateFormat::gpsTimeToFormatByNow(nowS - c.age), c.seconds);
    EXPECT_EQ(NSDateFormat::longTimeToFormatByNow((nowS - c.age) * 1000), c.milliseconds);
  }
  ZoneScope english("UTC", "en_US");
  EXPECT_EQ(NSDateFormat::longTimeToFormatByNow((nowS - 120) * 1000), "2 min ago");
}

TEST(DateFormatTest, FixedPatternsOfTheHelpers) {
  ZoneScope scope("Asia/Shanghai");
  const double t = 1709356500;  // 2024-03-02 13:15 in Shanghai, a Saturday
  const auto date = NSDate::dateWithTimeIntervalSince1970(t);
  EXPECT_EQ(NSDateFormat::dateTimeToFormatDateTimeStr(*date), "03月02日下午01:15");
  EXPECT_EQ(NSDateFormat::longTimeToFormatTimeStr(static_cast<int64_t>(t) * 1000), "下午01:15");
  EXPECT_EQ(NSDateFormat::timeToFormatDateTimeStr(*date), "下午 01:15");
  EXPECT_EQ(NSDateFormat::getDateAndWeekStringFromDate(*date), "2024年03月02日Saturday");
  EXPECT_EQ(NSDateFormat::dateToFormatYearAndMontchStr(*date), "2024年03月");
  EXPECT_EQ(NSDateFormat::currenttimeToFormatDateStr(*date), "13:15:00");
  EXPECT_EQ(NSDateFormat::AMOrPMWithTime(t), "PM");
  EXPECT_EQ(NSDateFormat::getFullDateFromDate(*date)->timeIntervalSince1970(), 1709395199);
  EXPECT_EQ(NSDateFormat::intervalDayNum(t, t + 86400 * 3 - 14 * 3600), 2);
  EXPECT_EQ(NSDateFormat::weekIndex(*date), 1);
  EXPECT_EQ(NSDateFormat::transformServerTime(5, 10), 0);
  EXPECT_EQ(NSDateFormat::compareDate("2024-03-01", "2024-03-02", "yyyy-MM-dd"), 1);
  EXPECT_EQ(NSDateFormat::compareDate("2024-03-02", "2024-03-01", "yyyy-MM-dd"), -1);
  EXPECT_EQ(NSDateFormat::timeInterval(2, "2024-02-28", "yyyy-MM-dd"), "2024-03-01");
  ClockAt now(t);
  EXPECT_EQ(NSDateFormat::curMonthDayCount(), 31);
  EXPECT_EQ(NSDateFormat::curWeek(), 7);
  EXPECT_EQ(NSDateFormat::getLastWeakDateFormat("MM-dd", 2), (std::vector<std::string>{"03-01", "02-29"}));
  EXPECT_EQ(NSDateFormat::compareCurrentTime(*NSDate::dateWithTimeIntervalSince1970(t - 2 * 3600)), "2小时前");
  EXPECT_EQ(NSDateFormat::friendlyTime(*NSDate::dateWithTimeIntervalSince1970(t - 2 * 3600)), "今天 11:15");
  EXPECT_EQ(NSDateFormat::friendlyTime(*NSDate::dateWithTimeIntervalSince1970(t - 40 * 86400)), "1月22日 13:15");
}
