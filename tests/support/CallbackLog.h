#pragma once
// The lines a module's printf-style log callback receives, for the tests of modules that
// log through a plain function pointer (there is no object to capture). One store per
// test program; any thread may log.
#include <cstdarg>
#include <cstddef>
#include <string>
#include <vector>

namespace testsupport {

// Callbacks of the two shapes the modules take: "source: text", and the text alone.
void LogSourceLine(const char* source, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));
void LogFileLineV(const char* file, int line, const char* format, va_list args);

// Returns the lines kept so far and forgets them.
std::vector<std::string> TakeCallbackLog();
// The number of lines kept that contain `part`.
size_t CountCallbackLog(const std::string& part);

}  // namespace testsupport
