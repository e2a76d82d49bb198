#pragma once
// Stands in for SetUnhandledExceptionFilter, the x86 CONTEXT, the module section table
// and MiniDumpWriteDump: a handler of SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT on an
// alternate stack, the registers and frame-pointer chain of x86-64, logical addresses
// of code (the loaded segment of a module and the offset in it), and a core file of
// the running process written by `gdb -batch -ex gcore`.
//
// Everything the crash path uses (the alternate stack, the module table, the gdb
// path and its arguments, the time-zone offset) is prepared by InstallCrashHandler and
// RefreshCrashHandler; the functions marked signal-safe then neither allocate, nor
// format through the C library, nor take a lock. Install and refresh from any thread.
#include <csignal>
#include <cstddef>
#include <cstdint>

namespace winport {

// What the handler was called with; context is the ucontext_t of the fault.
struct CrashSignal {
  int signal = 0;
  const siginfo_t* info = nullptr;
  const void* context = nullptr;
};

// Runs on the crashing thread; the process then ends with that signal's own status.
using CrashCallback = void (*)(const CrashSignal& crash);

// Installs the handler once (later calls only refresh); false when sigaction or the
// alternate stack failed. The alternate stack serves the installing thread, and every
// thread started after it gets one of its own (ThreadAltStack.h).
bool InstallCrashHandler(CrashCallback callback);
// Takes a new module table (after libraries were loaded) and the current time-zone
// offset.
void RefreshCrashHandler();

struct CrashRegisters {
  uint64_t rax, rbx, rcx, rdx, rsi, rdi, r8, r9, r10, r11, r12, r13, r14, r15;
  uint64_t rip, rsp, rbp;
  uint32_t flags;
  uint16_t cs, ss, ds, es, fs, gs;
};
// Signal-safe. False without a context.
bool ReadCrashRegisters(const CrashSignal& crash, CrashRegisters* out);

struct CrashFrame {
  uint64_t address;
  uint64_t frame;
};
// Signal-safe. The frame-pointer chain from (ip, fp): the first frame is (ip, fp); the
// next address is the word above the frame pointer, the next frame pointer the word at
// it. Stops before a frame pointer that is misaligned, not above the last one or not
// readable. When fp leads nowhere (code without frame pointers), the chain resumes at
// the first saved frame pointer found on the stack above sp. Answers the frames written.
size_t WalkCrashFrames(uint64_t ip, uint64_t fp, uint64_t sp, CrashFrame* frames, size_t max);

struct LogicalAddress {
  unsigned segment = 0;     // loaded segment of the module, from 1; 0 outside any
  uint64_t offset = 0;      // from the segment's start
  const char* module = "";  // the module's path; "" outside any
};
// Signal-safe, from the table taken at install or refresh.
LogicalAddress LogicalAddressOf(uint64_t address);
// Signal-safe: whether the address lies in an executable segment of a loaded module.
bool IsCodeAddress(uint64_t address);

// Windows' exception code and name for a signal and its code; signals without one get
// their number and the system's description.
struct CrashException {
  uint32_t code;
  const char* name;
};
// Signal-safe.
CrashException ExceptionOf(const CrashSignal& crash);

struct CrashTime {
  int year, month, day, hour, minute, second;
};
// Signal-safe: the local time through the offset taken at install or refresh.
CrashTime CrashLocalTime();

// Signal-safe. A core of this process written to `path` by gdb, waited for (at most a
// minute); false when gdb was not found at install or did not write the file.
bool WriteCore(const char* path);
// Whether gdb was found at install.
bool CanWriteCore();

// Signal-safe. Ends the process with the signal's default action, so that a waiting
// parent sees death by that signal.
[[noreturn]] void EndWithSignal(int signal);

}  // namespace winport
