#pragma once
// Where the file transfer's lines go: the "FileMP" text logger its component opens.
// Until one is set the lines go nowhere. Any thread may log.
class IWLog;

namespace filetransfer {

// The logger must outlive its use; null stops the lines.
void SetFileMPLog(IWLog* log);
void FileMPLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace filetransfer
