#pragma once
// Kelpdesk's log statements: every line goes at level 2 to the stream logger "Kelpdesk"
// of the framework's log centre once the process has opened it (each line then carries
// its time, thread, file and line), and to the text logger a test binds; nowhere before.
// Any thread may log; the logger is opened and closed while the process starts and ends.
// A text formatted elsewhere goes as the argument of "%s", never as a format.
#include "gantrel/framework/frameunknown.h"
#include "gantrel/framework/iwlog.h"

namespace kelpdesk {

inline constexpr int kAssistantLogLevel = 2;
inline constexpr const char* kAssistantLoggerName = "Kelpdesk";

// Registers "Kelpdesk" with the framework's log centre; FrameOpenLogCenterLogger's result.
HRESULT OpenAssistantLog(IUnknown* framework);
void CloseAssistantLog();

// A text logger that sees every line as well (tests); null stops it.
void SetAssistantLog(IWLog* log);
void ClearAssistantLog();

// The format of one statement, with the place of the statement that wrote it.
struct LogFormat {
  LogFormat(const char* format, const char* where = __builtin_FILE(), int at = __builtin_LINE())
      : text(format), file(where), line(at) {}
  const char* text;
  const char* file;
  int line;
};

void AssistantLog(LogFormat format, ...);

}  // namespace kelpdesk
