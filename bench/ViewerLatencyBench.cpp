// The latency from the sharer's X screen to the viewer's picture on loopback, and the
// pictures a second a viewer gets of an animated screen, beside x11vnc serving the same
// Xvfb display to libvncclient (and ffmpeg's x11grab, capture alone). A 1280 x 720 Xvfb
// screen shows a frame counter (the root window's grey level). Latency: 40 changes at
// uneven intervals, each timed from the change (after XSync) to the first picture whose
// centre shows the new level; median and 95th percentile. Pictures a second: the level
// changed every 20 ms for 5 s, counting the pictures that showed a change.
// Ours: the real host shares it through the relay stand-in (which tells the host its
// viewers every second, as a relay does) to a "VncViewMP" drawing into the memory window,
// the host in its video table (quality bias 1), measured once its level has risen for 20 s
// of a running share. The peer: `x11vnc -shared -forever` on the same display, read by
// libvncclient in this process (Tight, quality 6, as a viewer of it would ask). Prints
// both and the ratios (ours / theirs). Needs Xvfb, x11vnc and ffmpeg.
#include <X11/Xlib.h>
#include <rfb/rfbclient.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/WVncMP/component/VncHostMP.h"
#include "Sonvix/WVncMP/component/VncViewMP.h"
#include "Sonvix/WVncMP/desktop/SCustomDesktop.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FreePort.h"
#include "tests/support/FrameworkInHome.h"
#include "tests/support/VncRelay.h"
#include "tests/support/XvfbServer.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720, kSteps = 40;
constexpr uint16_t kApp = 66;
constexpr uint32_t kHostUser = 4101, kViewerUser = 4202, kCheck = 0x1A7E;
const uint8_t kId[16] = {0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50};

using Clock = std::chrono::steady_clock;

int Level(int step) { return 40 + (step % 7) * 28; }

// The centre's value of the newest picture and when it came.
struct Centre {
  std::mutex lock;
  std::atomic<int> value{-1};
  Clock::time_point at;
  void Set(int v) {
    std::lock_guard<std::mutex> g(lock);
    if (v != value) at = Clock::now();
    value = v;
  }
  bool Seen(int expected, int tolerance, Clock::time_point* when) {
    std::lock_guard<std::mutex> g(lock);
    if (value < 0 || std::abs(value - expected) > tolerance) {
      if (std::getenv("LATENCY_DEBUG")) std::fprintf(stderr, "centre %d, expected %d\n", value.load(), expected);
      return false;
    }
    *when = at;
    return true;
  }
};

struct CentreSink final : VNCRenderSink {
  virtual ~CentreSink() = default;
  Centre* centre = nullptr;
  void OnDecodedFrame(int32_t w, int32_t h, uint32_t, const uint8_t* i420) override {
    centre->Set(i420[size_t(h / 2) * size_t(w) + size_t(w / 2)]);
  }
  void OnEncodedFrame(const uint8_t*, uint32_t, int32_t, int32_t, uint32_t, uint32_t, bool) override {}
  void OnRawRect(const uint8_t*, uint32_t) override {}
};

// Changes the root's grey level kSteps times; the latency of each change until `seen`.
std::vector<double> Run(Display* dpy, const std::function<bool(int, Clock::time_point*)>& seen) {
  std::vector<double> ms;
  const Window root = DefaultRootWindow(dpy);
  for (int step = 1; step <= kSteps; ++step) {
    const unsigned long level = unsigned(Level(step));
    XSetWindowBackground(dpy, root, level << 16 | level << 8 | level);
    XClearWindow(dpy, root);
    XSync(dpy, False);
    const auto start = Clock::now();
    Clock::time_point when;
    while (!seen(step, &when)) {
      if (Clock::now() - start > std::chrono::seconds(5)) return {};
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    ms.push_back(std::max(0.0, std::chrono::duration<double, std::milli>(when - start).count()));
    std::this_thread::sleep_for(std::chrono::milliseconds(150 + (step * 37) % 200));
  }
  return ms;
}

// Changes the level every 20 ms for 5 s, each time by 30 grey levels; the pictures a
// second that showed a change (the centre moving by more than H.264's or JPEG's noise).
double PicturesASecond(Display* dpy, const std::function<int()>& shown) {
  const Window root = DefaultRootWindow(dpy);
  constexpr int kChanges = 250;
  int seen = 0, last = shown();
  const auto start = Clock::now();
  for (int i = 0; i < kChanges; ++i) {
    const unsigned level = unsigned(40 + (i % 6) * 30);
    XSetWindowBackground(dpy, root, level << 16 | level << 8 | level);
    XClearWindow(dpy, root);
    XSync(dpy, False);
    const auto next = start + std::chrono::milliseconds(20 * (i + 1));
    while (Clock::now() < next) {
      const int v = shown();
      if (std::abs(v - last) > 12) {
        ++seen;
        last = v;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  }
  return double(seen) / std::chrono::duration<double>(Clock::now() - start).count();
}

void QuietLog(const char*, ...) {}

// x11vnc's pictures through libvncclient: the centre's grey level of each update.
int g_clientTag;
void OnClientUpdate(rfbClient* c) {
  auto* centre = static_cast<Centre*>(rfbClientGetClientData(c, &g_clientTag));
  const uint8_t* p = c->frameBuffer + (size_t(kHeight / 2) * size_t(c->width) + size_t(kWidth / 2)) * 4;
  centre->Set(p[1]);  // green of 0x00RRGGBB, little-endian
}

bool WaitUntil(const std::function<bool()>& done, Clock::duration limit) {
  const auto start = Clock::now();
  while (!done()) {
    if (Clock::now() - start > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

}  // namespace

int main() {
  testsupport::XvfbServer xvfb(std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24");
  if (xvfb.display().empty()) return 1;
  Display* dpy = XOpenDisplay(xvfb.display().c_str());
  if (!dpy) return 1;
  // The pointer in a corner: our pictures carry it (x11vnc is told to leave it out), and
  // the counter is read at the centre.
  XWarpPointer(dpy, None, DefaultRootWindow(dpy), 0, 0, 0, 0, kWidth - 1, 0);
  XSync(dpy, False);
  int status = 0;

  // The peer: x11grab's grey frames on a pipe, the centre byte of each.
  std::vector<double> peer;
  {
    Centre centre;
    auto ffmpeg = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{"ffmpeg", "-nostdin", "-v", "error", "-f", "x11grab", "-draw_mouse", "0", "-framerate", "30",
                                 "-video_size", std::to_string(kWidth) + "x" + std::to_string(kHeight), "-i",
                                 xvfb.display(), "-f", "rawvideo", "-pix_fmt", "gray", "-"},
        testsupport::ChildOptions{"", true, false});
    const int fd = ffmpeg->out();
    std::thread reader([&] {
      std::vector<uint8_t> frame(size_t(kWidth) * kHeight);
      while (true) {
        size_t got = 0;
        while (got < frame.size()) {
          const ssize_t n = ::read(fd, frame.data() + got, frame.size() - got);
          if (n <= 0) return;
          got += size_t(n);
        }
        centre.Set(frame[size_t(kHeight / 2) * kWidth + kWidth / 2]);
      }
    });
    peer = Run(dpy, [&](int step, Clock::time_point* when) { return centre.Seen(Level(step), 3, when); });
    ffmpeg->Signal(SIGKILL);
    reader.join();
    ffmpeg.reset();
  }

  // The peer viewer: x11vnc on the same display, libvncclient reading it.
  std::vector<double> x11vnc;
  double x11vncFps = 0;
  {
    const uint16_t port = testsupport::FreePort();
    testsupport::ChildProcess server({"x11vnc", "-display", xvfb.display(), "-rfbport", std::to_string(port),
                                      "-localhost", "-shared", "-forever", "-nopw", "-quiet", "-nocursor"},
                                     "");
    Centre centre;
    rfbClientLog = QuietLog;
    rfbClientErr = QuietLog;
    rfbClient* client = nullptr;
    for (int attempt = 0; attempt < 100 && !client; ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      client = rfbGetClient(8, 3, 4);
      client->appData.encodingsString = "tight copyrect";
      client->appData.qualityLevel = 6;
      client->appData.enableJPEG = TRUE;
      client->FinishedFrameBufferUpdate = OnClientUpdate;
      rfbClientSetClientData(client, &g_clientTag, &centre);
      free(client->serverHost);
      client->serverHost = strdup("127.0.0.1");
      client->serverPort = port;
      int argc = 1;
      char name[] = "bench";
      char* argv[] = {name, nullptr};
      if (!rfbInitClient(client, &argc, argv)) client = nullptr;  // freed by the library
    }
    if (!client) {
      std::fprintf(stderr, "ViewerLatencyBench: libvncclient could not reach x11vnc\n");
      return 1;
    }
    std::atomic<bool> stop{false};
    std::thread pump([&] {
      while (!stop) {
        const int n = WaitForMessage(client, 20000);
        if (n < 0 || (n > 0 && !HandleRFBServerMessage(client))) break;
      }
    });
    WaitUntil([&] { return centre.value >= 0; }, std::chrono::seconds(20));
    x11vnc = Run(dpy, [&](int step, Clock::time_point* when) { return centre.Seen(Level(step), 3, when); });
    x11vncFps = PicturesASecond(dpy, [&] { return centre.value.load(); });
    stop = true;
    pump.join();
    free(client->frameBuffer);
    rfbClientCleanup(client);
  }

  std::vector<double> ours;
  double oursFps = 0;
  {
    testsupport::FrameworkInHome framework;
    IComponentFactory* factory = framework.factory();
    ISessionManager2* manager = framework.manager();
    if (!factory) return 1;
    {
      testsupport::VncRelay relay(factory);
      relay.KeepData(false);
      if (!manager || relay.Start(kApp) == 0) return 1;
      relay.SetHostLoginReply(0, 1);
      relay.SetFeedBackEvery(1000);
      auto desktop = std::make_unique<rfb::x11::SCustomDesktop>(xvfb.display().c_str());
      rfb::x11::SCustomDesktop* raw = desktop.get();
      auto* host = new vnchost::CVncHostMP(nullptr, nullptr, std::move(desktop),
                                           [raw](const rfb::Rect& r) { raw->SetRect(r); });
      host->AddRef();
      WBASE_NOTIFY none;
      none.nNotifyMode = 0;
      vnchost::VncHostConfig hostConfig;
      hostConfig.bShareSound = 0;
      hostConfig.nQualityBias = 1;
      GUID guid;
      std::memcpy(&guid, kId, sizeof guid);
      auto* viewer = new vncview::CVncViewMP(nullptr, factory);
      viewer->AddRef();
      Centre centre;
      CentreSink sink;
      sink.centre = &centre;
      VncViewState config;
      if (host->Initialize(manager, &none, nullptr, nullptr) != 0 ||
          host->StartHost(guid, kHostUser, kCheck, kApp, relay.AddrLink().c_str(), &hostConfig) != 0 ||
          !WaitUntil([&] { return host->HasConnection(); }, std::chrono::seconds(20)) ||
          viewer->Initialize(manager, &none) != 0 || viewer->SetRenderCallback(2, &sink) != 0 ||
          viewer->StartView(guid, kViewerUser, kHostUser, kCheck, kApp, relay.AddrLink().c_str(), &config) != 0) {
        std::fprintf(stderr, "ViewerLatencyBench: the share did not start\n");
        status = 1;
      } else {
        // The first picture: the share is up.
        const auto begin = Clock::now();
        while (centre.value < 0 && Clock::now() - begin < std::chrono::seconds(20))
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (centre.value < 0) std::fprintf(stderr, "ViewerLatencyBench: no first picture\n");
        // A share that has run a while: the host's level has risen as its viewer kept up.
        std::this_thread::sleep_for(std::chrono::seconds(20));
        ours = Run(dpy, [&](int step, Clock::time_point* when) {
          // Studio-range luma of the grey level, within what H.264 and RGB 5-6-5 round off.
          return centre.Seen(16 + Level(step) * 219 / 255, 6, when);
        });
        oursFps = PicturesASecond(dpy, [&] { return centre.value.load(); });
      }
      viewer->StopView();
      viewer->Release();
      host->StopHost();
      host->Release();
    }
  }
  XCloseDisplay(dpy);

  if (peer.size() != size_t(kSteps) || ours.size() != size_t(kSteps) || x11vnc.size() != size_t(kSteps)) {
    std::fprintf(stderr, "ViewerLatencyBench: changes seen: ffmpeg %zu, x11vnc %zu, ours %zu of %d\n", peer.size(),
                 x11vnc.size(), ours.size(), kSteps);
    return 1;
  }
  const double oursMedian = Percentile(ours, 0.5), ours95 = Percentile(ours, 0.95);
  const double peerMedian = Percentile(peer, 0.5), peer95 = Percentile(peer, 0.95);
  std::printf("ViewerLatencyBench: %d changes of a %dx%d screen\n", kSteps, kWidth, kHeight);
  const double x11vncMedian = Percentile(x11vnc, 0.5), x11vnc95 = Percentile(x11vnc, 0.95);
  std::printf("  host -> relay -> viewer picture: median %.1f ms, p95 %.1f ms, %.1f pictures/s\n", oursMedian, ours95,
              oursFps);
  std::printf("  x11vnc -> libvncclient (Tight):  median %.1f ms, p95 %.1f ms, %.1f pictures/s\n", x11vncMedian,
              x11vnc95, x11vncFps);
  std::printf("  ratio ours / x11vnc: median %.2f, p95 %.2f, pictures/s %.2f\n",
              x11vncMedian > 0 ? oursMedian / x11vncMedian : 0.0, x11vnc95 > 0 ? ours95 / x11vnc95 : 0.0,
              x11vncFps > 0 ? oursFps / x11vncFps : 0.0);
  std::printf("  ffmpeg x11grab 30 fps capture:   median %.1f ms, p95 %.1f ms\n", peerMedian, peer95);
  std::printf("  ratio ours / ffmpeg: median %.2f, p95 %.2f\n", peerMedian > 0 ? oursMedian / peerMedian : 0.0,
              peer95 > 0 ? ours95 / peer95 : 0.0);
  return status;
}
