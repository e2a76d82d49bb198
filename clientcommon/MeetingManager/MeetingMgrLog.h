#pragma once
// Where the meeting manager's lines go: the stream logger at level 2 (the framework's
// module logger unless a test set another), each line led by its source's name, and
// the trace lines on standard output. Every line is masked before it is written:
// passwords, tokens, secrets and Authorization values never leave in clear.
class IWLog;

namespace meetingmanager {

// Sends lines to `log` instead of the module logger (null: back to it). The logger
// must outlive its use.
void SetMeetingMgrLogForTest(IWLog* log);
void MgrLog(const char* source, const char* format, ...) __attribute__((format(printf, 2, 3)));
void MgrTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace meetingmanager
