#pragma once
// Reads a dump written by winport::WriteMiniDumpFile (platform/winport/MiniDump.h) and
// names its frames: per thread the instruction pointer, then every word of its stack that
// returns into a module's code just after a call instruction, each named through the
// crash symboliser (CrashText.h) at the addresses the dump's module list gives. The
// modules are read from the paths the dump lists, so it is read on the machine that
// wrote it.
// Threads: any; no shared state.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct MiniDumpFrame {
  uint64_t address = 0;
  std::string function;  // "" when no symbol covers it
  std::string module;    // the binary's file name; "???" outside every module
  uint64_t offset = 0;   // from the function's start
};

struct MiniDumpThreadView {
  uint32_t id = 0;
  bool crashed = false;
  uint64_t stackBytes = 0;
  std::vector<MiniDumpFrame> frames;
};

struct MiniDumpView {
  uint32_t signal = 0;
  uint64_t faultAddress = 0;
  uint32_t crashThread = 0;
  std::vector<MiniDumpThreadView> threads;
  std::vector<std::string> modules;  // the paths, each once
};

// False (reason in *why) for a file that is not a whole dump.
bool ReadMiniDump(const std::string& path, MiniDumpView* out, std::string* why);
// "signal N fault 0xADDR", then per thread "thread ID[ crashed]" and one
// "  #N 0xADDR FUNCTION+0xOFF (MODULE)" line per frame.
std::string FormatMiniDump(const MiniDumpView& view);

}  // namespace platform
