// One full 1920 x 1080 update from our server (rfbtool serve --image) beside x11vnc
// (libvncserver's encoders) serving the same picture on Xvfb, both read in the same run
// by the same libvncclient client through a loopback relay that counts what the server
// sends. For Hextile, ZRLE and Tight (JPEG quality level 6 and zlib level 9 asked of
// both): the update's bytes and time (best of five, from the request to the end of the
// last update before the server goes quiet), the worst picture's PSNR against the shown
// one, and the ratios ours / x11vnc. Run it on an idle machine: the times are wall time.
// Pictures: a text desktop made on Xvfb (xedit windows over a solid root), a testsrc2
// frame (ffmpeg) and a mostly solid screen (ImageMagick).
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/rfbinterop/LibVncHarness.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FreePort.h"
#include "tests/support/TempDir.h"
#include "tests/support/XvfbServer.h"

namespace {

using Clock = std::chrono::steady_clock;
using testsupport::ReadFile;
using testsupport::Shell;
constexpr int kW = 1920, kH = 1080;
constexpr size_t kRgbBytes = size_t(kW) * kH * 3;

// Forwards one loopback connection at a time to the server's port and counts the bytes
// the server sends. Its own thread forwards; TakeServerBytes() may be called from any.
class CountingRelay {
 public:
  explicit CountingRelay(int serverPort) : m_serverPort(serverPort) {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(m_listener, 4) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      return;
    m_port = ntohs(a.sin_port);
    m_thread = std::thread([this] { Run(); });
  }
  ~CountingRelay() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    ::close(m_listener);
  }
  int port() const { return m_port; }
  size_t TakeServerBytes() { return m_serverBytes.exchange(0); }

 private:
  void Run() {
    while (!m_stop) {
      pollfd l{m_listener, POLLIN, 0};
      if (::poll(&l, 1, 50) <= 0) continue;
      const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      a.sin_port = htons(uint16_t(m_serverPort));
      if (::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) Forward(client, server);
      ::close(server);
      ::close(client);
    }
  }
  // Until either side closes or the relay stops.
  void Forward(int client, int server) {
    std::vector<char> buffer(1 << 16);
    while (!m_stop) {
      pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
      if (::poll(fds, 2, 50) <= 0) continue;
      for (int i = 0; i < 2; ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        const ssize_t n = ::read(fds[i].fd, buffer.data(), buffer.size());
        if (n <= 0) return;
        if (i == 1) m_serverBytes += size_t(n);
        for (ssize_t done = 0; done < n;) {
          const ssize_t w = ::write(fds[1 - i].fd, buffer.data() + done, size_t(n - done));
          if (w <= 0) return;
          done += w;
        }
      }
    }
  }
  int m_serverPort;
  int m_listener = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  std::atomic<size_t> m_serverBytes{0};
  std::thread m_thread;
};

// The R, G, B bytes of a binary PPM of the bench's size; empty when it is not one.
std::string PpmPixels(const std::string& ppm) {
  if (ppm.size() < kRgbBytes || ppm.compare(0, 2, "P6") != 0) return {};
  return ppm.substr(ppm.size() - kRgbBytes);
}

// PSNR of b against a in dB; infinity when they are equal.
double Psnr(const std::string& a, const std::string& b) {
  if (a.size() != b.size() || a.empty()) return 0;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const double d = double(uint8_t(a[i])) - double(uint8_t(b[i]));
    sum += d * d;
  }
  return sum == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 * double(a.size()) / sum);
}

std::string RootPixels(const std::string& display, const std::string& file) {
  // Without the comment xwd's picture carries, which rfbtool serve does not read.
  if (Shell("timeout 10 xwd -silent -display " + display + " -root | convert xwd:- +set comment -depth 8 ppm:" +
            file) != 0)
    return {};
  return PpmPixels(ReadFile(file));
}

// Xedit windows of plain text over a solid root, as xwd sees the screen.
bool MakeTextDesktop(const std::string& display, const testsupport::TempDir& dir, const std::string& out) {
  if (Shell("DISPLAY=" + display + " xsetroot -solid '#2f4f6f'") != 0) return false;
  if (Shell("ls -l /usr/bin | head -120 > " + dir / "listing.txt") != 0) return false;
  const std::vector<std::pair<std::string, std::string>> windows = {
      {"930x1040+8+8", "/usr/share/common-licenses/GPL-3"},
      {"960x520+950+8", "/usr/share/common-licenses/Apache-2.0"},
      {"960x520+950+548", dir / "listing.txt"}};
  std::vector<std::unique_ptr<testsupport::ChildProcess>> editors;
  for (const auto& [geometry, file] : windows)
    editors.push_back(std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{"env", "DISPLAY=" + display, "xedit", "-geometry", geometry, file},
        dir / "xedit.log"));
  for (int i = 0; i < 100; ++i) {
    if (std::atoi(testsupport::ShellOutput("DISPLAY=" + display +
                                           " xdotool search --onlyvisible --class Xedit 2>/dev/null | wc -l")
                      .c_str()) >= int(windows.size()))
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // Settled once two dumps a moment apart agree.
  std::string last;
  for (int i = 0; i < 50; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::string now = RootPixels(display, dir / "desk.ppm");
    if (!now.empty() && now == last) return Shell("cp " + dir / "desk.ppm" + " " + out) == 0;
    last = now;
  }
  return false;
}

struct Fixture {
  std::string name, file, rgb;
};

struct Result {
  bool ok = false;
  size_t bytes = 0;
  double seconds = 1e9;
  double psnr = 0;
  int incomplete = 0;  // runs whose picture did not come whole
};

// Handles what the server sends until it has been quiet for 300 ms; the time the last
// update ended, or nothing on failure. x11vnc answers a request with a short update at
// once and sends the picture in further ones as it polls the screen.
std::optional<Clock::time_point> Settle(libvncharness::Harness& h) {
  Clock::time_point lastEnd{};
  const auto until = Clock::now() + std::chrono::seconds(20);
  while (Clock::now() < until) {
    const int before = h.updates;
    const int n = WaitForMessage(h.client, 300000);
    if (n < 0 || (n > 0 && !HandleRFBServerMessage(h.client))) return std::nullopt;
    if (h.updates != before) lastEnd = Clock::now();
    if (n == 0) return lastEnd;
  }
  return std::nullopt;
}

// A connection through the relay asking for one encoding. After the connection's own
// updates, full updates are asked for one by one, each into a cleared frame buffer: its
// bytes are all the server sent until quiet, its time runs from the request to the end
// of the last update. A run counts when the picture came whole (exact, or above 30 dB
// where JPEG may be sent); five such runs, the best time, the worst picture.
Result Measure(CountingRelay& relay, const char* encoding, int quality, const std::string& shown) {
  Result r;
  libvncharness::Harness h(relay.port(), libvncharness::kRgb888, encoding, quality, 9);
  if (!h.client || !h.WaitForUpdates(1) || !Settle(h)) return r;
  r.psnr = INFINITY;
  int counted = 0;
  for (int run = 0; run < 10 && counted < 5; ++run) {
    std::memset(h.client->frameBuffer, 0, size_t(kW) * kH * 4);
    relay.TakeServerBytes();
    const auto start = Clock::now();
    if (!SendFramebufferUpdateRequest(h.client, 0, 0, kW, kH, FALSE)) return r;
    const std::optional<Clock::time_point> end = Settle(h);
    if (!end) return r;
    const size_t bytes = relay.TakeServerBytes();
    const double psnr = Psnr(shown, PpmPixels(h.Ppm(libvncharness::kRgb888)));
    if (*end < start || psnr < (quality >= 0 ? 30 : INFINITY)) {
      ++r.incomplete;
      continue;
    }
    ++counted;
    r.seconds = std::min(r.seconds, std::chrono::duration<double>(*end - start).count());
    r.bytes = bytes;
    r.psnr = std::min(r.psnr, psnr);
  }
  r.ok = counted == 5;
  return r;
}

// Until a Hextile connection to x11vnc shows the picture (it polls the screen).
bool X11vncShows(CountingRelay& relay, const std::string& shown) {
  std::string seen = "no connection";
  for (int i = 0; i < 50; ++i) {
    libvncharness::Harness h(relay.port(), libvncharness::kRgb888, "hextile");
    if (!h.client || !h.WaitForUpdates(1) || !Settle(h)) continue;
    const std::string got = PpmPixels(h.Ppm(libvncharness::kRgb888));
    if (got == shown) return true;
    seen = "PSNR " + std::to_string(Psnr(shown, got));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  std::printf("x11vnc's picture: %s\n%s", seen.c_str(), libvncharness::LogText().c_str());
  return false;
}

std::string Quality(double psnr) {
  if (std::isinf(psnr)) return "exact";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f dB", psnr);
  return text;
}

}  // namespace

int main() {
  libvncharness::CaptureLibraryLog();
  testsupport::TempDir dir;
  // -noreset: the root window's picture must outlive each client that sets it.
  testsupport::XvfbServer x(std::to_string(kW) + "x" + std::to_string(kH) + "x24", {"-noreset"});
  if (x.display().empty()) {
    std::printf("Xvfb did not start\n");
    return 1;
  }
  std::vector<Fixture> fixtures = {{"text desktop", dir / "text.ppm", ""},
                                   {"testsrc2", dir / "testsrc2.ppm", ""},
                                   {"mostly solid", dir / "solid.ppm", ""}};
  const bool made =
      MakeTextDesktop(x.display(), dir, fixtures[0].file) &&
      Shell("ffmpeg -v error -y -f lavfi -i testsrc2=size=1920x1080 -frames:v 1 " + fixtures[1].file) == 0 &&
      Shell("convert -size 1920x1080 xc:'#1e5080' -fill '#f0f0f0' -draw 'rectangle 640,300 1279,779' -fill "
            "'#3060a0' -draw 'rectangle 640,300 1279,329' -fill black -pointsize 15 -annotate +660,360 "
            "'Screen sharing will start when the host is ready.' -depth 8 " +
            fixtures[2].file) == 0;
  for (Fixture& f : fixtures) f.rgb = PpmPixels(ReadFile(f.file));
  if (!made || std::any_of(fixtures.begin(), fixtures.end(), [](const Fixture& f) { return f.rgb.empty(); })) {
    std::printf("could not make the pictures\n");
    return 1;
  }

  // -defer 0, -nonap and -sb 0: no delay before an update and no slower polling when
  // the screen is still, so that its time is the encoders' as ours is.
  const uint16_t x11vncPort = testsupport::FreePort();
  testsupport::ChildProcess x11vnc({"x11vnc", "-display", x.display(), "-rfbport", std::to_string(x11vncPort),
                                    "-localhost", "-shared", "-forever", "-nopw", "-noxdamage", "-nocursor",
                                    "-defer", "0", "-wait", "5", "-nonap", "-sb", "0"},
                                   dir / "x11vnc.log");
  if (!testsupport::WaitForTcpListener(x11vncPort, 15000)) {
    std::printf("x11vnc did not start:\n%s\n", ReadFile(dir / "x11vnc.log").c_str());
    return 1;
  }
  CountingRelay toX11vnc(x11vncPort);

  struct Encoding {
    const char* name;
    int quality;
  };
  const Encoding encodings[] = {{"hextile", -1}, {"zrle", -1}, {"tight", 6}};
  int failures = 0;
  for (const Fixture& f : fixtures) {
    // display ends with status 1 after setting the root window; x11vnc's picture tells.
    Shell("DISPLAY=" + x.display() + " timeout 10 display -window root " + f.file);
    const uint16_t ourPort = testsupport::FreePort();
    testsupport::ChildProcess ours({RFBTOOL_PATH, "serve", "--port", std::to_string(ourPort), "--security", "none",
                                    "--image", f.file},
                                   f.file + ".log");
    if (!testsupport::WaitForFileText(f.file + ".log", "listening on", 10000) || !X11vncShows(toX11vnc, f.rgb)) {
      std::printf("%s: a server did not show the picture\n%s", f.name.c_str(), ReadFile(f.file + ".log").c_str());
      ++failures;
      continue;
    }
    CountingRelay toOurs(ourPort);
    std::printf("%s, %dx%d:\n", f.name.c_str(), kW, kH);
    for (const Encoding& e : encodings) {
      const Result mine = Measure(toOurs, e.name, e.quality, f.rgb);
      const Result peer = Measure(toX11vnc, e.name, e.quality, f.rgb);
      if (!mine.ok || !peer.ok) {
        std::printf("  %-8s failed (ours %s, x11vnc %s)\n%s", e.name, mine.ok ? "ok" : "failed",
                    peer.ok ? "ok" : "failed", libvncharness::LogText().c_str());
        ++failures;
        continue;
      }
      std::printf("  %-8s ours %9zu bytes %7.1f ms %-8s  x11vnc %9zu bytes %7.1f ms %-8s  bytes ratio %.3f  time "
                  "ratio %.2f\n",
                  e.name, mine.bytes, mine.seconds * 1e3, Quality(mine.psnr).c_str(), peer.bytes, peer.seconds * 1e3,
                  Quality(peer.psnr).c_str(), double(mine.bytes) / double(peer.bytes), mine.seconds / peer.seconds);
      if (mine.incomplete || peer.incomplete)
        std::printf("           runs not counted, picture not whole: ours %d, x11vnc %d\n", mine.incomplete,
                    peer.incomplete);
    }
    std::fflush(stdout);
  }
  return failures == 0 ? 0 : 1;
}
