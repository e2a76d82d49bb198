// The pending crash report a crash left on disk, read at the next start: parsed, its
// frames named through the binaries its maps list, and rendered.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/crash/CrashText.h"
#include "platform/crash/PendingCrash.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto crash = platform::ParsePendingCrash(text);
  if (!crash) return 0;
  if (crash->frames.size() > 128) __builtin_trap();
  const auto names = platform::SymboliseCrashFrames(crash->maps, crash->frames);
  if (names.size() != crash->frames.size()) __builtin_trap();
  const std::string rendered = platform::RenderCrashText(*crash, names);
  if (rendered.find("Date/Time:       ") == std::string::npos) __builtin_trap();
  return 0;
}
