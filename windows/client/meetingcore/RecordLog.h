#pragma once
// Log lines of the record readers. Until the client's log centre is set nothing is
// written, and nothing fails. Any thread may log; the sink is set by the owner while
// no reader runs and must outlive the calls made while it is set.
#include <cstdarg>

namespace meetingcore {

using RecordLogSink = void (*)(const char* line);

void SetRecordLogSink(RecordLogSink sink);
// printf-style line to the sink; nothing without one.
void RecordLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace meetingcore
