#pragma once
// Kelpdesk's log statements: every line goes at level 2 to the one text logger
// "Kelpdesk" once the process has bound it, and nowhere before (or after it is
// cleared). Any thread may log; the binding is set while the process starts and ends.
// A text formatted elsewhere goes as the argument of "%s", never as a format.
#include "gantrel/framework/iwlog.h"

namespace kelpdesk {

inline constexpr int kAssistantLogLevel = 2;

void SetAssistantLog(IWLog* log);
void ClearAssistantLog();

void AssistantLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace kelpdesk
