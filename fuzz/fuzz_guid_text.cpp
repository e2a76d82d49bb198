// GUID texts as file lists and the windows hand them in: any bytes, read as UTF-8. A text
// that parses gives what strtoul reads from each of its first eleven fields and prints
// back to a text that parses to the same GUID; one that does not leaves the GUID as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ui/bridges/conversions/GuidText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto text = NSString::from(std::string_view(reinterpret_cast<const char*>(data), size));
  GUID sentinel;
  std::memset(&sentinel, 0x5A, sizeof sentinel);
  GUID guid = sentinel;
  if (!NSStringToGuid(text.get(), guid)) {
    if (guid != sentinel) __builtin_trap();
    return 0;
  }
  // The fields as strtoul reads them (a parsed text is ASCII up to its eleventh field).
  const std::string bytes = text->utf8();
  unsigned long fields[11];
  size_t start = 0;
  for (unsigned long& field : fields) {
    const size_t end = std::min(bytes.find(',', start), bytes.size());
    field = std::strtoul(bytes.substr(start, end - start).c_str(), nullptr, 16);
    start = end + 1;
  }
  if (guid.Data1 != fields[0] || guid.Data2 != fields[1] || guid.Data3 != fields[2]) __builtin_trap();
  for (int i = 0; i < 8; ++i)
    if (guid.Data4[i] != fields[3 + i]) __builtin_trap();
  auto printed = NSMutableString::make();
  GuidToNSString(guid, printed.get());
  GUID again = sentinel;
  if (!NSStringToGuid(printed.get(), again) || again != guid) __builtin_trap();
  return 0;
}
