// vnctool host --relay TCP:127.0.0.1:P --app A --display :N [--mode 0|3|4] [--rect L,T,R,B]
//              [--h264 file.h264] [--seconds S] [--quality-bias 0|1] [--remote-control on|off]
// Shares an X display through a relay with the screen-share host component: it logs in
// as user 1, serves the viewers the relay admits and prints the host's notifications
// ("notify <code> <p1> <p2>") until SIGINT/SIGTERM or the given seconds. Mode 4 sends the
// H.264 file's frames at 25 a second instead of the screen. Remote input stays off unless
// --remote-control on grants the pointer and keys, and then to every viewer of the share:
// the share's messages do not say which viewer sent an event, so it says so first.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/WVncMP/component/VncHostMP.h"
#include "Sonvix/WVncMP/desktop/SCustomDesktop.h"
#include "base/charset.h"
#include "gantrel/framework/frameworkapp.h"
#include "gantrel/sessionmanager/isessionmanager.h"
#include "platform/paths.h"
#include "tools/vnctool/Commands.h"
#include "tools/vnctool/Options.h"

namespace {

volatile std::sig_atomic_t g_hostStop = 0;
void OnHostSignal(int) { g_hostStop = 1; }

int HostUsage() {
  std::fprintf(stderr, "usage: %s\n", vnctool::kHostUsage);
  return 2;
}

int PrintNotify(uint32_t, uint64_t p1, uint64_t p2, uint32_t code, uint64_t, const WBASE_NOTIFY*) {
  std::printf("notify %u %llu %llu\n", code, static_cast<unsigned long long>(p1), static_cast<unsigned long long>(p2));
  std::fflush(stdout);
  return 1;
}

// Annex B chunks as the host's H.264 buffer takes them: a parameter set or a slice opens
// one; PPS and SEI stay with what they follow.
std::vector<std::vector<uint8_t>> SplitAnnexB(const std::vector<uint8_t>& data) {
  std::vector<size_t> starts;
  for (size_t i = 0; i + 3 < data.size(); ++i)
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
      starts.push_back(i > 0 && data[i - 1] == 0 ? i - 1 : i);
      i += 2;
    }
  std::vector<std::vector<uint8_t>> chunks;
  for (size_t k = 0; k < starts.size(); ++k) {
    const size_t begin = starts[k];
    const size_t end = k + 1 < starts.size() ? starts[k + 1] : data.size();
    const size_t header = begin + (data[begin + 2] == 1 ? 3 : 4);
    if (header >= data.size()) break;
    const int type = data[header] & 0x1F;
    const bool opens = type == 7 || type == 5 || type == 1 || chunks.empty();
    if (opens) chunks.emplace_back();
    chunks.back().insert(chunks.back().end(), data.begin() + long(begin), data.begin() + long(end));
  }
  return chunks;
}

bool ParseRect(const std::string& text, int32_t out[4]) {
  return std::sscanf(text.c_str(), "%d,%d,%d,%d", &out[0], &out[1], &out[2], &out[3]) == 4;
}

}  // namespace

namespace vnctool {

int HostCommand(int argc, char** argv) {
  std::map<std::string, std::string> options;
  if (!ReadOptions(argc, argv, {"relay", "app", "display", "mode", "rect", "h264", "seconds", "quality-bias", "remote-control"}, options))
    return HostUsage();
  if (!options.count("relay") || !options.count("app") || !options.count("display")) return HostUsage();
  const long app = std::strtol(options["app"].c_str(), nullptr, 10);
  const long mode = options.count("mode") ? std::strtol(options["mode"].c_str(), nullptr, 10) : 0;
  const long seconds = options.count("seconds") ? std::strtol(options["seconds"].c_str(), nullptr, 10) : 0;
  const long bias = options.count("quality-bias") ? std::strtol(options["quality-bias"].c_str(), nullptr, 10) : 0;
  if (app < 1 || app > 65535 || (mode != 0 && mode != 3 && mode != 4) || seconds < 0 || (bias != 0 && bias != 1))
    return HostUsage();
  vnchost::VncHostConfig config;
  config.nShareMode = int32_t(mode);
  config.bShareSound = 0;
  config.nQualityBias = int32_t(bias);
  if (options.count("remote-control") && options["remote-control"] != "on" && options["remote-control"] != "off")
    return HostUsage();
  if (options["remote-control"] == "on") {
    config.bAcceptPointerEvent = 1;
    config.bAcceptKeyboardEvent = 1;
    std::printf("%s\n", vnchost::kControlGoesToEveryViewer);
  }
  if (options.count("rect") && !ParseRect(options["rect"], config.rcShare)) return HostUsage();
  if (mode != 0 && !options.count("rect")) return HostUsage();
  std::vector<std::vector<uint8_t>> frames;
  if (mode == 4) {
    if (!options.count("h264")) return HostUsage();
    std::ifstream file(options["h264"], std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    frames = SplitAnnexB(bytes);
    if (frames.empty()) {
      std::printf("FAIL no H.264 in %s\n", options["h264"].c_str());
      return 1;
    }
  }

  const std::string work = platform::DataDir() + "work";
  if (!platform::EnsureDir(work)) return 1;
  std::wstring wide(work.size() + 1, L'\0');
  if (WBASELIB::Utf8ToWide(work.c_str(), wide.data(), uint32_t(wide.size())) == 0) return 1;
  IComponentFactory* factory = nullptr;
  if (FAILED(InitFrameWorkForApp(true, L"Corvalink", wide.c_str(), &factory)) || !factory) {
    std::printf("FAIL framework start-up\n");
    return 1;
  }
  ISessionManager2* manager = nullptr;
  factory->QueryInterface(IID_ISessionManager2, reinterpret_cast<void**>(&manager));
  int status = 0;
  if (!manager) {
    std::printf("FAIL no session manager\n");
    status = 1;
  } else {
    auto desktop = std::make_unique<rfb::x11::SCustomDesktop>(options["display"].c_str());
    rfb::x11::SCustomDesktop* raw = desktop.get();
    auto* host = new vnchost::CVncHostMP(nullptr, factory, std::move(desktop),
                                         [raw](const rfb::Rect& r) { raw->SetRect(r); });
    host->AddRef();
    WBASE_NOTIFY notify;
    notify.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
    notify.pCallback = &PrintNotify;
    host->Initialize(manager, &notify, nullptr, nullptr);
    GUID id;
    const uint8_t idBytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    std::memcpy(&id, idBytes, sizeof id);
    const HRESULT hr = host->StartHost(id, 1, 0, uint16_t(app), options["relay"].c_str(), &config);
    if (hr != 0) {
      std::printf("FAIL StartHost 0x%08x\n", unsigned(hr));
      status = 1;
    } else {
      std::printf("sharing %s\n", options["display"].c_str());
      std::fflush(stdout);
      std::signal(SIGINT, OnHostSignal);
      std::signal(SIGTERM, OnHostSignal);
      const auto start = std::chrono::steady_clock::now();
      size_t next = 0;
      while (!g_hostStop) {
        if (seconds > 0 && std::chrono::steady_clock::now() - start > std::chrono::seconds(seconds)) break;
        if (!frames.empty()) {
          host->WriteH264Data(frames[next].data(), uint32_t(frames[next].size()));
          next = (next + 1) % frames.size();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
      }
    }
    host->StopHost();
    host->Release();
    manager->Release();
  }
  factory->Release();
  UnloadFrameWork();
  return status;
}

}  // namespace vnctool
