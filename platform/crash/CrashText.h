#pragma once
// A pending crash report as a readable crash log: process, date, exception, the crashed
// thread's frames named through the binaries' symbol tables and debug information
// (libdw, loaded at the addresses the report's maps give), and the loaded images.
//
// The date line reads "Date/Time:" and the crash time, in UTC, as a 25-character
// "yyyy-MM-dd HH:mm:ss +0000" starting 17 characters after the "D"; readers rewrite
// those 25 characters in place.
//
// Threads: any; each call opens its own libdw session.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/crash/PendingCrash.h"

namespace platform {

constexpr size_t kCrashDateOffset = 17;
constexpr size_t kCrashDateLength = 25;

struct CrashFrameName {
  std::string module;    // file name of the binary; "???" outside any
  std::string function;  // demangled; "" when no symbol covers the address
  uint64_t offset = 0;   // from the function's start
  std::string source;    // "file.cpp:12" when line information exists
};

// One name per address. Return addresses (all frames but the first) are looked up one
// byte back, inside the calling instruction.
std::vector<CrashFrameName> SymboliseCrashFrames(const std::string& maps, const std::vector<uint64_t>& frames);

// The crash log; `frames` as SymboliseCrashFrames answered (missing names print raw).
std::string RenderCrashText(const PendingCrash& crash, const std::vector<CrashFrameName>& frames);

// The UTC time as "yyyy-MM-dd HH:mm:ss +0000" (25 characters).
std::string CrashDateText(int64_t seconds);

}  // namespace platform
