#include "platform/winport/CrashHandler.h"

#include <fcntl.h>
#include <link.h>
#include <sys/prctl.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include "platform/winport/CrashHandlerBuild.h"
#include "platform/winport/ProgramPath.h"
#include "platform/winport/SignalSafeText.h"
#include "platform/winport/Spawn.h"
#include "platform/winport/ThreadAltStack.h"


namespace winport {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t kAltStackBytes = 256 * 1024;
constexpr size_t kMaxModules = 1024;
constexpr size_t kMaxSegments = 4096;
constexpr size_t kPathBytes = 256 * 1024;
constexpr int kCoreWaitMs = 60 * 1000;
constexpr uint64_t kStackScanBytes = 64 * 1024;
constexpr uint64_t kMaxFrameBytes = 1024 * 1024;
constexpr int kScanCandidates = 32;

struct ModuleTable {
  struct Segment {
    uint64_t start;
    uint64_t end;  // inclusive, as the section ranges of the report
    uint32_t module;
    uint32_t number;
    bool code;
  };
  Segment segments[kMaxSegments];
  size_t segmentCount;
  uint32_t pathOffset[kMaxModules];
  size_t moduleCount;
  char paths[kPathBytes];
  size_t pathBytes;
};

// Two tables: a refresh fills the one the handler does not read, then publishes it.
ModuleTable g_tables[2];
std::atomic<int> g_table{-1};
std::mutex g_refreshLock;  // refreshes only; never taken on the crash path

alignas(16) char g_altStack[kAltStackBytes];
std::atomic<bool> g_installed{false};
std::atomic<CrashCallback> g_callback{nullptr};
std::atomic<long> g_gmtOffset{0};
std::atomic<pid_t> g_crashingThread{0};

char g_gdbPath[PATH_MAX];
char g_pidText[24];
char g_gcoreCommand[PATH_MAX + 16];

// Only the main program answers an empty name.
std::string g_programPath;  // written under g_refreshLock

int AddModule(dl_phdr_info* info, size_t, void* data) {
  auto* table = static_cast<ModuleTable*>(data);
  if (table->moduleCount >= kMaxModules) return 1;
  const char* name = info->dlpi_name && *info->dlpi_name ? info->dlpi_name : g_programPath.c_str();
  const size_t length = std::strlen(name);
  if (table->pathBytes + length + 1 > kPathBytes) return 1;
  const uint32_t module = uint32_t(table->moduleCount++);
  table->pathOffset[module] = uint32_t(table->pathBytes);
  std::memcpy(table->paths + table->pathBytes, name, length + 1);
  table->pathBytes += length + 1;
  uint32_t number = 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& header = info->dlpi_phdr[i];
    if (header.p_type != PT_LOAD) continue;
    ++number;
    if (table->segmentCount >= kMaxSegments) return 1;
    const uint64_t start = info->dlpi_addr + header.p_vaddr;
    table->segments[table->segmentCount++] = {start, start + header.p_memsz, module, number,
                                              (header.p_flags & PF_X) != 0};
  }
  return 0;
}

void FindGdb() {
  g_gdbPath[0] = '\0';
  const char* path = std::getenv("PATH");
  std::string folders = path && *path ? path : "/usr/bin:/bin";
  size_t begin = 0;
  while (begin <= folders.size()) {
    size_t end = folders.find(':', begin);
    if (end == std::string::npos) end = folders.size();
    std::string candidate = folders.substr(begin, end - begin);
    if (!candidate.empty()) {
      candidate += "/gdb";
      if (candidate.size() < sizeof g_gdbPath && access(candidate.c_str(), X_OK) == 0) {
        std::memcpy(g_gdbPath, candidate.c_str(), candidate.size() + 1);
        return;
      }
    }
    begin = end + 1;
  }
}

bool ReadWord(uint64_t address, uint64_t* out) {
  iovec local{out, sizeof *out};
  iovec remote{reinterpret_cast<void*>(address), sizeof *out};
  return process_vm_readv(getpid(), &local, 1, &remote, 1, 0) == ssize_t(sizeof *out);
}

// The caller's code address and frame pointer from a frame pointer; false before a next
// frame pointer that is misaligned, not above this one, or not readable.
bool NextFrame(uint64_t fp, CrashFrame* next) {
  uint64_t frame = 0, address = 0, probe = 0;
  if (!ReadWord(fp, &frame) || !ReadWord(fp + 8, &address)) return false;
  if (frame % 8 != 0 || frame <= fp) return false;
  if (!ReadWord(frame, &probe) || !ReadWord(frame + 8, &probe)) return false;
  *next = {address, frame};
  return true;
}

bool IsCodeAddressIn(uint64_t address);

// How many frames, from this one, follow each other with return addresses in code.
size_t CodeChainDepth(CrashFrame frame, size_t limit) {
  size_t depth = 1;
  while (depth < limit && NextFrame(frame.frame, &frame) && IsCodeAddressIn(frame.address)) ++depth;
  return depth;
}

void Handler(int signal, siginfo_t* info, void* context) {
  const pid_t self = gettid();
  pid_t expected = 0;
  if (!g_crashingThread.compare_exchange_strong(expected, self)) {
    // A fault inside the crash path ends at once; another thread's fault waits for the
    // report under way, which ends the process.
    if (expected == self) EndWithSignal(signal);
    for (;;) pause();
  }
  if (CrashCallback callback = g_callback.load()) callback(CrashSignal{signal, info, context});
  EndWithSignal(signal);
}

}  // namespace

// A stack slot that holds a pointer into a module's data is no return address.
bool IsCodeAddress(uint64_t address) { return IsCodeAddressIn(address); }

namespace {

bool IsCodeAddressIn(uint64_t address) {
  const int current = g_table.load();
  if (current < 0) return false;
  const ModuleTable& table = g_tables[current];
  for (size_t i = 0; i < table.segmentCount; ++i)
    if (address >= table.segments[i].start && address <= table.segments[i].end) return table.segments[i].code;
  return false;
}

}  // namespace

void RefreshCrashHandler() {
  std::lock_guard<std::mutex> hold(g_refreshLock);
  if (g_programPath.empty()) g_programPath = ProgramPath();
  const int next = g_table.load() == 0 ? 1 : 0;
  ModuleTable& table = g_tables[next];
  table.segmentCount = table.moduleCount = table.pathBytes = 0;
  dl_iterate_phdr(AddModule, &table);
  g_table.store(next);

  const time_t now = std::time(nullptr);
  tm local{};
  if (localtime_r(&now, &local)) g_gmtOffset.store(local.tm_gmtoff);
}

bool InstallCrashHandler(CrashCallback callback) {
  g_callback.store(callback);
  RefreshCrashHandler();
  if (g_installed.exchange(true)) return true;
  FindGdb();
#if CRASH_HANDLER_UNDER_SANITIZER
  // The sanitizer's own handlers report a crash with more than this one could.
  return true;
#endif
  stack_t stack{};
  stack.ss_sp = g_altStack;
  stack.ss_size = sizeof g_altStack;
  bool ok = sigaltstack(&stack, nullptr) == 0;
  // Threads started from now on get one of their own.
  ok = EnableThreadAltStacks() && ok;
  struct sigaction action {};
  action.sa_sigaction = Handler;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signal : kSignals) ok = sigaction(signal, &action, nullptr) == 0 && ok;
  return ok;
}

bool ReadCrashRegisters(const CrashSignal& crash, CrashRegisters* out) {
  if (!crash.context || !out) return false;
  const auto* context = static_cast<const ucontext_t*>(crash.context);
  const greg_t* g = context->uc_mcontext.gregs;
  *out = CrashRegisters{};
  out->rax = uint64_t(g[REG_RAX]), out->rbx = uint64_t(g[REG_RBX]), out->rcx = uint64_t(g[REG_RCX]);
  out->rdx = uint64_t(g[REG_RDX]), out->rsi = uint64_t(g[REG_RSI]), out->rdi = uint64_t(g[REG_RDI]);
  out->r8 = uint64_t(g[REG_R8]), out->r9 = uint64_t(g[REG_R9]), out->r10 = uint64_t(g[REG_R10]);
  out->r11 = uint64_t(g[REG_R11]), out->r12 = uint64_t(g[REG_R12]), out->r13 = uint64_t(g[REG_R13]);
  out->r14 = uint64_t(g[REG_R14]), out->r15 = uint64_t(g[REG_R15]);
  out->rip = uint64_t(g[REG_RIP]), out->rsp = uint64_t(g[REG_RSP]), out->rbp = uint64_t(g[REG_RBP]);
  out->flags = uint32_t(g[REG_EFL]);
  // cs, gs, fs and ss share one word, 16 bits each.
  const uint64_t segments = uint64_t(g[REG_CSGSFS]);
  out->cs = uint16_t(segments), out->gs = uint16_t(segments >> 16), out->fs = uint16_t(segments >> 32);
  out->ss = uint16_t(segments >> 48);
  // The signal frame does not keep ds and es; in 64-bit mode they do not change.
  uint16_t ds = 0, es = 0;
  asm volatile("mov %%ds, %0" : "=r"(ds));
  asm volatile("mov %%es, %0" : "=r"(es));
  out->ds = ds, out->es = es;
  return true;
}

size_t WalkCrashFrames(uint64_t ip, uint64_t fp, uint64_t sp, CrashFrame* frames, size_t max) {
  if (max == 0) return 0;
  size_t count = 0;
  frames[count++] = {ip, fp};
  CrashFrame next{};
  if (!NextFrame(fp, &next)) {
    // Code built without frame pointers (the C library's abort path among it) leaves the
    // frame pointer unrelated to the stack: resume at a saved frame pointer above the
    // stack pointer whose return address lies in code. Saved registers of such code can
    // look like one too, so of the first few candidates the one whose chain runs
    // longest through code is taken.
    size_t best = 0;
    int candidates = 0;
    for (uint64_t slot = sp & ~uint64_t(7); candidates < kScanCandidates && slot < sp + kStackScanBytes; slot += 8) {
      CrashFrame candidate{};
      if (!NextFrame(slot, &candidate) || candidate.frame - slot >= kMaxFrameBytes || !IsCodeAddress(candidate.address))
        continue;
      ++candidates;
      const size_t depth = CodeChainDepth(candidate, max);
      if (depth > best) best = depth, next = candidate;
    }
    if (best == 0) return count;
  }
  while (count < max) {
    frames[count++] = next;
    if (!NextFrame(next.frame, &next)) break;
  }
  return count;
}

LogicalAddress LogicalAddressOf(uint64_t address) {
  LogicalAddress found;
  const int current = g_table.load();
  if (current < 0) return found;
  const ModuleTable& table = g_tables[current];
  for (size_t i = 0; i < table.segmentCount; ++i) {
    const ModuleTable::Segment& segment = table.segments[i];
    if (address < segment.start || address > segment.end) continue;
    found.segment = segment.number;
    found.offset = address - segment.start;
    found.module = table.paths + table.pathOffset[segment.module];
    return found;
  }
  return found;
}

CrashException ExceptionOf(const CrashSignal& crash) {
  const int code = crash.info ? crash.info->si_code : 0;
  // Codes of zero or less come from kill() or raise(), not from a fault.
  if (code > 0) {
    switch (crash.signal) {
      case SIGSEGV: {
        CrashRegisters registers{};
        const uint64_t fault = uint64_t(reinterpret_cast<uintptr_t>(crash.info->si_addr));
        // A fault just below the stack pointer is the stack running out.
        if (ReadCrashRegisters(crash, &registers) && fault + 65536 >= registers.rsp && fault <= registers.rsp + 4096)
          return {0xC00000FD, "STACK_OVERFLOW"};
        return {0xC0000005, "ACCESS_VIOLATION"};
      }
      case SIGBUS:
        if (code == BUS_ADRALN) return {0x80000002, "DATATYPE_MISALIGNMENT"};
        return {0xC0000006, "IN_PAGE_ERROR"};
      case SIGFPE:
        switch (code) {
          case FPE_INTDIV: return {0xC0000094, "INT_DIVIDE_BY_ZERO"};
          case FPE_INTOVF: return {0xC0000095, "INT_OVERFLOW"};
          case FPE_FLTDIV: return {0xC000008E, "FLT_DIVIDE_BY_ZERO"};
          case FPE_FLTOVF: return {0xC0000091, "FLT_OVERFLOW"};
          case FPE_FLTUND: return {0xC0000093, "FLT_UNDERFLOW"};
          case FPE_FLTRES: return {0xC000008F, "FLT_INEXACT_RESULT"};
          case FPE_FLTINV: return {0xC0000090, "FLT_INVALID_OPERATION"};
          case FPE_FLTSUB: return {0xC000008C, "ARRAY_BOUNDS_EXCEEDED"};
          default: break;
        }
        break;
      case SIGILL:
        if (code == ILL_PRVOPC || code == ILL_PRVREG) return {0xC0000096, "PRIV_INSTRUCTION"};
        return {0xC000001D, "ILLEGAL_INSTRUCTION"};
      default:
        break;
    }
  }
  // sigdescr_np is strsignal's text without its locale lookup or buffer.
  const char* description = sigdescr_np(crash.signal);
  return {uint32_t(crash.signal), description ? description : ""};
}

CrashTime CrashLocalTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const int64_t seconds = int64_t(now.tv_sec) + g_gmtOffset.load();
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  if (rest < 0) rest += 86400, --days;
  // Civil date from days since 1970-01-01 (proleptic Gregorian).
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t dayOfEra = days - era * 146097;
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t mp = (5 * dayOfYear + 2) / 153;
  const int day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
  const int month = int(mp < 10 ? mp + 3 : mp - 9);
  const int year = int(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
  return {year, month, day, int(rest / 3600), int(rest % 3600 / 60), int(rest % 60)};
}

bool CanWriteCore() { return g_gdbPath[0] != '\0'; }

bool WriteCore(const char* path) {
  if (!CanWriteCore() || !path || !*path) return false;
  SignalSafeText pid(g_pidText, sizeof g_pidText);
  pid.Dec(uint64_t(getpid()));
  SignalSafeText command(g_gcoreCommand, sizeof g_gcoreCommand);
  command.Add("gcore ").Add(path);
  if (command.Full()) return false;
  unlink(path);
  const char* const argv[] = {g_gdbPath, "-batch", "-nx", "-iex", "set debuginfod enabled off",
                              "-p", g_pidText, "-ex", g_gcoreCommand, nullptr};
  const pid_t gdb = SpawnFromSignal(argv);
  if (gdb <= 0) return false;
  // Where ptrace is limited to descendants, gdb still needs this process's leave.
  prctl(PR_SET_PTRACER, gdb, 0, 0, 0);
  int status = 0;
  pid_t ended = 0;
  for (int waited = 0; waited < kCoreWaitMs; waited += 10) {
    ended = waitpid(gdb, &status, WNOHANG);
    if (ended != 0 && !(ended < 0 && errno == EINTR)) break;
    timespec pause{0, 10 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  if (ended == 0) {
    kill(gdb, SIGKILL);
    waitpid(gdb, &status, 0);
  }
  prctl(PR_SET_PTRACER, 0, 0, 0, 0);
  return access(path, F_OK) == 0;
}

void EndWithSignal(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
  _exit(128 + signal);
}

}  // namespace winport
