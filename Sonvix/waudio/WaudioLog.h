#pragma once
// The waudio module's log: one printf-style callback set when the AV device module
// starts; without one nothing is logged. Any thread may log.
#include <cstdarg>

namespace waudio {

using LogCallback = void (*)(const char* file, int line, const char* format, va_list args);

void SetLogCallback(LogCallback callback);
void Log(const char* file, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));

}  // namespace waudio

#define WAUDIO_LOG(...) ::waudio::Log(__FILE__, __LINE__, __VA_ARGS__)
