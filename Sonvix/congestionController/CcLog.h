#pragma once
// The congestion-control code logs through one printf-like callback that its user
// installs (levels 1 INFO to 5 FATAL, as the stream logger counts them). Until one is
// installed, lines are dropped. Any thread may log; the callback may be swapped at any
// time and must itself be safe to call from any thread.

namespace bitrate_controller {

enum CcLogLevel : int { CC_LOG_INFO = 1, CC_LOG_TRACE = 2, CC_LOG_WARNING = 3, CC_LOG_ERROR = 4, CC_LOG_FATAL = 5 };

// level, the formatted text.
typedef void (*CcLogCallback)(int level, const char* text);

void SetCcLogCallback(CcLogCallback callback);
CcLogCallback GetCcLogCallback();

void CcLog(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace bitrate_controller
