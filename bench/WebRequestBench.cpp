// Requests per second and p50/p99 latency of the web request component with 1, 16 and
// 64 requests in flight against a local nginx serving a 2 KB JSON file, over HTTP and
// HTTPS, beside wrk on the same URL in the same run. Each request of the component runs
// on a thread the component keeps between requests and takes an open connection kept
// from an earlier request when one is idle; wrk keeps one connection per request in flight.
//   WebRequestBench [--seconds S] [--scheme http|https] [--inflight N]
// (each measurement runs about S seconds, default 3; by default both schemes at 1, 16
// and 64 in flight)
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "bench/Percentile.h"
#include "clientcommon/WebRequest/HttpTransport.h"
#include "clientcommon/WebRequest/IWebRequest.h"
#include "gantrel/framework/frameworkapp.h"
#include "clientcommon/WebRequest/WebRequestModule.h"
#include "gantrel/framework/framemodules.h"
#include "tests/support/NginxServer.h"
#include "tests/support/TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Result {
  double perSecond = 0;
  double p50Ms = 0;
  double p99Ms = 0;
  size_t failed = 0;
};

// Keeps `inflight` requests going until the time is up; latency from queuing to completion.
class Load final : public webrequest::IRespondNotify {
 public:
  Load(webrequest::IWebRequest* web, std::string url, int inflight) : m_web(web), m_url(std::move(url)), m_inflight(inflight) {
    m_request.type = webrequest::REQUEST_TYPE_GET;
    m_request.url = m_url.c_str();
    m_request.timeout = 30;
    m_request.headers = &m_noHeaders;
  }

  Result Run(double seconds) {
    const auto start = Clock::now();
    m_end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    {
      std::lock_guard<std::mutex> guard(m_mutex);
      for (int i = 0; i < m_inflight; ++i) QueueLocked();
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [&] { return m_outstanding == 0; });
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    Result result;
    result.perSecond = double(m_latencies.size()) / elapsed;
    result.p50Ms = bench::Percentile(&m_latencies, 500);
    result.p99Ms = bench::Percentile(&m_latencies, 990);
    result.failed = m_failed;
    return result;
  }

  bool OnHeaderRespond(uint32_t, const char*, uint32_t) override { return true; }
  bool OnDataRespond(uint32_t, const char*, uint32_t) override { return true; }
  bool OnCompleteRespond(uint32_t id, uint32_t retCode, const char*, uint32_t) override {
    std::lock_guard<std::mutex> guard(m_mutex);
    auto it = m_started.find(id);
    if (it != m_started.end()) {
      m_latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - it->second).count());
      m_started.erase(it);
    }
    if (retCode != webrequest::kWebRequestOk) ++m_failed;
    --m_outstanding;
    if (Clock::now() < m_end) QueueLocked();
    // Only the last completion wakes Run: a wake per completion would cost the measured
    // side a context switch per request that wrk does not pay.
    if (m_outstanding == 0) m_changed.notify_all();
    return true;
  }

 private:
  void QueueLocked() {
    webrequest::Request request = m_request;
    const auto at = Clock::now();
    const uint32_t id = m_web->AsynRequestEx(&request, this);
    if (!id) return;
    ++m_outstanding;
    m_started[id] = at;
  }

  webrequest::IWebRequest* m_web;
  std::string m_url;
  int m_inflight;
  webrequest::HeaderList m_noHeaders;
  webrequest::Request m_request;
  Clock::time_point m_end;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::map<uint32_t, Clock::time_point> m_started;  // guarded by m_mutex
  std::vector<double> m_latencies;                 // guarded by m_mutex
  int m_outstanding = 0;                           // guarded by m_mutex
  size_t m_failed = 0;                             // guarded by m_mutex
};

double WrkMs(const std::string& text) {
  const double value = std::atof(text.c_str());
  if (text.find("us") != std::string::npos) return value / 1000;
  if (text.find("ms") != std::string::npos) return value;
  if (text.find('s') != std::string::npos) return value * 1000;
  return value;
}

Result RunWrk(const std::string& url, int connections, double seconds) {
  const std::string command = "wrk --latency -t" + std::to_string(std::min(connections, 2)) + " -c" +
                              std::to_string(connections) + " -d" + std::to_string(int(seconds + 0.5)) + "s " + url;
  const std::string out = testsupport::ShellOutput(command + " 2>&1");
  Result result;
  std::smatch match;
  if (std::regex_search(out, match, std::regex("Requests/sec:\\s+([0-9.]+)"))) result.perSecond = std::atof(match[1].str().c_str());
  if (std::regex_search(out, match, std::regex("\\n\\s+50%\\s+(\\S+)"))) result.p50Ms = WrkMs(match[1].str());
  if (std::regex_search(out, match, std::regex("\\n\\s+99%\\s+(\\S+)"))) result.p99Ms = WrkMs(match[1].str());
  if (result.perSecond == 0) std::fprintf(stderr, "wrk gave no result:\n%s\n", out.c_str());
  return result;
}

// The component's trace lines go to standard output; they are kept out of the table.
class QuietStdout {
 public:
  QuietStdout() {
    std::fflush(stdout);
    m_saved = dup(1);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    dup2(null, 1);
    close(null);
  }
  ~QuietStdout() {
    std::fflush(stdout);
    dup2(m_saved, 1);
    close(m_saved);
  }

 private:
  int m_saved = -1;
};

}  // namespace

// The component modules the benchmark creates, in start-up order.
constexpr ModuleFillEntry kFrameworkModules[] = {
    &webrequest::WebRequestFillModuleTable,
};

int main(int argc, char** argv) {
  FrameSetStartupModules(kFrameworkModules);
  double seconds = 3;
  std::vector<bool> schemes = {false, true};
  std::vector<int> inflights = {1, 16, 64};
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atof(argv[++i]);
    else if (std::strcmp(argv[i], "--scheme") == 0) schemes = {std::strcmp(argv[++i], "https") == 0};
    else if (std::strcmp(argv[i], "--inflight") == 0) inflights = {std::max(1, std::atoi(argv[++i]))};
  }

  testsupport::TempDir home, work;
  setenv("CORVALINK_HOME", home.path().c_str(), 1);
  std::filesystem::create_directories(home / "Documents");
  const std::wstring wideWork(work.path().begin(), work.path().end());
  IComponentFactory* factory = nullptr;
  if (FAILED(InitFrameWorkForApp(false, L"Corvalink", wideWork.c_str(), &factory))) {
    std::fprintf(stderr, "framework start-up failed\n");
    return 1;
  }
  testsupport::NginxServer nginx;
  if (!nginx.Running()) {
    std::fprintf(stderr, "nginx did not start:\n%s\n", nginx.ErrorLog().c_str());
    return 1;
  }
  webrequest::SetExtraCaFile(nginx.CaFile());
  webrequest::IWebRequest* web = nullptr;
  if (FAILED(factory->CreateComponent(webrequest::CLSID_WebRequest, webrequest::IID_IWebRequest, nullptr,
                                      reinterpret_cast<void**>(&web)))) {
    std::fprintf(stderr, "no web request component\n");
    return 1;
  }
  web->Init(nullptr);

  std::printf("%-6s %8s | %12s %9s %9s | %12s %9s %9s | %9s %9s\n", "scheme", "inflight", "component/s", "p50 ms",
              "p99 ms", "wrk/s", "p50 ms", "p99 ms", "rate", "p50");
  int failures = 0;
  for (bool tls : schemes) {
    const std::string url = tls ? nginx.HttpsUrl("/data.json") : nginx.HttpUrl("/data.json");
    for (int inflight : inflights) {
      Result ours;
      {
        QuietStdout quiet;
        Load load(web, url, inflight);
        ours = load.Run(seconds);
      }
      const Result theirs = RunWrk(url, inflight, seconds);
      if (ours.failed) ++failures;
      std::printf("%-6s %8d | %12.0f %9.2f %9.2f | %12.0f %9.2f %9.2f | %8.3fx %8.2fx%s\n", tls ? "https" : "http",
                  inflight, ours.perSecond, ours.p50Ms, ours.p99Ms, theirs.perSecond, theirs.p50Ms, theirs.p99Ms,
                  theirs.perSecond > 0 ? ours.perSecond / theirs.perSecond : 0.0,
                  theirs.p50Ms > 0 ? ours.p50Ms / theirs.p50Ms : 0.0, ours.failed ? "  (failed requests)" : "");
      std::fflush(stdout);
    }
  }
  std::printf("rate: the component's requests per second over wrk's; p50: its median latency over wrk's\n");
  web->Uninit();
  web->Release();
  factory->Release();
  UnloadFrameWork();
  return failures ? 1 : 0;
}
