// vnctool relay --port P --app A [--host-result R] [--host-version V] [--backlog-limit BYTES]
//               [--feedback-every MS] [--dump-h264 out.h264]
// Runs the screen-share relay stand-in of tests/support in a process of its own: hosts
// and viewers log in with the VNC media messages and their VncData is forwarded. Every
// MS milliseconds (1,000 unless told; 0: never) each host hears how many viewers it has
// (FeedBack), as from a relay: a host that hears of none paces itself for nobody. It
// prints "listening <port>", then one line per message it handled and one per viewer
// dropped for its backlog, until SIGINT/SIGTERM. With --dump-h264 the H.264 data of every
// Video rectangle a host sends through it goes to that file as it passes (an Annex B
// stream), and "h264 <frames> frames <bytes> bytes" is printed at the end.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>

#include "base/charset.h"
#include "gantrel/framework/frameworkapp.h"
#include "platform/paths.h"
#include "tests/support/VncRelay.h"
#include "tools/vnctool/Commands.h"
#include "tools/vnctool/Options.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

int Usage() {
  std::fprintf(stderr, "usage: %s\n", vnctool::kRelayUsage);
  return 2;
}

// A decimal option within [low, high]; false when missing or out of range.
bool NumberOption(const std::map<std::string, std::string>& options, const std::string& name, long low, long high,
                  long* out) {
  const auto it = options.find(name);
  if (it == options.end() || it->second.empty()) return false;
  char* end = nullptr;
  const long value = std::strtol(it->second.c_str(), &end, 10);
  if (*end != '\0' || value < low || value > high) return false;
  *out = value;
  return true;
}

}  // namespace

namespace vnctool {

int RelayCommand(int argc, char** argv) {
  std::map<std::string, std::string> options;
  if (!ReadOptions(argc, argv, {"port", "app", "host-result", "host-version", "backlog-limit", "feedback-every", "dump-h264"}, options))
    return Usage();
  long port = 0, app = 0, result = 0, version = 1;
  if (!NumberOption(options, "port", 0, 65535, &port) || !NumberOption(options, "app", 1, 65535, &app)) return Usage();
  if (options.count("host-result") && !NumberOption(options, "host-result", 0, 65535, &result)) return Usage();
  if (options.count("host-version") && !NumberOption(options, "host-version", 0, 255, &version)) return Usage();
  long backlogLimit = long(testsupport::VncRelay::kDefaultBacklogLimit);
  if (options.count("backlog-limit") && !NumberOption(options, "backlog-limit", 65536, 1L << 40, &backlogLimit))
    return Usage();
  long feedBackEvery = 1000;
  if (options.count("feedback-every") && !NumberOption(options, "feedback-every", 0, 60000, &feedBackEvery))
    return Usage();
  std::FILE* dump = nullptr;
  if (options.count("dump-h264")) {
    if (options["dump-h264"].empty()) return Usage();
    dump = std::fopen(options["dump-h264"].c_str(), "wb");
    if (!dump) {
      std::printf("FAIL open %s\n", options["dump-h264"].c_str());
      return 1;
    }
  }
  uint64_t dumpedFrames = 0, dumpedBytes = 0;
  // Appends what passed since the last call; false when the file refused it.
  auto writeDump = [&](testsupport::VncRelay& relay) {
    if (!dump) return true;
    for (const testsupport::VncVideoPayload& p : relay.TakeVideo()) {
      if (!p.data.empty() && std::fwrite(p.data.data(), 1, p.data.size(), dump) != p.data.size()) return false;
      ++dumpedFrames;
      dumpedBytes += p.data.size();
    }
    return std::fflush(dump) == 0;
  };

  const std::string work = platform::DataDir() + "work";
  if (!platform::EnsureDir(work)) return 1;
  std::wstring wide(work.size() + 1, L'\0');
  if (WBASELIB::Utf8ToWide(work.c_str(), wide.data(), uint32_t(wide.size())) == 0) return 1;
  IComponentFactory* factory = nullptr;
  if (FAILED(InitFrameWorkForApp(true, L"Corvalink", wide.c_str(), &factory)) || !factory) {
    std::printf("FAIL framework start-up\n");
    if (dump) std::fclose(dump);
    return 1;
  }
  int status = 0;
  {
    testsupport::VncRelay relay(factory);
    relay.KeepData(false);
    relay.SetHostLoginReply(uint16_t(result), uint8_t(version));
    relay.SetViewerBacklogLimit(size_t(backlogLimit));
    relay.SetFeedBackEvery(uint32_t(feedBackEvery));
    relay.KeepVideo(dump != nullptr);
    const uint16_t listening = relay.Start(uint16_t(app), uint16_t(port));
    if (listening == 0) {
      std::printf("FAIL listen on %ld\n", port);
      status = 1;
    } else {
      std::printf("listening %d\n", int(listening));
      std::fflush(stdout);
      std::signal(SIGINT, OnSignal);
      std::signal(SIGTERM, OnSignal);
      size_t dropped = 0;
      while (!g_stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Taken, not copied: a relay that runs for hours keeps no history and each
        // round costs what arrived since the last one.
        for (const auto& p : relay.TakePassed()) {
          std::printf("message 0x%04x session %u %s\n", unsigned(p.type), unsigned(p.fromSession),
                      p.forwarded ? "passed" : "refused");
        }
        const auto droppedViewers = relay.DroppedViewers();
        for (; dropped < droppedViewers.size(); ++dropped)
          std::printf("viewer %u dropped: backlog over %ld bytes\n", unsigned(droppedViewers[dropped]), backlogLimit);
        if (!writeDump(relay)) {
          std::printf("FAIL write %s\n", options["dump-h264"].c_str());
          status = 1;
          break;
        }
        std::fflush(stdout);
      }
      if (status == 0 && !writeDump(relay)) status = 1;
      if (dump) std::printf("h264 %llu frames %llu bytes\n", (unsigned long long)dumpedFrames,
                            (unsigned long long)dumpedBytes);
    }
  }
  if (dump && std::fclose(dump) != 0) status = 1;
  factory->Release();
  UnloadFrameWork();
  return status;
}

}  // namespace vnctool
