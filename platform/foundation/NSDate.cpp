/*
 * Keeps moments as seconds since 1970 and hands formatting, parsing and calendar arithmetic to
 * ICU, which counts in milliseconds, so values are scaled by 1000 at each crossing. A formatter
 * wraps one ICU format set up in its constructor; if that setup failed, its methods give empty
 * results. The calendar functions build a new Gregorian calendar per call and so follow the
 * current default time zone. Formatters keep the zone they were made with, which is why the reset
 * counter exists.
 */
#include "platform/foundation/NSDate.h"

#include <unicode/calendar.h>
#include <unicode/dtfmtsym.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <atomic>
#include <cmath>
#include <ctime>

#include "platform/clock.h"

namespace {

icu::UnicodeString U(std::string_view utf8) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}

std::string Utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// Named outright because a locale may prefer another calendar, which would change the year and
// month numbers. It starts with the default time zone; null means ICU could not make one.
std::unique_ptr<icu::Calendar> NewGregorian() {
  UErrorCode status = U_ZERO_ERROR;
  auto calendar = std::make_unique<icu::GregorianCalendar>(status);
  if (U_FAILURE(status)) return nullptr;
  return calendar;
}

}  // namespace

std::shared_ptr<NSDate> NSDate::date() { return std::make_shared<NSDate>(now()); }

std::shared_ptr<NSDate> NSDate::dateWithTimeIntervalSince1970(double seconds) {
  return std::make_shared<NSDate>(seconds);
}

std::shared_ptr<NSDate> NSDate::dateByAddingTimeInterval(double seconds) const {
  return std::make_shared<NSDate>(m_seconds + seconds);
}

bool NSDate::isEqual(const NSObject* other) const {
  auto date = dynamic_cast<const NSDate*>(other);
  return date && date->m_seconds == m_seconds;
}

std::string NSDate::description() const {
  // Zone and locale are fixed so the text does not vary with the user's settings: 0 seconds gives
  // "1970-01-01 00:00:00 +0000".
  NSDateFormatter formatter("yyyy-MM-dd HH:mm:ss xx", "UTC", "en_US_POSIX");
  return formatter.stringFromSeconds(m_seconds);
}

double NSDate::now() { return static_cast<double>(platform::WallUs()) / 1e6; }

namespace {
std::atomic<uint64_t> g_timeZoneGeneration{0};
}

void NSDate::resetSystemTimeZone() {
  tzset();
  icu::TimeZone::adoptDefault(icu::TimeZone::detectHostTimeZone());
  // Raised last, so whoever sees the new count and remakes a formatter already gets the new
  // default zone.
  g_timeZoneGeneration.fetch_add(1);
}

uint64_t NSDate::timeZoneGeneration() { return g_timeZoneGeneration.load(); }

// The format is null after a failed construction, so each use has to test it first.
struct NSDateFormatter::Impl {
  std::unique_ptr<icu::SimpleDateFormat> format;
};

NSDateFormatter::NSDateFormatter(std::string_view pattern, std::string_view timeZone, std::string_view locale)
    : m_impl(std::make_unique<Impl>()) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale where = locale.empty() ? icu::Locale::getDefault() : icu::Locale(std::string(locale).c_str());
  m_impl->format = std::make_unique<icu::SimpleDateFormat>(U(pattern), where, status);
  if (U_FAILURE(status)) {
    m_impl->format.reset();
    return;
  }
  // The replacement calendar takes over the format's zone. The order matters: the zone and the
  // leniency set below are stored in the calendar, and adopting it later would discard both.
  if (auto calendar = NewGregorian()) {
    calendar->setTimeZone(m_impl->format->getTimeZone());
    m_impl->format->adoptCalendar(calendar.release());
  }
  if (!timeZone.empty()) m_impl->format->adoptTimeZone(icu::TimeZone::createTimeZone(U(timeZone)));
  // Strict parsing refuses impossible dates such as 30 February instead of rolling them into
  // March.
  m_impl->format->setLenient(false);
}

// Defined here because destroying the unique_ptr needs the complete Impl.
NSDateFormatter::~NSDateFormatter() = default;

void NSDateFormatter::setAMPMSymbols(std::string_view am, std::string_view pm) {
  if (!m_impl->format) return;
  // The format exposes its symbols read-only, so a copy is changed and set back.
  icu::DateFormatSymbols symbols(*m_impl->format->getDateFormatSymbols());
  const icu::UnicodeString both[2] = {U(am), U(pm)};
  symbols.setAmPmStrings(both, 2);
  m_impl->format->setDateFormatSymbols(symbols);
}

std::string NSDateFormatter::stringFromSeconds(double seconds) const {
  if (!m_impl->format) return {};
  icu::UnicodeString text;
  m_impl->format->format(seconds * 1000.0, text);
  return Utf8(text);
}

std::optional<double> NSDateFormatter::secondsFromString(std::string_view text) const {
  if (!m_impl->format) return std::nullopt;
  const icu::UnicodeString input = U(text);
  icu::ParsePosition position(0);
  const UDate when = m_impl->format->parse(input, position);
  // Parsing may stop early without an error: "12:30x" against "HH:mm" ends at index 5 of 6, so the
  // end position is checked as well.
  if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
  return when / 1000.0;
}

std::string NSDateFormatter::amSymbol() const {
  if (!m_impl->format) return {};
  int32_t count = 0;
  const icu::UnicodeString* strings = m_impl->format->getDateFormatSymbols()->getAmPmStrings(count);
  return count > 0 ? Utf8(strings[0]) : std::string();
}

std::string NSDateFormatter::pmSymbol() const {
  if (!m_impl->format) return {};
  int32_t count = 0;
  const icu::UnicodeString* strings = m_impl->format->getDateFormatSymbols()->getAmPmStrings(count);
  return count > 1 ? Utf8(strings[1]) : std::string();
}

std::string NSDateFormatter::amPmSymbol(double seconds) const {
  if (!m_impl->format) return {};
  UErrorCode status = U_ZERO_ERROR;
  // Setting the time on the format's own calendar would alter shared state in a const method, so a
  // clone is used; it keeps the formatter's zone, which decides between morning and afternoon.
  std::unique_ptr<icu::Calendar> calendar(m_impl->format->getCalendar()->clone());
  calendar->setTime(seconds * 1000.0, status);
  const bool pm = calendar->get(UCAL_AM_PM, status) == UCAL_PM;
  return pm ? pmSymbol() : amSymbol();
}

std::string NSDateFormatter::localeShortTimeText(double seconds) {
  // Made anew on each call, so it follows the current default locale and zone without watching the
  // reset counter.
  std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort));
  if (!format) return {};
  icu::UnicodeString text;
  format->format(seconds * 1000.0, text);
  return Utf8(text);
}

NSDateComponents CalendarComponents(double seconds) {
  NSDateComponents parts;
  auto calendar = NewGregorian();
  // Without a calendar all fields stay 0, a month and day that no real date has.
  if (!calendar) return parts;
  UErrorCode status = U_ZERO_ERROR;
  calendar->setTime(seconds * 1000.0, status);
  parts.year = calendar->get(UCAL_YEAR, status);
  // ICU counts months from 0, so January arrives as 0 and leaves as 1.
  parts.month = calendar->get(UCAL_MONTH, status) + 1;
  parts.day = calendar->get(UCAL_DAY_OF_MONTH, status);
  parts.hour = calendar->get(UCAL_HOUR_OF_DAY, status);
  parts.minute = calendar->get(UCAL_MINUTE, status);
  parts.second = calendar->get(UCAL_SECOND, status);
  parts.weekday = calendar->get(UCAL_DAY_OF_WEEK, status);
  // This is the length of that very month: 29 for February 2024, 28 for February 2023.
  parts.daysInMonth = calendar->getActualMaximum(UCAL_DAY_OF_MONTH, status);
  return parts;
}

double CalendarDayAt(double seconds, int hour, int minute, int second) {
  auto calendar = NewGregorian();
  if (!calendar) return seconds;
  UErrorCode status = U_ZERO_ERROR;
  calendar->setTime(seconds * 1000.0, status);
  // Only the time fields are replaced, and getTime then works out the moment. In UTC, 90000.5 at
  // 0:00:00 gives 86400; clearing the milliseconds removes the half second. The calendar is
  // lenient, so hour 24 means the next midnight.
  calendar->set(UCAL_HOUR_OF_DAY, hour);
  calendar->set(UCAL_MINUTE, minute);
  calendar->set(UCAL_SECOND, second);
  calendar->set(UCAL_MILLISECOND, 0);
  const UDate when = calendar->getTime(status);
  return U_FAILURE(status) ? seconds : when / 1000.0;
}

double CalendarStartOfDay(double seconds) { return CalendarDayAt(seconds, 0, 0, 0); }
