#pragma once
// One line of a tool's output, flushed at once: the programs that drive the tools read
// them as they come.
#include <cstdarg>
#include <cstdio>

namespace tools {

inline void PrintLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline void PrintLine(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::printf("\n");
  std::fflush(stdout);
}

}  // namespace tools
