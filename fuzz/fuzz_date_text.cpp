// Date texts as meeting lists and server replies hand them in: any bytes, parsed with the
// lists' patterns, compared and shifted; what does not parse gives 0 or nil.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ui/foundation/support/NSDateFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  NSDateFormat::timeStrToTimeLongWithTimeString(text);
  NSDateFormat::toCurrentSecondWithTimeStr(text);
  static const char* const kPatterns[] = {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd", "HH:mm", "MM/dd/yyyy"};
  for (const char* pattern : kPatterns) {
    NSDateFormat::timeStrToGMT0Sp(text, pattern);
    NSDateFormat::timeStr(text, pattern);
    NSDateFormat::compareDate(text, "2026-12-15 10:00:00", pattern);
    NSDateFormat::timeInterval(3, text, pattern);
  }
  return 0;
}
