#pragma once
// The printf-style line callback modules hand their log to: (source path, line,
// format, arguments...).
#include <cstdarg>

using LineLogCallback = void (*)(const char* source, int line, const char* format, ...);

// Formats one line (cut at 1,023 bytes) and hands it to `log` as a plain "%s" argument,
// so the callback never reads the caller's format; nothing when `log` is null.
void ForwardLogLine(LineLogCallback log, const char* source, int line, const char* format, va_list args);
