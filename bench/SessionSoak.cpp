// Runs a session server and its clients in this process for a given time, as a server
// mode runs for days: client sessions over every transport (TCP datagram and reliable,
// UDP datagram, KCP stream; plain and AES) connect, echo a number of messages through
// the fake server (sessiontool's server) and close, over and over. Once a period it
// prints resident memory, open descriptors, threads and every pool's in-use/held
// counts; at the end it compares the last period's resident memory with the one after
// warm-up and fails (exit 1) when it grew by more than 10 %, or when a session failed.
//
//   SessionSoak [--seconds 1800] [--period 60] [--warmup 300] [--clients 16]
//               [--messages 300] [--size 800] [--window 8]
//
// It takes what the cores give it; run it under `taskset -c 0,1` to keep it to two.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "gantrel/sessionmanager/SessionSecurity.h"
#include "gantrel/sessionmanager/isessionmanager.h"
#include "tests/support/EchoTraffic.h"
#include "tests/support/FakeServer.h"
#include "tests/support/FrameworkInHome.h"
#include "tests/support/PoolCensus.h"

namespace {

constexpr uint16_t kPlainApp = 61;
constexpr uint16_t kCipherApp = 62;
constexpr double kAllowedGrowth = 0.10;
// Sessions that could not be created one after another before the soak gives up.
constexpr uint64_t kMaxFailedOpensInARow = 50;

struct Transport {
  const char* protocol;
  int32_t type;
  bool lossy;
};
constexpr Transport kTransports[] = {
    {"TCP", SESSION_TYPE_DATAGRAM, false},
    {"TCP", SESSION_TYPE_RELIABLE, false},
    {"UDP", SESSION_TYPE_DATAGRAM, true},
    {"KCP", SESSION_TYPE_STREAM, false},
};

struct Options {
  long seconds = 1800;
  long period = 60;
  // Closed sessions wait 15 s for their deletion, and the pools grow to the peak of
  // what is in use at once: the first minutes are not yet the steady state.
  long warmup = 300;
  long clients = 16;
  long messages = 300;
  long size = 800;
  long window = 8;
};

bool ParseOptions(int argc, char** argv, Options* out) {
  std::map<std::string, long*> fields = {
      {"--seconds", &out->seconds}, {"--period", &out->period},     {"--warmup", &out->warmup},
      {"--clients", &out->clients}, {"--messages", &out->messages}, {"--size", &out->size},
      {"--window", &out->window}};
  for (int i = 1; i < argc; i += 2) {
    auto it = fields.find(argv[i]);
    if (it == fields.end() || i + 1 >= argc) return false;
    char* end = nullptr;
    *it->second = std::strtol(argv[i + 1], &end, 10);
    if (*end != '\0' || *it->second <= 0) return false;
  }
  return out->size >= 1 && out->size <= 60000 && out->period <= out->seconds;
}

// A field of /proc/self/status ("VmRSS", "Threads"), as a number; -1 when missing.
long StatusField(const std::string& name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.compare(0, name.size() + 1, name + ":") == 0) return std::atol(line.c_str() + name.size() + 1);
  return -1;
}

long OpenDescriptors() {
  std::error_code error;
  long count = 0;
  for (std::filesystem::directory_iterator it("/proc/self/fd", error), end; !error && it != end; it.increment(error))
    ++count;
  return count - 1;  // the iterator's own
}

using Framework = testsupport::FrameworkInHome;

int Run(const Options& options) {
  Framework framework;
  if (!framework.manager()) {
    std::printf("FAIL framework start-up\n");
    return 1;
  }
  testsupport::FakeServer server(framework.factory());
  server.KeepRecords(false);
  server.AddRule({{}, {testsupport::FakeServerAction::Echo()}, 0, false});
  if (!server.AddApplication(kPlainApp, SESSION_SECURITY_NONE) ||
      !server.AddApplication(kCipherApp, SESSION_SECURITY_AES_ECB) || server.ListenTcp() == 0 ||
      server.ListenUdp() == 0) {
    std::printf("FAIL server start-up\n");
    return 1;
  }
  const testsupport::NamedManagers managers = {{"client", framework.manager()}, {"server", server.Manager()}};

  testsupport::EchoTraffic::Options trafficOptions;
  trafficOptions.messageSize = uint32_t(options.size);
  trafficOptions.window = uint32_t(options.window);
  testsupport::EchoTraffic traffic(framework.manager(), trafficOptions);
  uint64_t opened = 0, done = 0, failed = 0, echoed = 0, failedInARow = 0;
  auto open = [&] {
    const Transport& t = kTransports[opened % std::size(kTransports)];
    const uint16_t app = (opened / std::size(kTransports)) % 2 ? kCipherApp : kPlainApp;
    ++opened;
    const std::string link = std::string(t.protocol) == "TCP" ? server.AddrLink() : server.UdpAddrLink(t.protocol);
    if (traffic.Open(link, t.type, app, uint32_t(options.messages), t.lossy) == 0) {
      std::printf("session %llu over %s could not be created\n", (unsigned long long)opened, t.protocol);
      ++failed;
      ++failedInARow;
      return;
    }
    failedInARow = 0;
  };

  std::printf("soak: %ld s, a row every %ld s, warm-up %ld s; %ld clients of %ld messages of %ld bytes\n",
              options.seconds, options.period, options.warmup, options.clients, options.messages, options.size);
  std::printf("pools: in use/held\n");
  std::printf("%6s %9s %10s %6s %9s %5s %7s", "t_s", "sessions", "messages", "failed", "rss_kB", "fds", "threads");
  for (const auto& entry : testsupport::TakePoolCensus(framework.factory(), managers))
    std::printf(" %15s", entry.name.c_str());
  std::printf("\n");

  const auto start = std::chrono::steady_clock::now();
  const auto end = start + std::chrono::seconds(options.seconds);
  auto nextRow = start + std::chrono::seconds(options.period);
  long warmRss = -1, lastRss = -1;
  while (std::chrono::steady_clock::now() < end) {
    // Each round tries the missing clients once; failures leave the slot for the next round.
    for (size_t running = traffic.Running(); running < size_t(options.clients); ++running) open();
    if (failedInARow >= kMaxFailedOpensInARow) {
      std::printf("FAIL %llu sessions in a row could not be created\n", (unsigned long long)failedInARow);
      return 1;
    }
    for (const testsupport::EchoTraffic::Finished& f : traffic.Step(std::chrono::milliseconds(20))) {
      ++done;
      echoed += f.echoed;
      if (f.failed) {
        ++failed;
        std::printf("session %u failed: %s after %u of %u echoes\n", unsigned(f.id), f.reason.c_str(), f.echoed,
                    f.sent);
      }
      traffic.Close(f.id);
    }
    const auto now = std::chrono::steady_clock::now();
    if (now < nextRow) continue;
    nextRow += std::chrono::seconds(options.period);
    const long seconds = long(std::chrono::duration_cast<std::chrono::seconds>(now - start).count());
    lastRss = StatusField("VmRSS");
    if (warmRss < 0 && seconds >= options.warmup) warmRss = lastRss;
    std::printf("%6ld %9llu %10llu %6llu %9ld %5ld %7ld", seconds, (unsigned long long)done,
                (unsigned long long)echoed, (unsigned long long)failed, lastRss, OpenDescriptors(),
                StatusField("Threads"));
    for (const auto& entry : testsupport::TakePoolCensus(framework.factory(), managers)) {
      const std::string cell = std::to_string(entry.counts.inUse) + "/" + std::to_string(entry.counts.held);
      std::printf(" %15s", cell.c_str());
    }
    std::printf("\n");
    std::fflush(stdout);
  }

  if (warmRss <= 0) {
    std::printf("FAIL no row after the warm-up: run longer than --warmup\n");
    return 1;
  }
  const double growth = double(lastRss - warmRss) / double(warmRss);
  const bool flat = growth <= kAllowedGrowth;
  std::printf("resident memory after warm-up %ld kB, last %ld kB: %+.1f %% (allowed %+.0f %%) %s\n", warmRss, lastRss,
              growth * 100, kAllowedGrowth * 100, flat ? "ok" : "FAIL");
  std::printf("sessions %llu, failed %llu: %s\n", (unsigned long long)done, (unsigned long long)failed,
              failed == 0 ? "ok" : "FAIL");
  return flat && failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options)) {
    std::fprintf(stderr,
                 "usage: SessionSoak [--seconds 1800] [--period 60] [--warmup 300] [--clients 16] "
                 "[--messages 300] [--size 800] [--window 8]\n");
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  return Run(options);
}
