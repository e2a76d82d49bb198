#pragma once
// The record readers' text logger. It may be absent: then nothing is logged and
// nothing else changes. Whoever owns the client core sets it (from the framework's
// logger factory) and clears it before the logger goes.
//
// Threads: any thread may log; the pointer is atomic, and the logger outlives every
// log call made while it is set.
#include <cstdarg>

class IWLog;

namespace meetingcore {

void SetRecordLog(IWLog* log);
// printf-style line through the logger; nothing without one.
void RecordLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace meetingcore
