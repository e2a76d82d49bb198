#pragma once
// Where the whiteboard core's lines go: the text logger its component opens. Until one
// is set the lines go nowhere. Any thread may log.
class IWLog;

namespace multiwhiteboard {

// The logger must outlive its use; null stops the lines.
void SetWBLog(IWLog* log);
void WBLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace multiwhiteboard
