/*
 * Saves a crash as text while the process is dying and turns that text back into data on a later
 * run. EnablePendingCrashCapture fills the static paths and registers WriteCrash, which writes the
 * report from inside the signal handler. Later, ReadPendingCrashFile loads the text under a size
 * limit, ParsePendingCrash checks it and fills a PendingCrash, and SignalName and SignalCodeName
 * put its numbers into words. Writer and parser share the first line, the keys and the frame
 * limit, so a change to one side needs the other to follow.
 */
#include "platform/crash/PendingCrash.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/private_file.h"
#include "platform/winport/CrashHandler.h"
#include "platform/winport/SignalSafeText.h"

namespace platform {

namespace {

constexpr const char* kMagic = "corva-pending-crash 1";
constexpr size_t kMaxFrames = 128;
// 8 << 20 is 8388608 bytes; the reader and the parser both hold to it.
constexpr size_t kMaxFileBytes = 8u << 20;

// Prepared before any crash; the handler only reads them.
char g_pendingPath[PATH_MAX];
char g_programPath[PATH_MAX];
// Holds the longest line, "path " plus a full program path, with room to spare.
char g_line[PATH_MAX + 64];
char g_copy[4096];

// One write may take only part of the data, so this goes on from where it stopped. An interrupted
// call is retried; any other error, or a write of 0 bytes, ends the attempt, so the loop cannot
// spin.
void WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    data += written;
    size -= size_t(written);
  }
}

// The newline stays in the buffer afterwards, so callers clear the line before they build the next
// one.
void WriteLine(int fd, winport::SignalSafeText& line) {
  line.AddChar('\n');
  WriteAll(fd, line.c_str(), line.size());
}

// Runs in signal context, hence the static buffers and no heap use. Each line goes straight to the
// file, so what was written before a later step fails is kept. The plain values come first, the
// stack walk after them, and the maps last because their raw text has no keys.
void WriteCrash(const winport::CrashSignal& crash) {
  // O_TRUNC drops an older report that nobody has read yet: the newest crash wins.
  const int fd = open(g_pendingPath, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  winport::SignalSafeText line(g_line, sizeof g_line);
  line.Add(kMagic);
  WriteLine(fd, line);
  const int code = crash.info ? crash.info->si_code : 0;
  line.Clear();
  line.Add("signal ").Dec(uint64_t(crash.signal));
  WriteLine(fd, line);
  line.Clear();
  line.Add("code ");
  if (code < 0) line.AddChar('-');
  // Dec takes an unsigned value, so the sign is written apart: -6 becomes '-' and 6. Widening to
  // 64 bits before negating keeps the lowest int from overflowing.
  line.Dec(uint64_t(code < 0 ? -int64_t(code) : code));
  WriteLine(fd, line);
  line.Clear();
  line.Add("address 0x").Hex(crash.info ? uint64_t(reinterpret_cast<uintptr_t>(crash.info->si_addr)) : 0, 1);
  WriteLine(fd, line);
  line.Clear();
  line.Add("thread ").Dec(uint64_t(gettid()));
  WriteLine(fd, line);
  line.Clear();
  line.Add("pid ").Dec(uint64_t(getpid()));
  WriteLine(fd, line);
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  line.Clear();
  line.Add("time ").Dec(uint64_t(now.tv_sec));
  WriteLine(fd, line);
  line.Clear();
  line.Add("path ").Add(g_programPath);
  WriteLine(fd, line);

  winport::CrashRegisters registers{};
  // Without registers there are no frame lines, and the report still parses. The frame array lies
  // on the handler's stack, so a larger kMaxFrames needs more room there.
  if (winport::ReadCrashRegisters(crash, &registers)) {
    winport::CrashFrame frames[kMaxFrames];
    const size_t count = winport::WalkCrashFrames(registers.rip, registers.rbp, registers.rsp, frames, kMaxFrames);
    for (size_t i = 0; i < count; ++i) {
      line.Clear();
      line.Add("frame 0x").Hex(frames[i].address, 1);
      WriteLine(fd, line);
    }
  }
  line.Clear();
  line.Add("maps");
  WriteLine(fd, line);
  // If this cannot be opened, the "maps" line ends the report and the parser gives empty maps.
  const int maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (maps >= 0) {
    for (;;) {
      const ssize_t got = read(maps, g_copy, sizeof g_copy);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      WriteAll(fd, g_copy, size_t(got));
    }
    close(maps);
  }
  // Asks the kernel to put the report on disk before the handler goes on to end the process.
  fsync(fd);
  close(fd);
}

// The whole text must be a number: "12x" fails because end stops at the x. errno is cleared first,
// since strtoll reports overflow only through it.
bool ParseNumber(const std::string& text, int base, int64_t* out) {
  if (text.empty() || text.size() > 24) return false;
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, base);
  if (errno != 0 || end != text.c_str() + text.size()) return false;
  *out = value;
  return true;
}

// Takes "0x" and 1 to 16 digits, hence lengths 3 to 18. The sign test is needed because strtoull
// accepts "-1" and wraps it to a huge value.
bool ParseAddress(const std::string& text, uint64_t* out) {
  if (text.size() < 3 || text.size() > 18 || text.compare(0, 2, "0x") != 0) return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text.c_str() + 2, &end, 16);
  if (errno != 0 || end != text.c_str() + text.size() || text[2] == '-' || text[2] == '+') return false;
  *out = value;
  return true;
}

}  // namespace

bool EnablePendingCrashCapture(const std::string& pendingPath, std::string* reason) {
  if (pendingPath.empty() || pendingPath.size() >= sizeof g_pendingPath) {
    if (reason) *reason = "pending report path is empty or too long";
    return false;
  }
  // Both paths must be in place before the handler is installed, as a crash may come right after.
  // The length check above leaves room for the terminator copied here.
  std::memcpy(g_pendingPath, pendingPath.c_str(), pendingPath.size() + 1);
  // readlink adds no terminator, so one byte is held back for it. On failure the program path
  // becomes empty.
  const ssize_t length = readlink("/proc/self/exe", g_programPath, sizeof g_programPath - 1);
  g_programPath[length > 0 ? length : 0] = '\0';
  if (!winport::InstallCrashHandler(WriteCrash)) {
    if (reason) *reason = std::string("signal handler not installed: ") + std::strerror(errno);
    return false;
  }
  return true;
}

std::optional<std::string> ReadPendingCrashFile(const std::string& pendingPath, std::string* error) {
  // Only ENOENT means "no report" and leaves *error alone; after any other failure the open below
  // gives the reason.
  if (access(pendingPath.c_str(), F_OK) != 0 && errno == ENOENT) return std::nullopt;
  FILE* file = OpenRegularFileForReading(pendingPath);
  if (!file) {
    if (error) *error = std::strerror(errno);
    return std::nullopt;
  }
  std::string text;
  char buffer[8192];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    text.append(buffer, got);
    if (text.size() > kMaxFileBytes) {
      std::fclose(file);
      if (error) *error = "pending report is larger than 8 MB";
      return std::nullopt;
    }
  }
  // fread returns 0 at the end and on an error alike, so ferror tells them apart, and it must be
  // asked before the file is closed.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    if (error) *error = "read error";
    return std::nullopt;
  }
  return text;
}

// Signal and time are required and the other keys may be absent, so a report cut off after its
// time line still loads. A bad value under a known key rejects the whole text.
std::optional<PendingCrash> ParsePendingCrash(const std::string& text) {
  if (text.size() > kMaxFileBytes) return std::nullopt;
  PendingCrash crash;
  size_t at = 0;
  bool first = true, sawSignal = false, sawTime = false;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (first) {
      if (line != kMagic) return std::nullopt;
      first = false;
      continue;
    }
    if (line == "maps") {
      // When "maps" is the last line and has no newline, at is one past the text's size, where
      // substr would throw.
      crash.maps = at < text.size() ? text.substr(at) : std::string();
      break;
    }
    const size_t space = line.find(' ');
    if (space == std::string::npos) return std::nullopt;
    // Splitting at the first space only keeps later ones in the value: "path /opt/my app" gives
    // "/opt/my app".
    const std::string key = line.substr(0, space), value = line.substr(space + 1);
    int64_t number = 0;
    if (key == "signal") {
      if (!ParseNumber(value, 10, &number) || number <= 0 || number >= 65) return std::nullopt;
      crash.signal = int(number);
      sawSignal = true;
    } else if (key == "code") {
      if (!ParseNumber(value, 10, &number) || number < INT_MIN || number > INT_MAX) return std::nullopt;
      crash.code = int(number);
    } else if (key == "address") {
      if (!ParseAddress(value, &crash.address)) return std::nullopt;
    } else if (key == "thread" || key == "pid") {
      if (!ParseNumber(value, 10, &number) || number < 0) return std::nullopt;
      (key == "thread" ? crash.thread : crash.pid) = number;
    } else if (key == "time") {
      if (!ParseNumber(value, 10, &number) || number < 0) return std::nullopt;
      crash.time = number;
      sawTime = true;
    } else if (key == "path") {
      crash.path = value;
    } else if (key == "frame") {
      uint64_t address = 0;
      if (!ParseAddress(value, &address)) return std::nullopt;
      // Frames past the limit are dropped, not treated as an error.
      if (crash.frames.size() < kMaxFrames) crash.frames.push_back(address);
    }
    // Unknown keys are skipped, so a newer writer stays readable.
  }
  if (first || !sawSignal || !sawTime) return std::nullopt;
  return crash;
}

bool PurgePendingCrash(const std::string& pendingPath) {
  return unlink(pendingPath.c_str()) == 0 || errno == ENOENT;
}

std::string SignalName(int signal) {
  switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    case SIGTRAP: return "SIGTRAP";
    case SIGSYS: return "SIGSYS";
    default: return "SIG" + std::to_string(signal);
  }
}

// The same code means different things under different signals: 1 is SEGV_MAPERR for SIGSEGV but
// FPE_INTDIV for SIGFPE, so the table is searched by the pair.
std::string SignalCodeName(int signal, int code) {
  struct Name {
    int signal, code;
    const char* name;
  };
  static constexpr Name kNames[] = {
      {SIGSEGV, SEGV_MAPERR, "SEGV_MAPERR"}, {SIGSEGV, SEGV_ACCERR, "SEGV_ACCERR"},
      {SIGBUS, BUS_ADRALN, "BUS_ADRALN"},    {SIGBUS, BUS_ADRERR, "BUS_ADRERR"},
      {SIGBUS, BUS_OBJERR, "BUS_OBJERR"},    {SIGILL, ILL_ILLOPC, "ILL_ILLOPC"},
      {SIGILL, ILL_ILLOPN, "ILL_ILLOPN"},    {SIGILL, ILL_ILLADR, "ILL_ILLADR"},
      {SIGILL, ILL_ILLTRP, "ILL_ILLTRP"},    {SIGILL, ILL_PRVOPC, "ILL_PRVOPC"},
      {SIGILL, ILL_PRVREG, "ILL_PRVREG"},    {SIGILL, ILL_COPROC, "ILL_COPROC"},
      {SIGILL, ILL_BADSTK, "ILL_BADSTK"},    {SIGFPE, FPE_INTDIV, "FPE_INTDIV"},
      {SIGFPE, FPE_INTOVF, "FPE_INTOVF"},    {SIGFPE, FPE_FLTDIV, "FPE_FLTDIV"},
      {SIGFPE, FPE_FLTOVF, "FPE_FLTOVF"},    {SIGFPE, FPE_FLTUND, "FPE_FLTUND"},
      {SIGFPE, FPE_FLTRES, "FPE_FLTRES"},    {SIGFPE, FPE_FLTINV, "FPE_FLTINV"},
      {SIGFPE, FPE_FLTSUB, "FPE_FLTSUB"},
  };
  // Codes of 0 and below tell how the signal was sent, whatever the signal is, so they are settled
  // before the table.
  if (code <= 0) return code == SI_USER ? "SI_USER" : code == SI_TKILL ? "SI_TKILL" : std::to_string(code);
  for (const Name& name : kNames)
    if (name.signal == signal && name.code == code) return name.name;
  return std::to_string(code);
}

}  // namespace platform
