#include "windows/client/shell/CrashFilter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <mutex>

#include "platform/paths.h"
#include "platform/winport/MiniDump.h"
#include "platform/winport/ProgramPath.h"
#include "platform/winport/SignalSafeText.h"
#include "platform/winport/Spawn.h"
#include "windows/client/base/LogStatement.h"

namespace crashfilter {

namespace {

constexpr size_t kCommandBytes = 8192;
constexpr size_t kMaxArguments = 40;
constexpr size_t kMaxFrames = 128;
constexpr size_t kKeptDumps = 5;
constexpr char kCrashMessage[] = "Error: Corvalink.exe was crashed!\n";
constexpr char kRule[] = "//=====================================================\r\n";

// A value the crash path reads without a lock: writers fill the copy that is not
// published, under their own lock, then publish it.
template <typename T>
class Published {
 public:
  template <typename Fill>
  bool Update(Fill fill) {
    std::lock_guard<std::mutex> hold(m_writer);
    const int next = m_current.load() == 0 ? 1 : 0;
    if (!fill(m_copies[next])) return false;
    m_current.store(next);
    return true;
  }
  // Null until the first update.
  const T* Read() const {
    const int current = m_current.load();
    return current < 0 ? nullptr : &m_copies[current];
  }

 private:
  T m_copies[2]{};
  std::atomic<int> m_current{-1};
  std::mutex m_writer;
};

struct Folder {
  char path[PATH_MAX];  // with its trailing "/"
};

struct Command {
  char text[kCommandBytes];
  const char* argv[kMaxArguments + 1];
};

std::atomic<int> g_installs{0};
std::atomic<bool> g_installed{false};
std::atomic<bool> g_showMessage{true};
std::atomic<bool> g_messageShown{false};
Published<Folder> g_logFolder;
Published<Folder> g_dumpFolder;
std::atomic<bool> g_fullCore{false};
Published<Folder> g_baseName;
Published<Command> g_command;

// Only the crash path writes these, once per process.
char g_reportText[64 * 1024];
unsigned char g_reportUtf16[2 * sizeof g_reportText];

bool CopyText(const std::string& text, char* out, size_t size) {
  if (text.size() + 1 > size) return false;
  std::memcpy(out, text.c_str(), text.size() + 1);
  return true;
}

void SetFolder(const std::string& folder) {
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  if (!path.empty()) mkdir(path.c_str(), 0700);
  g_logFolder.Update([&](Folder& copy) { return CopyText(path, copy.path, sizeof copy.path); });
}

void AddTwo(winport::SignalSafeText& text, int value, const char* after) { text.Dec(uint64_t(value), 2).Add(after); }

// Keeps the newest kKeptDumps - 1 dumps of each kind, so that the next crash makes the
// last kKeptDumps. Names carry the time, so their order is their age.
void PruneDumps(const std::string& folder) {
  for (const char* extension : {".dmp", ".core"}) {
    std::vector<std::filesystem::path> dumps;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
      if (entry.path().extension() == extension && entry.is_regular_file(error)) dumps.push_back(entry.path());
    std::sort(dumps.begin(), dumps.end());
    while (dumps.size() > kKeptDumps - 1) {
      std::filesystem::remove(dumps.front(), error);
      dumps.erase(dumps.begin());
    }
  }
}

void SetDumpFolderText(const std::string& folder) {
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  if (path.empty()) return;
  mkdir(path.c_str(), 0700);
  chmod(path.c_str(), 0700);
  PruneDumps(path);
  g_dumpFolder.Update([&](Folder& copy) { return CopyText(path, copy.path, sizeof copy.path); });
}

// "<dump folder><base>-YYYY-MM-DD-HH-MM-SS<extension>".
bool DumpPath(const winport::CrashTime& time, const char* extension, char* out, size_t size) {
  const Folder* folder = g_dumpFolder.Read();
  const Folder* base = g_baseName.Read();
  if (!folder || !base) return false;
  mkdir(folder->path, 0700);
  winport::SignalSafeText path(out, size);
  path.Add(folder->path).Add(base->path).Add("-").Dec(uint64_t(time.year), 4).Add("-");
  AddTwo(path, time.month, "-");
  AddTwo(path, time.day, "-");
  AddTwo(path, time.hour, "-");
  AddTwo(path, time.minute, "-");
  AddTwo(path, time.second, extension);
  return !path.Full();
}

// "<folder><base>-HH-MM-SS<extension>" in the day folder, which is made on the way.
bool FilePath(const winport::CrashTime& time, const char* extension, char* out, size_t size) {
  const Folder* folder = g_logFolder.Read();
  const Folder* base = g_baseName.Read();
  if (!folder || !base) return false;
  winport::SignalSafeText path(out, size);
  path.Add(folder->path).Dec(uint64_t(time.year), 4).Add("-");
  AddTwo(path, time.month, "-");
  AddTwo(path, time.day, "/");
  if (path.Full()) return false;
  mkdir(folder->path, 0700);
  mkdir(path.c_str(), 0700);
  path.Add(base->path).Add("-");
  AddTwo(path, time.hour, "-");
  AddTwo(path, time.minute, "-");
  AddTwo(path, time.second, extension);
  return !path.Full();
}

void AddLogicalAddress(winport::SignalSafeText& text, uint64_t address, int segmentWidth) {
  const winport::LogicalAddress logical = winport::LogicalAddressOf(address);
  text.Hex(logical.segment, segmentWidth).Add(":").Hex(logical.offset, 16).Add(" ").Add(logical.module);
}

void FormatReport(const winport::CrashSignal& crash, const winport::CrashTime& time, winport::SignalSafeText& text) {
  winport::CrashRegisters r{};
  winport::ReadCrashRegisters(crash, &r);
  const winport::CrashException exception = winport::ExceptionOf(crash);
  text.Add(kRule).Dec(uint64_t(time.year), 4).Add("-");
  AddTwo(text, time.month, "-");
  AddTwo(text, time.day, " ");
  AddTwo(text, time.hour, ":");
  AddTwo(text, time.minute, ":");
  AddTwo(text, time.second, "\r\n");
  text.Add(kRule);
  text.Add("Exception code: ").Hex(exception.code, 8).Add(" ").Add(exception.name).Add("\r\n");
  text.Add("Fault address:  ").Hex(r.rip, 16).Add(" ");
  AddLogicalAddress(text, r.rip, 2);
  text.Add("\r\n\r\nRegisters:\r\n");
  const struct {
    const char* name;
    uint64_t value;
  } general[] = {{"RAX", r.rax}, {"RBX", r.rbx}, {"RCX", r.rcx}, {"RDX", r.rdx}, {"RSI", r.rsi},
                 {"RDI", r.rdi}, {"R8", r.r8},   {"R9", r.r9},   {"R10", r.r10}, {"R11", r.r11},
                 {"R12", r.r12}, {"R13", r.r13}, {"R14", r.r14}, {"R15", r.r15}};
  for (const auto& g : general) text.Add(g.name).Add(":").Hex(g.value, 16).Add("\r\n");
  text.Add("CS:RIP:").Hex(r.cs, 4).Add(":").Hex(r.rip, 16).Add("\r\n");
  text.Add("SS:RSP:").Hex(r.ss, 4).Add(":").Hex(r.rsp, 16).Add("  RBP:").Hex(r.rbp, 16).Add("\r\n");
  text.Add("DS:").Hex(r.ds, 4).Add("  ES:").Hex(r.es, 4).Add("  FS:").Hex(r.fs, 4).Add("  GS:").Hex(r.gs, 4);
  text.Add("\r\nFlags:").Hex(r.flags, 8).Add("\r\n");
  text.Add("\r\nCall stack:\r\n").Add("Address   Frame     Logical addr  Module\r\n");
  winport::CrashFrame frames[kMaxFrames];
  const size_t count = winport::WalkCrashFrames(r.rip, r.rbp, r.rsp, frames, kMaxFrames);
  for (size_t i = 0; i < count; ++i) {
    text.Hex(frames[i].address, 16).Add("  ").Hex(frames[i].frame, 16).Add("  ");
    AddLogicalAddress(text, frames[i].address, 4);
    text.Add("\r\n");
  }
  text.Add("\r\n");
}

bool WriteAll(int fd, const unsigned char* data, size_t size) {
  while (size) {
    const ssize_t written = write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= size_t(written);
  }
  return true;
}

void WriteTextReport(const winport::CrashSignal& crash, const winport::CrashTime& time) {
  char path[PATH_MAX];
  if (!FilePath(time, ".RPT", path, sizeof path)) return;
  const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_SYNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  winport::SignalSafeText text(g_reportText, sizeof g_reportText);
  FormatReport(crash, time, text);
  const size_t bytes = winport::Utf8ToUtf16LE(text.c_str(), text.size(), g_reportUtf16, sizeof g_reportUtf16);
  WriteAll(fd, g_reportUtf16, bytes);
  close(fd);
}

// Signal-safe unless `fromSignal` is false, which lets the dead-lock report log and
// collect its child.
bool WriteReport(const char* const* command, const winport::CrashSignal* crash, bool fromSignal) {
  const winport::CrashTime time = winport::CrashLocalTime();
  if (crash) WriteTextReport(*crash, time);
  char dump[PATH_MAX];
  if (DumpPath(time, ".dmp", dump, sizeof dump)) {
    WriteMiniDump(crash, dump);
    if (!fromSignal) KQ_LOG("[KQ Client Crashed]:%s.\n", dump);
  }
  // The whole address space (every secret in memory, gigabytes) only when asked for.
  if (g_fullCore.load() && DumpPath(time, ".core", dump, sizeof dump)) winport::WriteCore(dump);
  if (!command) {
    const Command* prepared = g_command.Read();
    command = prepared ? prepared->argv : nullptr;
  }
  if (!command || !command[0] || !command[0][0]) return false;
  if (fromSignal) return winport::SpawnFromSignal(command) > 0;
  std::vector<std::string> argv;
  for (const char* const* argument = command; *argument; ++argument) argv.emplace_back(*argument);
  std::string reason;
  return winport::Spawn(argv, &reason) > 0;
}

}  // namespace

std::string CrashBaseName(const std::string& programPath) {
  const size_t slash = programPath.rfind('/');
  if (slash == std::string::npos) return "Exception";
  std::string name = programPath.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

void InstallCrashFilter() {
  ++g_installs;
  if (g_installed.exchange(true)) return;
  // Until the shell names the data folder's "Log/", the user's log root: nothing is
  // written beside the program.
  SetFolder(platform::LogRoot());
  SetDumpFolderText(platform::DataDir() + "Dump/");
  const std::string program = winport::ProgramPath();
  const std::string base = CrashBaseName(program);
  g_baseName.Update([&](Folder& copy) { return CopyText(base, copy.path, sizeof copy.path); });
  winport::InstallCrashHandler(CrashExceptionFilter);
}

void RemoveCrashFilter() {
  int count = g_installs.load();
  while (count > 0 && !g_installs.compare_exchange_weak(count, count - 1)) {
  }
}

int InstallCount() { return g_installs.load(); }
bool Installed() { return g_installed.load(); }

void SetCrashLogFolder(const std::string& folder) {
  SetFolder(folder);
  // Libraries loaded since the install join the module table here.
  winport::RefreshCrashHandler();
}

void SetCrashDumpFolder(const std::string& folder) { SetDumpFolderText(folder); }

std::string CrashDumpFolder() {
  const Folder* folder = g_dumpFolder.Read();
  return folder ? folder->path : std::string();
}

void SetCrashFullCore(bool full) { g_fullCore.store(full); }

std::string CrashLogFolder() {
  const Folder* folder = g_logFolder.Read();
  return folder ? folder->path : std::string();
}

void SetShowCrashMessage(bool show) { g_showMessage.store(show); }

bool SetCrashCommand(const std::vector<std::string>& argv) {
  if (argv.size() > kMaxArguments) return false;
  winport::RefreshCrashHandler();
  return g_command.Update([&](Command& copy) {
    size_t used = 0;
    size_t index = 0;
    for (const std::string& argument : argv) {
      if (argument.find('\0') != std::string::npos || used + argument.size() + 1 > sizeof copy.text) return false;
      std::memcpy(copy.text + used, argument.c_str(), argument.size() + 1);
      copy.argv[index++] = copy.text + used;
      used += argument.size() + 1;
    }
    copy.argv[index] = nullptr;
    return true;
  });
}

void CrashExceptionFilter(const winport::CrashSignal& crash) {
  WriteCrashReport(nullptr, &crash);
  if (!g_showMessage.load() || g_messageShown.exchange(true)) return;
  const ssize_t ignored = write(STDERR_FILENO, kCrashMessage, sizeof kCrashMessage - 1);
  (void)ignored;
}

bool WriteCrashReport(const char* const* command, const winport::CrashSignal* crash) {
  return WriteReport(command, crash, true);
}

bool WriteCrashReport(const std::vector<std::string>& command) {
  std::vector<const char*> argv;
  for (const std::string& argument : command) argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  return WriteReport(argv.data(), nullptr, false);
}

bool WriteMiniDump(const winport::CrashSignal* crash, const char* path) {
  return winport::WriteMiniDumpFile(crash, path);
}

}  // namespace crashfilter
