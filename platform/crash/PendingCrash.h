#pragma once
// The pending crash report: written by the crash signal handler (SIGSEGV, SIGBUS,
// SIGILL, SIGFPE, SIGABRT, on an alternate stack) with write(2) only, then the signal is
// raised again so the process still dies by it (and dumps core where enabled). The next
// run loads the file, renders it and purges it.
//
// File layout (text, one "key value" per line, then the raw maps):
//   corva-pending-crash 1
//   signal 11 / code 1 / address 0x0 / thread 123 / pid 123 / time 1766000000
//   path /proc/self/exe's target
//   frame 0x... (one line per raw frame, innermost first)
//   maps
//   <the process's /proc/self/maps>
//
// Threads: EnablePendingCrashCapture from any thread, once the path is known; the
// loader and purge from any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct PendingCrash {
  int signal = 0;
  int code = 0;
  uint64_t address = 0;
  int64_t thread = 0;
  int64_t pid = 0;
  int64_t time = 0;  // seconds since the epoch
  std::string path;  // the crashed program
  std::vector<uint64_t> frames;
  std::string maps;
};

// Installs the handler so that a crash writes `pendingPath` (0600, no link followed).
// False when the handler could not be installed; *reason then says why.
bool EnablePendingCrashCapture(const std::string& pendingPath, std::string* reason);

// Reads the file left by a crash. nullopt when none exists; *error set (and nullopt)
// when one exists but cannot be read.
std::optional<std::string> ReadPendingCrashFile(const std::string& pendingPath, std::string* error);
// Parses the file's text; nullopt when it is not a pending report.
std::optional<PendingCrash> ParsePendingCrash(const std::string& text);
// Removes the pending report; true when none is left.
bool PurgePendingCrash(const std::string& pendingPath);

// "SIGSEGV", ...; "SIG<number>" for others.
std::string SignalName(int signal);
// "SEGV_MAPERR", ...; the number for others.
std::string SignalCodeName(int signal, int code);

}  // namespace platform
