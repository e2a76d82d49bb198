#pragma once
// The conference core's one text logger. It may be absent: then nothing is logged and
// nothing else changes. Whoever owns the core sets it (from the framework's logger
// factory) and clears it before the logger goes.
//
// Threads: any thread may log; the pointer is atomic, and the logger outlives every
// log call made while it is set (the owner clears it only once the core is quiet).
#include <cstdarg>

class IWLog;

namespace meetingcore {

void SetCoreLog(IWLog* log);
IWLog* GetCoreLog();
// printf-style line through the logger; nothing without one.
void CoreLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace meetingcore
