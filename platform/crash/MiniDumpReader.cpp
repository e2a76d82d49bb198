/*
 * Reads a dump file into a view with a list of likely call frames per thread. The file is consumed
 * strictly in order: header, each thread record followed by its stack bytes, then each module
 * record followed by its path. *out is replaced only once all of that has been read, so a failure
 * leaves it untouched and gives a reason. Frames come from scanning the stacks for words that
 * point just after a call instruction, and SymboliseCrashFrames names them through a maps text
 * built from the module list.
 */
#include "platform/crash/MiniDumpReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>

#include "platform/crash/CrashText.h"
#include "platform/winport/MiniDump.h"

namespace platform {

namespace {

// Counts the instruction pointer too, which leaves room for 63 stack words.
constexpr size_t kMaxDumpFrames = 64;
constexpr uint32_t kMaxModules = 65536;

struct ModuleRange {
  winport::MiniDumpModule record;
  std::string path;
  // Permissions are laid out as in "r-xp", with execute at index 2.
  bool Executable() const { return record.perms[2] == 'x'; }
};

// The code bytes of the modules, read where a candidate return address points.
class CodeBytes {
 public:
  ~CodeBytes() {
    for (const auto& [path, fd] : m_files)
      if (fd >= 0) close(fd);
  }
  // Whether the bytes just before the file offset end in a call instruction.
  bool FollowsCall(const std::string& path, uint64_t offset) {
    // Seven bytes hold the longest form tested below: opcode, ModRM, SIB and a 32-bit
    // displacement.
    uint8_t at[7];
    if (offset < sizeof at) return false;
    const int fd = File(path);
    if (fd < 0 || pread(fd, at, sizeof at, off_t(offset - sizeof at)) != ssize_t(sizeof at)) return false;
    // This form is 5 bytes long, so it starts at index 7 - 5 = 2.
    if (at[2] == 0xE8) return true;  // call rel32
    // `back` is the assumed instruction length. For call rax, bytes FF D0, it is 2: at[5] is FF,
    // and the middle three bits of D0 are 2, which selects call. Other bytes can match by chance,
    // so a hit is a likelihood, not proof.
    for (int back = 2; back <= 7; ++back)
      if (at[7 - back] == 0xFF && ((at[8 - back] >> 3) & 7) == 2) return true;  // call r/m64
    return false;
  }

 private:
  // Only regular files: a FIFO or device named in a damaged dump must not block.
  int File(const std::string& path) {
    auto found = m_files.find(path);
    if (found != m_files.end()) return found->second;
    // O_NONBLOCK lets the open of a FIFO return at once, before fstat can reject it.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat info {};
    if (fd >= 0 && (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
      close(fd);
      fd = -1;
    }
    // Failures are remembered as -1 as well, so a missing file is not tried again for every stack
    // word.
    m_files.emplace(path, fd);
    return fd;
  }
  std::map<std::string, int> m_files;
};

struct RawThread {
  winport::MiniDumpThread record;
  std::string stack;
};

// The module list in the form of /proc/self/maps, for the symboliser.
std::string MapsText(const std::vector<ModuleRange>& modules) {
  std::string maps;
  char line[96];
  for (const ModuleRange& module : modules) {
    // The constant device and inode fill the columns ParseMaps skips. %.4s reads at most four
    // characters, so perms needs no terminator, and the path is added outside the small buffer.
    std::snprintf(line, sizeof line, "%llx-%llx %.4s %llx 00:00 0 ", (unsigned long long)module.record.start,
                  (unsigned long long)module.record.end, module.record.perms,
                  (unsigned long long)module.record.fileOffset);
    maps += line + module.path + "\n";
  }
  return maps;
}

}  // namespace

bool ReadMiniDump(const std::string& path, MiniDumpView* out, std::string* why) {
  std::ifstream file(path, std::ios::binary);
  std::string ignored;
  std::string& reason = why ? *why : ignored;
  winport::MiniDumpHeader header{};
  if (!file.read(reinterpret_cast<char*>(&header), sizeof header) ||
      std::memcmp(header.magic, winport::kMiniDumpMagic, sizeof header.magic) != 0) {
    reason = "not a dump";
    return false;
  }
  // Checked before the vectors are sized from these counts, so a damaged header cannot ask for a
  // huge allocation. The stack and path lengths below are bounded before their resize for the same
  // reason.
  if (header.threads > winport::kMiniDumpMaxThreads + 1 || header.modules > kMaxModules) {
    reason = "more threads or modules than a dump holds";
    return false;
  }
  std::vector<RawThread> threads(header.threads);
  for (RawThread& thread : threads) {
    if (!file.read(reinterpret_cast<char*>(&thread.record), sizeof thread.record) ||
        thread.record.stackBytes > winport::kMiniDumpMaxBytes) {
      reason = "a thread record is cut short";
      return false;
    }
    thread.stack.resize(size_t(thread.record.stackBytes));
    if (!file.read(thread.stack.data(), std::streamsize(thread.stack.size()))) {
      reason = "a stack is cut short";
      return false;
    }
  }
  std::vector<ModuleRange> modules(header.modules);
  for (ModuleRange& module : modules) {
    if (!file.read(reinterpret_cast<char*>(&module.record), sizeof module.record) || module.record.pathBytes > 4096) {
      reason = "a module record is cut short";
      return false;
    }
    module.path.resize(module.record.pathBytes);
    // A newline would split the path over two lines of the maps text, and a NUL would cut it short
    // when opened. The length 2 is needed for the search set to include the NUL.
    if (!file.read(module.path.data(), std::streamsize(module.path.size())) ||
        module.path.find_first_of(std::string("\n\0", 2)) != std::string::npos) {
      reason = "a module path is cut short or not one line";
      return false;
    }
  }

  *out = MiniDumpView{};
  out->signal = header.signal;
  out->faultAddress = header.faultAddress;
  out->crashThread = header.crashThread;
  std::set<std::string> seen;
  // A file usually has several mappings; it is listed once, at its first appearance.
  for (const ModuleRange& module : modules)
    if (seen.insert(module.path).second) out->modules.push_back(module.path);
  const std::string maps = MapsText(modules);
  CodeBytes code;
  // Finds the executable mapping holding the address and converts to a file offset. With start
  // 0x5000, file offset 0x1000 and address 0x5234, that is 0x1234.
  const auto returnInto = [&](uint64_t address) {
    for (const ModuleRange& module : modules)
      if (module.Executable() && address >= module.record.start && address < module.record.end)
        return code.FollowsCall(module.path, address - module.record.start + module.record.fileOffset);
    return false;
  };
  for (const RawThread& raw : threads) {
    MiniDumpThreadView thread;
    thread.id = raw.record.id;
    thread.crashed = (raw.record.flags & winport::kMiniDumpCrashed) != 0;
    thread.stackBytes = raw.record.stackBytes;
    // The instruction pointer first, then the return addresses from the stack pointer up.
    std::vector<uint64_t> addresses{raw.record.registers[winport::kMiniDumpRip]};
    const uint64_t sp = raw.record.registers[winport::kMiniDumpRsp];
    // Steps through whole 8-byte words from the start of the saved stack; a shorter remainder is
    // ignored.
    for (uint64_t at = 0; at + 8 <= raw.stack.size() && addresses.size() < kMaxDumpFrames; at += 8) {
      // Words below the stack pointer belong to calls that have already returned.
      if (raw.record.stackStart + at < sp) continue;
      uint64_t word = 0;
      std::memcpy(&word, raw.stack.data() + at, 8);
      // No unwinding is done, so an old return address left in a live frame can also appear in the
      // list.
      if (returnInto(word)) addresses.push_back(word);
    }
    // The instruction pointer must stay first in `addresses`: the symboliser looks up entry 0
    // exactly and all others one byte back.
    const std::vector<CrashFrameName> names = SymboliseCrashFrames(maps, addresses);
    for (size_t i = 0; i < addresses.size(); ++i) {
      MiniDumpFrame frame;
      frame.address = addresses[i];
      frame.function = names[i].function;
      frame.module = names[i].module.empty() ? "???" : names[i].module;
      frame.offset = names[i].offset;
      thread.frames.push_back(std::move(frame));
    }
    out->threads.push_back(std::move(thread));
  }
  return true;
}

std::string FormatMiniDump(const MiniDumpView& view) {
  std::string text;
  char line[256];
  // Only numbers go through the fixed buffer; function and module names of any length are appended
  // to `text`.
  std::snprintf(line, sizeof line, "signal %u fault 0x%llx\n", view.signal, (unsigned long long)view.faultAddress);
  text += line;
  for (const MiniDumpThreadView& thread : view.threads) {
    text += "thread " + std::to_string(thread.id) + (thread.crashed ? " crashed" : "") + "\n";
    for (size_t i = 0; i < thread.frames.size(); ++i) {
      const MiniDumpFrame& frame = thread.frames[i];
      std::snprintf(line, sizeof line, "  #%zu 0x%llx ", i, (unsigned long long)frame.address);
      text += line;
      text += frame.function.empty() ? std::string("??") : frame.function;
      std::snprintf(line, sizeof line, "+0x%llx", (unsigned long long)frame.offset);
      text += line + std::string(" (") + frame.module + ")\n";
    }
  }
  return text;
}

}  // namespace platform
