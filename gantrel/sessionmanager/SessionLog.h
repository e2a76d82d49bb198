#pragma once
// The one road of the session manager's log lines. Until the process wires a sink
// (SetSessLogSink), records are dropped. The sink is called on the logging thread and
// must be safe to call from any thread; it may be swapped at any time.
#include <cstdint>

// Logger names: the session manager, listen manager, application registry and raw
// applications write to "KQNet"; the payload security modes to "Gantrel".
inline constexpr const char* kSessLoggerKQNet = "KQNet";
inline constexpr const char* kSessLoggerGantrel = "Gantrel";

// Levels as the stream logger counts them.
enum SessLogLevel : int { SESS_LOG_INFO = 1, SESS_LOG_TRACE = 2, SESS_LOG_WARN = 3, SESS_LOG_ERROR = 4 };

// logger, level, source file base name, line, the formatted text.
typedef void (*SessLogSink)(const char* logger, int level, const char* file, int line, const char* text);

void SetSessLogSink(SessLogSink sink);

// Formats and hands one record to the sink; `file` may be a full path (its base name
// is passed on).
void SessLog(const char* logger, int level, const char* file, int line, const char* fmt, ...)
    __attribute__((format(printf, 5, 6)));

#define SESS_LOG(level, ...) SessLog(kSessLoggerKQNet, (level), __FILE__, __LINE__, __VA_ARGS__)
#define SESS_LOG_GANTREL(level, ...) SessLog(kSessLoggerGantrel, (level), __FILE__, __LINE__, __VA_ARGS__)
