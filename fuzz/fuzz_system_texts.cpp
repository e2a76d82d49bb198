// The system's self-descriptions as /etc/os-release, /proc/cpuinfo and /proc/meminfo and
// a kernel release hand them in: any bytes, read for the keys the reports use and made
// into the report's texts.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/system_texts.h"
#include "windows/client/base/ReportSysInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const char* key : {"NAME", "VERSION_ID", "PRETTY_NAME", ""}) platform::OsReleaseValue(text, key);
  for (const char* key : {"model name", "MemTotal", "processor", ""}) platform::ColonValue(text, key);
  platform::LeadingNumbers(text, 9);
  kqcommon::OsInfoText(text, text);
  kqcommon::OsVersionNumbersText(text, text);
  return 0;
}
