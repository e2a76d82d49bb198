#pragma once
// The UI foundation's log lines: to standard error, or to the callback a test sets.
#include <functional>
#include <string>

void UiLogLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void SetUiLogCallback(std::function<void(const std::string& line)> callback);
