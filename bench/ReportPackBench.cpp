// Packing a 50 MB log folder for a problem report as the log report does (copied into
// its work folder, then minizip at deflate level 9 with each file's time) beside
// "zip -9 -r" of the same folder, in the same run. The worker's packing ends with its
// (0, 50) progress message; its upload then goes to a port nobody listens on and fails
// at once. Prints MB/s of each, the archive sizes and the ratio ours / zip (above 1:
// ours is faster); the peer's archive is checked with unzip -t. Best of three each.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>

#include "base/charset.h"
#include "bench/CommandTiming.h"
#include "bench/LogFolder.h"
#include "tests/support/FreePort.h"
#include "tests/support/TempDir.h"
#include "windows/client/base/ReportLogUtil.h"

namespace {

namespace fs = std::filesystem;

// Seconds from the start to the (0, 50) message; negative when the worker failed first.
double PackOnce(const std::string& folder, const std::string& temp, uint16_t deadPort) {
  std::mutex lock;
  std::condition_variable changed;
  bool packed = false, ended = false;
  kqcommon::ReportProgressTarget target;
  target.mode = 2;
  target.post = [&](uint32_t, uintptr_t wParam, intptr_t lParam) {
    std::lock_guard<std::mutex> hold(lock);
    if (wParam == 0 && lParam == 50) packed = true;
    if (wParam != 0) ended = true;
    changed.notify_all();
  };
  kqcommon::ReportLogUtil worker;
  worker.SetTempRoot(temp);
  worker.AddFile(WBASELIB::Utf8ToWideString(folder).c_str());
  worker.Setup(L"127.0.0.1", deadPort, L"u", L"p", L"bench", L"work", L"day", L"report.zip", std::move(target));
  const auto start = std::chrono::steady_clock::now();
  worker.SetCancel(false);
  if (!worker.StartThread()) return -1;
  double seconds = -1;
  {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [&] { return packed || ended; });
    if (packed) seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    changed.wait(hold, [&] { return ended; });
  }
  worker.StopThread();
  return seconds;
}

}  // namespace

int main() {
  testsupport::TempDir dir;
  const std::string folder = dir / "logDoc";
  benchlogs::MakeLogs(folder, 5, 10);  // 50 MB
  double mb = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) mb += double(entry.file_size()) / 1e6;

  const uint16_t deadPort = testsupport::FreePort();
  double ours = 1e9;
  for (int round = 0; round < 3; ++round) {
    const double seconds = PackOnce(folder, dir / "temp", deadPort);
    if (seconds < 0) {
      std::fprintf(stderr, "ReportPackBench: the worker did not pack\n");
      return 1;
    }
    ours = std::min(ours, seconds);
  }
  const double peer = BestCommandSeconds("rm -f '" + (dir / "peer.zip") + "' && cd '" + folder + "' && zip -q -9 -r '" +
                                             (dir / "peer.zip") + "' .",
                                         3);
  if (peer < 0) {
    std::fprintf(stderr, "ReportPackBench: zip -9 -r failed\n");
    return 1;
  }
  const bool peerOk = BestCommandSeconds("unzip -tq '" + (dir / "peer.zip") + "' >/dev/null", 1) >= 0;
  std::printf("log folder: %.1f MB\n", mb);
  std::printf("report pack (copy + minizip -9): %.2f s, %.1f MB/s\n", ours, mb / ours);
  std::printf("zip -9 -r:                       %.2f s, %.1f MB/s (%.1f MB)\n", peer, mb / peer,
              double(fs::file_size(dir / "peer.zip")) / 1e6);
  std::printf("ratio (zip -9 -r time / ours): %.2f\n", peer / ours);
  std::printf("peer archive passes unzip -t: %s\n", peerOk ? "yes" : "NO");
  return peerOk ? 0 : 1;
}
