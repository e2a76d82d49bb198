#pragma once
// Interface log lines into the system log and, when the core's text logger exists, into
// the core's log. The text is always an argument of the logger, never its format.
// Threads: any.
#include <string>

class KQLogAdaptor {
 public:
  static void Log(const std::string& text);
  // printf-style; the built line is written as Log writes it, tagged "KQLogWithFormat:".
  static void LogWithFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
};
