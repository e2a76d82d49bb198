#pragma once
// Where the web request component's lines go: the module's text logger (the framework's
// module logger unless a test set another), and the trace lines on standard output.
// Secret values are masked before a line is written anywhere.
#include <string>

class IWLog;

namespace webrequest {

// Sends lines to `log` instead of the module logger (null: back to the module logger).
// The logger must outlive its use.
void SetWebRequestLogForTest(IWLog* log);
void WebRequestLog(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Holds the module logger for this thread's lines while it lives: a request's lines then
// take the logger once, not once per line (its reference count shares the logger's lock
// with its writes, which every request thread contends for).
class ScopedModuleLog {
 public:
  ScopedModuleLog();
  ~ScopedModuleLog();
  ScopedModuleLog(const ScopedModuleLog&) = delete;
  ScopedModuleLog& operator=(const ScopedModuleLog&) = delete;

 private:
  IWLog* m_log;
  IWLog* m_outer;
};
// A trace line on standard output, flushed at once.
void WebRequestTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The text with the value of every password, token, secret, invite code and Authorization item
// replaced by "***": form pairs (key=value), JSON members ("key":"value") and header
// lines (Name: value).
std::string MaskSecrets(const std::string& text);

}  // namespace webrequest
