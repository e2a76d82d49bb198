#include "platform/winport/MiniDump.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace winport {

namespace {

// Only the crash path writes these, one dump at a time (the crash handler lets one
// thread in).
char g_maps[1 << 20];
char g_small[512];
char g_dirents[16384];
uint32_t g_threadIds[kMiniDumpMaxThreads];

// The module list's share of the bound, kept back while the stacks are written.
constexpr uint64_t kModuleReserve = 1u << 20;

struct Mapping {
  uint64_t start = 0, end = 0, offset = 0;
  char perms[5] = {};
  const char* path = nullptr;  // into g_maps, ended by '\n' (or the buffer's end)
  size_t pathBytes = 0;
};

size_t ReadWhole(const char* path, char* buffer, size_t size) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  size_t used = 0;
  while (used + 1 < size) {
    const ssize_t got = read(fd, buffer + used, size - 1 - used);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    used += size_t(got);
  }
  close(fd);
  buffer[used] = '\0';
  return used;
}

bool ParseHex(const char*& at, uint64_t* value) {
  if (at[0] == '0' && (at[1] == 'x' || at[1] == 'X')) at += 2;
  uint64_t v = 0;
  const char* begin = at;
  for (;; ++at) {
    const char c = *at;
    if (c >= '0' && c <= '9') v = v << 4 | uint64_t(c - '0');
    else if (c >= 'a' && c <= 'f') v = v << 4 | uint64_t(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') v = v << 4 | uint64_t(c - 'A' + 10);
    else break;
  }
  *value = v;
  return at != begin;
}

void SkipSpaces(const char*& at) {
  while (*at == ' ' || *at == '\t') ++at;
}
void SkipField(const char*& at) {
  while (*at && *at != ' ' && *at != '\n') ++at;
  SkipSpaces(at);
}

// One line of /proc/self/maps from `at`; moves `at` to the next line.
bool NextMapping(const char*& at, Mapping* out) {
  if (!*at) return false;
  *out = Mapping{};
  const char* line = at;
  while (*at && *at != '\n') ++at;
  const char* end = at;
  if (*at == '\n') ++at;
  const char* p = line;
  if (!ParseHex(p, &out->start) || *p++ != '-' || !ParseHex(p, &out->end)) return true;
  SkipSpaces(p);
  for (int i = 0; i < 4 && p < end; ++i) out->perms[i] = *p++;
  SkipSpaces(p);
  ParseHex(p, &out->offset);
  SkipSpaces(p);
  SkipField(p);  // device
  SkipField(p);  // inode
  if (p < end) {
    out->path = p;
    out->pathBytes = size_t(end - p);
  }
  return true;
}

// The readable mapping that holds `address`: its end; 0 when none.
uint64_t ReadableEnd(uint64_t address) {
  const char* at = g_maps;
  Mapping m;
  while (NextMapping(at, &m))
    if (address >= m.start && address < m.end) return m.perms[0] == 'r' ? m.end : 0;
  return 0;
}

// Through the system call itself: a sanitizer's check of write()'s buffer would take the
// poisoned parts of the stacks copied here for faults.
bool WriteAll(int fd, const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size) {
    const ssize_t written = syscall(SYS_write, fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= size_t(written);
  }
  return true;
}

// The stack range to keep from `sp` (the red zone below it for the crashed thread).
void StackRange(uint64_t sp, uint64_t below, uint64_t limit, uint64_t* start, uint64_t* bytes) {
  *start = 0;
  *bytes = 0;
  if (sp == 0) return;
  const uint64_t end = ReadableEnd(sp);
  if (end == 0) return;
  uint64_t from = sp;
  if (below && ReadableEnd(sp - below) != 0) from = sp - below;
  uint64_t size = end - from;
  if (size > limit) size = limit;
  *start = from;
  *bytes = size;
}

// Stack and instruction pointer of another thread, from its syscall line: "NR a1..a6 SP
// PC", "-1 SP PC" (blocked outside a call) or "running" (nothing known).
bool ThreadPointers(uint32_t tid, uint64_t* sp, uint64_t* pc) {
  char path[64];
  size_t n = 0;
  for (const char* part = "/proc/self/task/"; *part;) path[n++] = *part++;
  char digits[12];
  int count = 0;
  do {
    digits[count++] = char('0' + tid % 10);
    tid /= 10;
  } while (tid && count < 12);
  while (count) path[n++] = digits[--count];
  for (const char* part = "/syscall"; *part;) path[n++] = *part++;
  path[n] = '\0';
  if (ReadWhole(path, g_small, sizeof g_small) == 0) return false;
  uint64_t values[9];
  int fields = 0;
  const char* at = g_small;
  if (*at == '-') {
    ++at;
    SkipField(at);
    values[fields++] = 0;
  }
  while (fields < 9) {
    SkipSpaces(at);
    uint64_t v = 0;
    if (!ParseHex(at, &v)) break;
    values[fields++] = v;
  }
  if (fields < 3) return false;
  *sp = values[fields - 2];
  *pc = values[fields - 1];
  return true;
}

uint32_t ListThreads() {
  const int fd = open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  uint32_t count = 0;
  for (;;) {
    const long got = syscall(SYS_getdents64, fd, g_dirents, sizeof g_dirents);
    if (got <= 0) break;
    for (long at = 0; at < got;) {
      const unsigned short length = *reinterpret_cast<const unsigned short*>(g_dirents + at + 16);
      const char* name = g_dirents + at + 19;
      uint32_t tid = 0;
      bool digits = *name != '\0';
      for (const char* c = name; *c; ++c) {
        if (*c < '0' || *c > '9') digits = false;
        else tid = tid * 10 + uint32_t(*c - '0');
      }
      if (digits && count < kMiniDumpMaxThreads) g_threadIds[count++] = tid;
      at += length;
    }
  }
  close(fd);
  return count;
}

__attribute__((noinline)) uint64_t CurrentStackPointer() {
  return uint64_t(reinterpret_cast<uintptr_t>(__builtin_frame_address(0)));
}

}  // namespace

bool WriteMiniDumpFile(const CrashSignal* crash, const char* path) {
  if (!path || !*path) return false;
  const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ReadWhole("/proc/self/maps", g_maps, sizeof g_maps);
  const uint32_t self = uint32_t(syscall(SYS_gettid));

  MiniDumpHeader header{};
  std::memcpy(header.magic, kMiniDumpMagic, sizeof header.magic);
  if (crash) {
    header.signal = uint32_t(crash->signal);
    header.signalCode = crash->info ? uint32_t(crash->info->si_code) : 0;
    header.faultAddress = crash->info ? uint64_t(reinterpret_cast<uintptr_t>(crash->info->si_addr)) : 0;
    header.crashThread = self;
  }
  bool ok = WriteAll(fd, &header, sizeof header);
  uint64_t total = sizeof header;

  // The calling thread first: the crashed one, or the one that asked for the dump.
  MiniDumpThread thread{};
  thread.id = self;
  CrashRegisters r{};
  if (crash && ReadCrashRegisters(*crash, &r)) {
    const uint64_t values[18] = {r.rax, r.rbx, r.rcx, r.rdx, r.rsi, r.rdi, r.r8,  r.r9,  r.r10,
                                 r.r11, r.r12, r.r13, r.r14, r.r15, r.rip, r.rsp, r.rbp, r.flags};
    std::memcpy(thread.registers, values, sizeof values);
    thread.flags = kMiniDumpAllRegisters | kMiniDumpCrashed;
  } else {
    thread.registers[kMiniDumpRip] = uint64_t(reinterpret_cast<uintptr_t>(&WriteMiniDumpFile));
    thread.registers[kMiniDumpRsp] = CurrentStackPointer();
  }
  StackRange(thread.registers[kMiniDumpRsp], crash ? 128 : 0, kMiniDumpCrashStackBytes, &thread.stackStart,
             &thread.stackBytes);
  ok = ok && WriteAll(fd, &thread, sizeof thread) &&
       WriteAll(fd, reinterpret_cast<const void*>(uintptr_t(thread.stackStart)), size_t(thread.stackBytes));
  total += sizeof thread + thread.stackBytes;
  header.threads = 1;

  const uint32_t listed = ListThreads();
  for (uint32_t i = 0; ok && i < listed; ++i) {
    if (g_threadIds[i] == self) continue;
    MiniDumpThread other{};
    other.id = g_threadIds[i];
    uint64_t sp = 0, pc = 0;
    if (ThreadPointers(other.id, &sp, &pc)) {
      other.registers[kMiniDumpRip] = pc;
      other.registers[kMiniDumpRsp] = sp;
      StackRange(sp, 0, kMiniDumpThreadStackBytes, &other.stackStart, &other.stackBytes);
    }
    if (total + sizeof other + other.stackBytes + kModuleReserve > kMiniDumpMaxBytes) other.stackBytes = 0;
    ok = WriteAll(fd, &other, sizeof other) &&
         WriteAll(fd, reinterpret_cast<const void*>(uintptr_t(other.stackStart)), size_t(other.stackBytes));
    total += sizeof other + other.stackBytes;
    ++header.threads;
  }

  // The mappings of files: the modules the frames point into, each with the segment
  // loaded from its start that places it.
  const char* at = g_maps;
  Mapping m;
  while (ok && NextMapping(at, &m)) {
    if (!m.path || m.path[0] != '/') continue;
    MiniDumpModule module{m.start, m.end, m.offset, uint32_t(m.pathBytes), {m.perms[0], m.perms[1], m.perms[2], m.perms[3]}};
    if (total + sizeof module + m.pathBytes > kMiniDumpMaxBytes) break;
    ok = WriteAll(fd, &module, sizeof module) && WriteAll(fd, m.path, m.pathBytes);
    total += sizeof module + m.pathBytes;
    ++header.modules;
  }
  ok = ok && pwrite(fd, &header, sizeof header, 0) == ssize_t(sizeof header);
  close(fd);
  return ok;
}

}  // namespace winport
