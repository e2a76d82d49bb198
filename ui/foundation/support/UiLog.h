#pragma once
// The UI foundation's log lines: to standard error, or to the callback a test sets.
// Any thread may log; lines reach the callback one at a time, and a replaced callback
// is never called after SetUiLogCallback returns. The callback runs under the log's
// lock: it may log itself, but must not wait for another thread that logs.
#include <functional>
#include <string>

void UiLogLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void SetUiLogCallback(std::function<void(const std::string& line)> callback);
