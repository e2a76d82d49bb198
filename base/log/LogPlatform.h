#pragma once
// The operating-system functions the logging library uses, gathered in one table.
// GetLogPlatformTable is null until InstallLinuxLogWriterFactory (GetLogMgr) and again
// after ReleaseLinuxLogWriterFactory (ReleaseLogMgr); the functions below it may be
// called directly at any time. Every entry is safe on any thread.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace Corvalink {

struct LogPlatformTable {
  double (*GetTimeOfDay)();
  tm* (*LocalTime)(const time_t* t, tm* out);
  const char* (*GetBaseName)(const char* path);
  uint64_t (*GetThreadId)();
  int (*FormatString)(char* out, size_t size, const char* format, va_list args);
  int (*FormatWideString)(wchar_t* out, size_t size, const wchar_t* format, va_list args);
  const char* (*GetExecutableFolder)();
  bool (*IsColorTerminal)();
  void (*GetSubFolders)(const char* folder, std::vector<std::string>& names);
  void (*RemoveFolder)(const char* folder);
  void (*SleepMs)(int milliseconds);
};

const LogPlatformTable* GetLogPlatformTable();

// Sets the table and creates the process-wide writer factory when none exists.
void InstallLinuxLogWriterFactory();
// Deletes that factory and clears the table.
void ReleaseLinuxLogWriterFactory();

namespace logplatform {

// Seconds since the epoch with microseconds, from the (test-hookable) wall clock.
double GetTimeOfDay();
tm* LocalTime(const time_t* t, tm* out);
const char* GetBaseName(const char* path);
uint64_t GetThreadId();
int FormatString(char* out, size_t size, const char* format, va_list args);
int FormatWideString(wchar_t* out, size_t size, const wchar_t* format, va_list args);
// The folder of the running program, ending in "/"; "~/" when it cannot be read.
const char* GetExecutableFolder();
bool IsColorTerminal();
// Names of the real sub-folders (not symbolic links) of `folder`, which ends in "/".
void GetSubFolders(const char* folder, std::vector<std::string>& names);
// Removes the folder and everything in it; symbolic links are removed, not followed.
void RemoveFolder(const char* folder);
void SleepMs(int milliseconds);

}  // namespace logplatform
}  // namespace Corvalink
