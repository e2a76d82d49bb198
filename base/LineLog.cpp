#include "base/LineLog.h"

#include <cstdio>

void ForwardLogLine(LineLogCallback log, const char* source, int line, const char* format, va_list args) {
  if (!log) return;
  char text[1024];
  vsnprintf(text, sizeof text, format, args);
  log(source, line, "%s", text);
}
