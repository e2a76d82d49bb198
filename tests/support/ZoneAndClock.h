#pragma once
// Holds a test's process under a time zone and a language, or its wall clock at one
// instant, and puts them back afterwards.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/clock.h"
#include "platform/foundation/NSDate.h"

namespace testsupport {

// Runs the process under a time zone and a locale, and puts both back afterwards.
class ZoneScope {
 public:
  ZoneScope(const char* zone, const char* language = "en_US.UTF-8") {
    if (const char* tz = std::getenv("TZ")) m_tz = tz;
    if (const char* lang = std::getenv("LANGUAGE")) m_language = lang;
    setenv("TZ", zone, 1);
    setenv("LANGUAGE", language, 1);
    NSDate::resetSystemTimeZone();
  }
  ~ZoneScope() {
    if (m_tz.empty()) unsetenv("TZ");
    else setenv("TZ", m_tz.c_str(), 1);
    if (m_language.empty()) unsetenv("LANGUAGE");
    else setenv("LANGUAGE", m_language.c_str(), 1);
    NSDate::resetSystemTimeZone();
  }

 private:
  std::string m_tz, m_language;
};

// Moves the wall clock to `seconds` and holds it there.
class ClockAt {
 public:
  explicit ClockAt(double seconds) {
    platform::FreezeClockForTest();
    platform::AdvanceClockForTest(static_cast<int64_t>(seconds * 1e6) - static_cast<int64_t>(platform::WallUs()));
  }
  ~ClockAt() { platform::ResetClockForTest(); }
};

}  // namespace testsupport
