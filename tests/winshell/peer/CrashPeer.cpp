// A program that crashes under the shell's crash filter. Usage:
//   crash_peer MODE LOG_FOLDER SHOW REPORT_PROGRAM PREPARED_FILE
// MODE: null (a write through a null pointer), div (an integer division by zero),
// abort, threads (two threads write through a null pointer at once), or a fault inside
// the crash path itself: nested-null (the same signal again) or nested-abort. The filter writes into LOG_FOLDER ("-" keeps the install-time folder), shows
// its message when SHOW is 1, and starts REPORT_PROGRAM ("-" for none) with the crash
// command's fifteen values, which are also written to PREPARED_FILE, one per line.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/charset.h"
#include "windows/client/shell/CrashFilter.h"
#include "windows/client/shell/ReportCommand.h"

__attribute__((noinline)) void CrashByNullWrite(volatile int* target) { *target = 1; }
__attribute__((noinline)) int CrashByDivision(const volatile int* divisor) { return 100 / *divisor; }
__attribute__((noinline)) void CrashByAbort() { std::abort(); }

namespace {

volatile int* g_nowhere = nullptr;

void FaultAgain(const winport::CrashSignal&) { CrashByNullWrite(g_nowhere); }
void AbortInside(const winport::CrashSignal&) { CrashByAbort(); }

void CrashOnTwoThreads() {
  std::atomic<int> ready{0};
  auto crash = [&] {
    ++ready;
    while (ready.load() < 2) {
    }
    CrashByNullWrite(g_nowhere);
  };
  std::thread first(crash), second(crash);
  first.join();
  second.join();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: crash_peer MODE LOG_FOLDER SHOW REPORT_PROGRAM PREPARED_FILE\n");
    return 2;
  }
  const std::string mode = argv[1];
  crashfilter::InstallCrashFilter();
  if (std::strcmp(argv[2], "-") != 0) crashfilter::SetCrashLogFolder(argv[2]);
  // The dumps go beside the prepared file, into the test's folder.
  const std::string prepared = argv[5];
  crashfilter::SetCrashDumpFolder(prepared.substr(0, prepared.rfind('/') + 1) + "Dump");
  const char* full = std::getenv("CRASH_PEER_FULL_CORE");
  crashfilter::SetCrashFullCore(full && std::strcmp(full, "1") == 0);
  crashfilter::SetShowCrashMessage(std::strcmp(argv[3], "1") == 0);

  std::wstring program;
  std::vector<std::wstring> arguments;
  BuildReportCommand(nullptr, &program, &arguments, kReportCrash);
  std::vector<std::string> command = ReportCommandVector(WBASELIB::Utf8ToWideString(argv[4]), arguments);
  std::FILE* preparedFile = std::fopen(argv[5], "w");
  if (!preparedFile) return 2;
  for (size_t i = 1; i < command.size(); ++i) std::fprintf(preparedFile, "%s\n", command[i].c_str());
  std::fclose(preparedFile);
  if (std::strcmp(argv[4], "-") == 0) command.clear();
  if (!crashfilter::SetCrashCommand(command)) return 2;

  // The handler stays; only what it calls changes.
  if (mode == "nested-null") winport::InstallCrashHandler(FaultAgain);
  if (mode == "nested-abort") winport::InstallCrashHandler(AbortInside);
  if (mode == "threads") CrashOnTwoThreads();
  if (mode == "null" || mode.rfind("nested-", 0) == 0) CrashByNullWrite(g_nowhere);
  const volatile int zero = 0;
  if (mode == "div") return CrashByDivision(&zero);
  if (mode == "abort") CrashByAbort();
  return 3;
}
