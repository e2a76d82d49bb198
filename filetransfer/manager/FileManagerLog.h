#pragma once
// Where the room file manager's lines go: the "filemanager" text logger its component
// opens. Until one is set the lines go nowhere. Any thread may log.
class IWLog;

namespace filemanager {

// The logger must outlive its use; null stops the lines.
void SetFileManagerLog(IWLog* log);
void FileManagerLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace filemanager
