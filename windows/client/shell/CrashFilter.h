#pragma once
// The process's crash filter. A crash (a fault or an abort on any thread) writes a text
// report (".RPT", UTF-16) into a folder of the day under the crash log folder and a
// bounded dump of its own (".dmp", winport/MiniDump.h, 0600) into the dump folder, which
// keeps the last five and lies outside every folder a report collects; a full core only
// when SetCrashFullCore asks. It then starts the prepared report command, tells the user
// when asked to, and ends the process with the signal's own status so that a supervisor
// sees the crash. The dead-lock report writes a dump of the running process and starts
// its command.
//
// Installs are counted and the filter stays until the process ends, so that a crash
// while the shell shuts down is still reported. The setters copy into buffers the
// crash path reads without a lock; call them from any thread, not from the crash path.
#include <string>
#include <vector>

#include "platform/winport/CrashHandler.h"

namespace crashfilter {

void InstallCrashFilter();
// Lowers the install count only.
void RemoveCrashFilter();
int InstallCount();
bool Installed();

// Where the day folders go (made here, one level); replaces the program folder's "log/".
void SetCrashLogFolder(const std::string& folder);
std::string CrashLogFolder();
// Where the dumps go (made here, one level, 0700); the user's data folder's "Dump/" until
// set. Older dumps beyond the newest four are removed here, so a crash makes the fifth.
void SetCrashDumpFolder(const std::string& folder);
std::string CrashDumpFolder();
// A full core (".core", every byte of the process, through gdb) beside the dump.
void SetCrashFullCore(bool full);
// Whether a crash tells the user on standard error ("Error: Corvalink.exe was crashed!").
void SetShowCrashMessage(bool show);
// The report program and its arguments, started on a crash; empty starts nothing. False
// (and the previous command kept) when it does not fit the crash path's buffer.
bool SetCrashCommand(const std::vector<std::string>& argv);

// The program's file name without its extension; "Exception" for a path without "/".
std::string CrashBaseName(const std::string& programPath);

// The handler installed by InstallCrashFilter: the report, then the message.
void CrashExceptionFilter(const winport::CrashSignal& crash);
// Signal-safe. The day folder, the text report (only with a crash), the core, then the
// command (the prepared one when null). True when a command was started.
bool WriteCrashReport(const char* const* command, const winport::CrashSignal* crash);
// The dead-lock report: no text report, a core of the running process, the command.
bool WriteCrashReport(const std::vector<std::string>& command);
// Signal-safe. The dump of this process at `path` (a new file).
bool WriteMiniDump(const winport::CrashSignal* crash, const char* path);

}  // namespace crashfilter
