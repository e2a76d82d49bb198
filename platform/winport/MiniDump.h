#pragma once
// Stands in for MiniDumpWriteDump: a bounded dump of the process's own making, written
// from the crash path. It holds the crashing thread's registers and stack, every other
// thread's stack pointer, instruction pointer and stack (as /proc/self/task/TID/syscall
// tells them), and the module list (each executable mapping of a file with its offset),
// at most kMiniDumpMaxBytes in all; no heap and no data segment, so no secret that only
// lives there. platform/crash/MiniDumpReader.h reads it back and names the frames.
//
// Layout (little-endian): MiniDumpHeader; per thread a MiniDumpThread followed by its
// stack bytes; per module a MiniDumpModule followed by its path bytes.
#include <cstddef>
#include <cstdint>

#include "platform/winport/CrashHandler.h"

namespace winport {

inline constexpr char kMiniDumpMagic[8] = {'K', 'Q', 'M', 'D', 'M', 'P', '0', '1'};
inline constexpr uint64_t kMiniDumpMaxBytes = 8u << 20;
// The crashing thread's stack from its stack pointer up (the red zone below it too).
inline constexpr uint64_t kMiniDumpCrashStackBytes = 512u << 10;
inline constexpr uint64_t kMiniDumpThreadStackBytes = 64u << 10;
inline constexpr uint32_t kMiniDumpMaxThreads = 256;

struct MiniDumpHeader {
  char magic[8];
  uint32_t signal;
  uint32_t signalCode;
  uint64_t faultAddress;
  uint32_t crashThread;  // its id; 0 for a dump of the running process
  uint32_t threads;
  uint32_t modules;
  uint32_t reserved;
};

enum MiniDumpThreadFlags : uint32_t {
  kMiniDumpAllRegisters = 1,  // every register; else only rip and rsp are known
  kMiniDumpCrashed = 2,
};

struct MiniDumpThread {
  uint32_t id;
  uint32_t flags;
  // rax, rbx, rcx, rdx, rsi, rdi, r8 .. r15, rip, rsp, rbp, eflags
  uint64_t registers[18];
  uint64_t stackStart;  // address of the first stack byte kept
  uint64_t stackBytes;
};

inline constexpr int kMiniDumpRip = 14;
inline constexpr int kMiniDumpRsp = 15;
inline constexpr int kMiniDumpRbp = 16;

struct MiniDumpModule {
  uint64_t start;
  uint64_t end;
  uint64_t fileOffset;
  uint32_t pathBytes;
  char perms[4];  // as /proc/self/maps shows them: "r-xp"
};

// Signal-safe: no allocation, no lock, no C-library formatting. Creates `path` (0600,
// never over an existing file or through a link) and writes the dump of this process;
// `crash` null dumps the running process from the calling thread. False when the file
// could not be made or written.
bool WriteMiniDumpFile(const CrashSignal* crash, const char* path);

}  // namespace winport
