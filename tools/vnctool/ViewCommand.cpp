// vnctool view --relay TCP:127.0.0.1:P --app A --guid G [--host-user U] [--check C]
//              [--seconds S] (--snapshot out.ppm | --window WxH)
// Joins a share at a relay with the screen-share viewer component (as user 2, the sharer
// being user U, 1 by default, as vnctool host logs in), draws it into the memory window
// and, at the end, writes the last picture as a binary PPM. G is the share's identifier
// as 32 hexadecimal digits (vnctool host uses 0102...10). Prints the viewer's events
// ("event <n> <wParam> <lParam>") and "picture <w>x<h>" for the first picture; at the end
// "pictures <n> in <ms> ms", the pictures drawn from the first one on and the time since it;
// without --window also "second <k> pictures <n>" for each second of the run.
// --window shows the share instead in the native window, inside a top-level X window of
// W x H on $DISPLAY, and prints "window <id>" (decimal) once the window exists.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/WVncMP/component/VncViewMP.h"
#include "base/charset.h"
#include "gantrel/framework/frameworkapp.h"
#include "gantrel/sessionmanager/isessionmanager.h"
#include "platform/paths.h"
#include "platform/videoview/VideoWindow.h"
#include "tools/vnctool/Commands.h"
#include "tools/vnctool/Options.h"

namespace {

volatile std::sig_atomic_t g_viewStop = 0;
void OnViewSignal(int) { g_viewStop = 1; }

int ViewUsage() {
  std::fprintf(stderr, "usage: %s\n", vnctool::kViewUsage);
  return 2;
}

int PrintEvent(uint32_t, uint64_t p1, uint64_t p2, uint32_t event, uint64_t, const WBASE_NOTIFY*) {
  std::printf("event %u %llu %llu\n", event, static_cast<unsigned long long>(p1), static_cast<unsigned long long>(p2));
  std::fflush(stdout);
  return 1;
}

bool ParseGuid(const std::string& text, uint8_t out[16]) {
  if (text.size() != 32) return false;
  for (int i = 0; i < 16; ++i) {
    unsigned v = 0;
    if (std::sscanf(text.c_str() + 2 * i, "%2x", &v) != 1) return false;
    out[i] = uint8_t(v);
  }
  return true;
}

class LastPicture final : public VNCRenderSink {
 public:
  virtual ~LastPicture() = default;
  void OnDecodedFrame(int32_t w, int32_t h, uint32_t size, const uint8_t* i420) override {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_w == 0) {
      std::printf("picture %dx%d\n", w, h);
      std::fflush(stdout);
      m_first = std::chrono::steady_clock::now();
    }
    ++m_pictures;
    m_w = w;
    m_h = h;
    m_i420.assign(i420, i420 + size);
  }
  void OnEncodedFrame(const uint8_t*, uint32_t, int32_t, int32_t, uint32_t, uint32_t, bool) override {}
  void PrintCount() {
    std::lock_guard<std::mutex> hold(m_lock);
    const long long ms = m_pictures == 0 ? 0
                         : std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_first)
                               .count();
    std::printf("pictures %llu in %lld ms\n", static_cast<unsigned long long>(m_pictures), ms);
  }
  uint64_t Pictures() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_pictures;
  }
  void OnRawRect(const uint8_t*, uint32_t) override {}
  // BT.601 studio range to RGB.
  bool WritePpm(const std::string& path) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_w <= 0 || m_h <= 0 || m_i420.size() < size_t(m_w) * m_h * 3 / 2) return false;
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << m_w << " " << m_h << "\n255\n";
    const uint8_t* yp = m_i420.data();
    const uint8_t* up = yp + size_t(m_w) * m_h;
    const uint8_t* vp = up + size_t(m_w / 2) * (m_h / 2);
    std::vector<uint8_t> row(size_t(m_w) * 3);
    auto clamp = [](double v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v + 0.5); };
    for (int y = 0; y < m_h; ++y) {
      for (int x = 0; x < m_w; ++x) {
        const double c = 1.164 * (yp[size_t(y) * m_w + x] - 16);
        const double d = up[size_t(y / 2) * (m_w / 2) + x / 2] - 128;
        const double e = vp[size_t(y / 2) * (m_w / 2) + x / 2] - 128;
        row[size_t(x) * 3] = clamp(c + 1.596 * e);
        row[size_t(x) * 3 + 1] = clamp(c - 0.392 * d - 0.813 * e);
        row[size_t(x) * 3 + 2] = clamp(c + 2.017 * d);
      }
      out.write(reinterpret_cast<const char*>(row.data()), std::streamsize(row.size()));
    }
    return bool(out);
  }

 private:
  std::mutex m_lock;
  int m_w = 0, m_h = 0;
  std::vector<uint8_t> m_i420;
  uint64_t m_pictures = 0;
  std::chrono::steady_clock::time_point m_first{};
};

}  // namespace

namespace vnctool {

int ViewCommand(int argc, char** argv) {
  std::map<std::string, std::string> options;
  if (!ReadOptions(argc, argv, {"relay", "app", "guid", "host-user", "check", "seconds", "snapshot", "window"}, options))
    return ViewUsage();
  uint8_t guidBytes[16];
  if (!options.count("relay") || !options.count("app") || options.count("snapshot") == options.count("window") ||
      !options.count("guid") || !ParseGuid(options["guid"], guidBytes))
    return ViewUsage();
  int windowW = 0, windowH = 0;
  if (options.count("window") &&
      (std::sscanf(options["window"].c_str(), "%dx%d", &windowW, &windowH) != 2 || windowW < 1 || windowH < 1 ||
       windowW > 8192 || windowH > 8192))
    return ViewUsage();
  const long app = std::strtol(options["app"].c_str(), nullptr, 10);
  const long seconds = options.count("seconds") ? std::strtol(options["seconds"].c_str(), nullptr, 10) : 5;
  const unsigned long hostUser = options.count("host-user") ? std::strtoul(options["host-user"].c_str(), nullptr, 10) : 1;
  const unsigned long check = options.count("check") ? std::strtoul(options["check"].c_str(), nullptr, 0) : 0;
  if (app < 1 || app > 65535 || seconds < 1) return ViewUsage();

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
    LastPicture picture;
    auto* viewer = new vncview::CVncViewMP(nullptr, factory);
    viewer->AddRef();
    WBASE_NOTIFY notify;
    notify.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
    notify.pCallback = &PrintEvent;
    VncViewState config;
    config.bEnableMouseAutoScroll = 1;
    std::unique_ptr<platform::VideoWindow> parent;
    if (windowW > 0) {
      parent = platform::VideoWindow::Create(0, platform::VideoWindow::Kind::Software, "vnctool view", windowW, windowH);
      if (!parent) {
        std::printf("FAIL no X window\n");
        status = 1;
      } else {
        config.pWindow = reinterpret_cast<void*>(parent->window());
        std::printf("window %lu\n", static_cast<unsigned long>(parent->window()));
        std::fflush(stdout);
      }
    }
    GUID id;
    std::memcpy(&id, guidBytes, sizeof id);
    HRESULT hr = viewer->Initialize(manager, &notify);
    if (status != 0) hr = E_FAIL;
    if (SUCCEEDED(hr)) hr = parent ? viewer->SetRenderCallback(0, nullptr) : viewer->SetRenderCallback(2, &picture);
    if (SUCCEEDED(hr))
      hr = viewer->StartView(id, 2, uint32_t(hostUser), uint32_t(check), uint16_t(app), options["relay"].c_str(),
                             &config);
    if (hr != 0) {
      if (status == 0) std::printf("FAIL StartView 0x%08x\n", unsigned(hr));
      status = 1;
    } else {
      std::signal(SIGINT, OnViewSignal);
      std::signal(SIGTERM, OnViewSignal);
      const auto start = std::chrono::steady_clock::now();
      const auto end = start + std::chrono::seconds(seconds);
      auto nextSecond = start + std::chrono::seconds(1);
      uint64_t counted = 0;
      for (int second = 1; !g_viewStop && std::chrono::steady_clock::now() < end;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (parent || std::chrono::steady_clock::now() < nextSecond) continue;
        const uint64_t now = picture.Pictures();
        std::printf("second %d pictures %llu\n", second++, static_cast<unsigned long long>(now - counted));
        std::fflush(stdout);
        counted = now;
        nextSecond += std::chrono::seconds(1);
      }
    }
    viewer->StopView();
    if (!parent) picture.PrintCount();
    if (status == 0 && !parent) {
      if (picture.WritePpm(options["snapshot"])) {
        std::printf("wrote %s\n", options["snapshot"].c_str());
      } else {
        std::printf("FAIL no picture\n");
        status = 1;
      }
    }
    viewer->Release();
    manager->Release();
  }
  factory->Release();
  UnloadFrameWork();
  return status;
}

}  // namespace vnctool
