#pragma once
// The congestion-control code logs through one printf-like callback that its user
// installs (levels 1 INFO to 5 FATAL, as the stream logger counts them). Until one is
// installed, and again once it is taken away, the default writes to the stream logger
// "AVQuality" by the same rules: the text is formatted into 1,024 bytes, and a level
// outside 1 to 5 or below the logger's level is dropped. Any thread may log; the
// callback may be swapped at any time and must itself be safe to call from any thread.
#include <cstdarg>

namespace bitrate_controller {

enum CcLogLevel : int { CC_LOG_INFO = 1, CC_LOG_TRACE = 2, CC_LOG_WARNING = 3, CC_LOG_ERROR = 4, CC_LOG_FATAL = 5 };

inline constexpr const char* kCcDefaultLoggerName = "AVQuality";
// The longest text of one line, its closing zero included.
inline constexpr int kCcLogTextBytes = 1024;

// level, source file, line, format and its arguments.
typedef void (*CcLogCallback)(int level, const char* file, int line, const char* format, va_list args);

// Null puts the default back.
void SetCcLogCallback(CcLogCallback callback);
// The installed callback; null while the default writes.
CcLogCallback GetCcLogCallback();

void CcLogWrite(int level, const char* file, int line, const char* format, ...) __attribute__((format(printf, 4, 5)));

// The default: "AVQuality" of the process's stream-log manager, registered there on
// first use (file output, level 2) unless a logger of that name exists already.
void CcLogToDefaultLogger(int level, const char* file, int line, const char* format, va_list args);

}  // namespace bitrate_controller

#define CC_LOG(level, ...) ::bitrate_controller::CcLogWrite((level), __FILE__, __LINE__, __VA_ARGS__)
