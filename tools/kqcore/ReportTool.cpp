/*
 * Prints a device description, or uploads a folder as a report archive, from the command line. The
 * report command strips its optional switches until the arguments have one fixed shape, checks the
 * address and the password file, and hands everything to a ReportLogUtil worker. The worker
 * answers through a callback that prints progress and stores the final code under a mutex, while
 * the command waits on a condition variable. Exit codes are 2 for unusable arguments or an
 * unreadable password file, 1 when the worker does not start or the upload fails, and 0 on
 * success.
 */
#include "tools/kqcore/ReportTool.h"

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/charset.h"
#include "platform/audio/AlsaBackend.h"
#include "tools/common/PasswordFile.h"
#include "windows/client/base/ReportLogUtil.h"
#include "windows/client/base/ReportSysInfo.h"
#include "windows/client/shell/SysInfo.h"

namespace {

std::string ReportText(const std::wstring& text) { return WBASELIB::WideToUtf8String(text.c_str()); }
std::wstring ReportWide(const std::string& text) { return WBASELIB::Utf8ToWideString(text); }

// The separator goes between items, so one item prints bare and an empty list gives an empty text.
std::string Joined(const std::vector<std::string>& items, const char* separator) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) text += (i ? separator : "") + items[i];
  return text;
}

// Unlike Joined, this ends every item with a semicolon: two items a and b give "a;b;".
std::string JoinedWide(const std::vector<std::wstring>& items) {
  std::string text;
  for (const std::wstring& item : items) text += ReportText(item) + ";";
  return text;
}

void Line(const char* name, const std::string& value) { std::printf("%s: %s\n", name, value.c_str()); }

struct FtpTarget {
  std::string host;
  uint32_t port = 21;
  std::string folder;
};

// "ftp://host[:port]/folder" (the scheme may be left out); false for anything else.
bool ParseFtpUrl(std::string url, FtpTarget* out) {
  if (url.compare(0, 6, "ftp://") == 0) url.erase(0, 6);
  const size_t slash = url.find('/');
  std::string authority = url.substr(0, slash);
  out->folder = slash == std::string::npos ? "" : url.substr(slash + 1);
  const size_t colon = authority.rfind(':');
  if (colon != std::string::npos) {
    const std::string port = authority.substr(colon + 1);
    // The digit test and the five-character cap come before stoul, so it can neither throw nor
    // overflow. 99999 still passes here and is refused by the range check below.
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return false;
    out->port = uint32_t(std::stoul(port));
    if (out->port == 0 || out->port > 65535) return false;
    authority.erase(colon);
  }
  out->host = authority;
  return !out->host.empty();
}

}  // namespace

int RunSysInfo() {
  // A backend that is already set is kept; otherwise ALSA is installed ahead of the device queries
  // below.
  if (!platform::audio::GetAudioBackend()) platform::audio::SetAudioBackend(std::make_shared<platform::audio::AlsaBackend>());
  const SysInfo system;
  Line("host", system.HostName());
  Line("os", ReportText(kqcommon::GetOsInfo()));
  Line("os name", system.OsName());
  Line("os version", ReportText(kqcommon::GetOsVersionNumbers()));
  Line("board", system.BoardVendor() + "  " + system.BoardProduct());
  Line("cpu", system.ProcessorName() + " (num:" + std::to_string(system.ProcessorCount()) + ")");
  Line("memory", std::to_string(system.MemoryTotalMiB()) + " MB, available " +
                     std::to_string(system.MemoryAvailableMiB()) + " MB");
  Line("meminfo", ReportText(kqcommon::GetMemInfo()));
  Line("sound cards", Joined(system.SoundCards(), ","));
  Line("display adapters", Joined(system.DisplayAdapters(), ","));
  const kqcommon::ReportDevices devices = kqcommon::ListReportDevices();
  Line("cameras", JoinedWide(devices.videoCapture));
  Line("audio capture", JoinedWide(devices.audioCapture));
  Line("audio playback", JoinedWide(devices.audioPlay));
  return 0;
}

int RunReport(int argc, char** argv) {
  const char* usage =
      "usage: kqcore report --ftp URL --user U --password-file F [--plain | --cafile CA.pem] FOLDER\n";
  bool plain = false;
  std::string caFile;
  // The options between the password file and the folder.
  std::vector<char*> args(argv, argv + argc);
  // Index 8 follows the password file's name, counting the program and the command as 0 and 1. The
  // index never advances, because erasing an option moves the next one into its place. The bounds
  // keep the last argument out, so the folder is not taken for an option. With both switches
  // given, 12 arguments shrink to 9.
  for (size_t i = 8; i + 1 < args.size();) {
    if (std::strcmp(args[i], "--plain") == 0) {
      plain = true;
      args.erase(args.begin() + long(i));
    } else if (std::strcmp(args[i], "--cafile") == 0 && i + 2 < args.size()) {
      caFile = args[i + 1];
      args.erase(args.begin() + long(i), args.begin() + long(i) + 2);
    } else {
      break;
    }
  }
  argc = int(args.size());
  // argv now points into args, which lives until the function returns; the caller's array is
  // unchanged.
  argv = args.data();
  // The count is tested first, which makes the indexed reads after it valid.
  if (argc != 9 || std::strcmp(argv[2], "--ftp") != 0 || std::strcmp(argv[4], "--user") != 0 ||
      std::strcmp(argv[6], "--password-file") != 0) {
    std::fputs(usage, stderr);
    return 2;
  }
  FtpTarget target;
  if (!ParseFtpUrl(argv[3], &target)) {
    std::fprintf(stderr, "kqcore report: not an FTP address: %s\n", argv[3]);
    return 2;
  }
  std::string password;
  if (!tools::ReadPasswordFile(argv[7], &password)) {
    std::fprintf(stderr, "kqcore report: cannot read the password file %s\n", argv[7]);
    return 2;
  }

  // The date and the archive name come from one reading of the clock, so they cannot fall on
  // different days around midnight.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[16], zip[48];
  std::strftime(date, sizeof(date), "%Y-%m-%d", &local);
  std::strftime(zip, sizeof(zip), "%Y-%m-%d-%H-%M-%S-kqcore.zip", &local);

  // These are declared before the worker and so outlive it; the callback holds references to them.
  std::mutex lock;
  std::condition_variable ended;
  uintptr_t result = 0;
  kqcommon::ReportProgressTarget progress;
  progress.mode = 2;
  progress.post = [&](uint32_t, uintptr_t wParam, intptr_t lParam) {
    std::lock_guard<std::mutex> hold(lock);
    // A zero wParam is a progress step with its value in lParam, anything else is the final code.
    // That lets 0 in result mean that the worker is still busy.
    if (wParam == 0) {
      std::printf("progress %ld\n", long(lParam));
      std::fflush(stdout);
      return;
    }
    result = wParam;
    ended.notify_all();
  };
  kqcommon::ReportLogUtil worker;
  worker.AddFile(ReportWide(argv[8]).c_str());
  worker.Setup(ReportWide(target.host).c_str(), target.port, ReportWide(argv[5]).c_str(), ReportWide(password).c_str(),
               ReportWide(target.folder).c_str(), L"kqcore-report", ReportWide(date).c_str(), ReportWide(zip).c_str(),
               std::move(progress));
  worker.SetPlainFtp(plain);
  worker.SetCaFile(caFile);
  worker.SetCancel(false);
  if (!worker.StartThread()) {
    std::fputs("kqcore report: the worker did not start\n", stderr);
    return 1;
  }
  {
    std::unique_lock<std::mutex> hold(lock);
    // The predicate covers an end posted before the wait begins as well as spurious wake-ups.
    ended.wait(hold, [&] { return result != 0; });
  }
  // The block above has released the mutex by now. The callback takes the same one, so holding it
  // here could stall a worker that is still posting.
  worker.StopThread();
  const std::string remote = kqcommon::ReportLogUtil::RemoteFolder(worker.Kind(), target.folder, date) + zip;
  if (result != kqcommon::kReportUploadDone) {
    // The reason may be empty; the plain failure line on stdout is printed either way.
    const std::string why = worker.UploadError();
    if (!why.empty()) std::fprintf(stderr, "kqcore report: %s\n", why.c_str());
    std::printf("report failed\n");
    return 1;
  }
  std::printf("report uploaded %s\n", remote.c_str());
  return 0;
}
