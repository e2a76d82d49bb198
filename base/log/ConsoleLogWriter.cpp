#include "base/log/ConsoleLogWriter.h"

#include <cstdio>

namespace Corvalink {
namespace {

// 0: no colour, 1 red, 3 yellow.
int ColourOf(LogLevel level) {
  switch (level) {
    case LOG_LEVEL_WARNING:
      return 3;
    case LOG_LEVEL_ERROR:
    case LOG_LEVEL_FATAL:
      return 1;
    default:
      return 0;
  }
}

}  // namespace

const char* LinuxConsoleLogWriter::GetColorCode(int colour) {
  switch (colour) {
    case 1:
      return "1";
    case 2:
      return "2";
    case 3:
      return "3";
    default:
      return "";
  }
}

void LinuxConsoleLogWriter::Write(const char* data, uint32_t length, LogLevel level) {
  const int colour = ColourOf(level);
  flockfile(stderr);
  if (colour) fprintf(stderr, "\x1b[0;3%sm", GetColorCode(colour));
  fwrite(data, length, 1, stderr);
  if (colour) fputs("\x1b[m", stderr);
  funlockfile(stderr);
}

}  // namespace Corvalink
