#pragma once
// The waudiofilter module's log: one printf-style callback (source file, line, format,
// arguments) set when the AV device module starts; with none, nothing is logged. Any
// thread may log; the callback is swapped atomically.
#include <cstdarg>

using WAudioFilterLogCallback = void (*)(const char* file, int line, const char* format, va_list args);

namespace audio_filter {

void SetFilterLogCallback(WAudioFilterLogCallback callback);
WAudioFilterLogCallback GetFilterLogCallback();
void FilterLog(const char* file, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));

}  // namespace audio_filter

#define WAUDIOFILTER_LOG(...) ::audio_filter::FilterLog(__FILE__, __LINE__, __VA_ARGS__)
