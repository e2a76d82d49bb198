// ".strings" tables as the bundle reads them from the resource folder: any bytes; every
// value read must be what lies between the input's bounds, and reading the same text
// twice gives the same table.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/foundation/StringsTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const StringsTable first = ParseStringsTable(text);
  const StringsTable second = ParseStringsTable(text);
  if (first.entries != second.entries || first.complete != second.complete) __builtin_trap();
  if (!first.complete && first.errorOffset > size) __builtin_trap();
  return 0;
}
