#pragma once
// Instants and their texts. An NSDate is a moment in seconds since 1970, the current one
// read from platform::WallUs (so the clock's test hook moves it). Formatting, parsing and
// calendar fields go through ICU with the Gregorian calendar and the process's locale
// (LANG) and time zone (TZ) unless a call names others.
// Threads: a date is immutable; a formatter belongs to one thread at a time.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/NSObject.h"

class NSDate final : public NSObject {
 public:
  static std::shared_ptr<NSDate> date();
  static std::shared_ptr<NSDate> dateWithTimeIntervalSince1970(double seconds);
  explicit NSDate(double seconds) : m_seconds(seconds) {}
  double timeIntervalSince1970() const { return m_seconds; }
  std::shared_ptr<NSDate> dateByAddingTimeInterval(double seconds) const;
  bool isEqual(const NSObject* other) const override;
  std::string description() const override;

  // The current moment in seconds since 1970.
  static double now();
  // Reads TZ again, as the platform's resetSystemTimeZone does.
  static void resetSystemTimeZone();
  // Counts the resets: formatters kept across calls are remade when it moves.
  static uint64_t timeZoneGeneration();

 private:
  double m_seconds;
};

// A formatter that carries a pattern (Unicode date-format pattern), and optionally a
// time zone id, a locale id and the AM and PM symbols.
class NSDateFormatter final {
 public:
  explicit NSDateFormatter(std::string_view pattern, std::string_view timeZone = {}, std::string_view locale = {});
  ~NSDateFormatter();
  NSDateFormatter(const NSDateFormatter&) = delete;
  NSDateFormatter& operator=(const NSDateFormatter&) = delete;

  void setAMPMSymbols(std::string_view am, std::string_view pm);
  std::string stringFromSeconds(double seconds) const;
  // nullopt when the whole text does not match the pattern.
  std::optional<double> secondsFromString(std::string_view text) const;
  // The AM or PM symbol of the formatter's locale for that moment.
  std::string amPmSymbol(double seconds) const;
  std::string amSymbol() const;
  std::string pmSymbol() const;
  // The moment in the locale's short time style (with its day period where it uses one).
  static std::string localeShortTimeText(double seconds);

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

// Gregorian calendar fields of a moment in the default time zone.
struct NSDateComponents {
  int year = 0;
  int month = 0;    // 1..12
  int day = 0;      // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int weekday = 0;  // 1 = Sunday ... 7 = Saturday
  int daysInMonth = 0;
};
NSDateComponents CalendarComponents(double seconds);
// The moment the day of `seconds` starts, local time.
double CalendarStartOfDay(double seconds);
// The same day at hour:minute:second, local time.
double CalendarDayAt(double seconds, int hour, int minute, int second);
