// Standard RFB programs on an X display of the test's own: our client reading from
// x11vnc, compared with xwd's dump of the same screen, and gtk-vnc's viewer showing
// what rfbtool serve serves.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/rfbinterop/InteropServe.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FreePort.h"
#include "tests/support/TempDir.h"
#include "tests/support/XvfbServer.h"

namespace x11peerstest {

using testsupport::ReadFile;
using testsupport::Shell;

// A binary PPM's size and pixels; width 0 when it is not one.
struct Ppm {
  int width = 0, height = 0;
  std::string rgb;
  uint32_t At(int x, int y) const {
    const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 3;
    return uint32_t(uint8_t(rgb[i])) << 16 | uint32_t(uint8_t(rgb[i + 1])) << 8 | uint8_t(rgb[i + 2]);
  }
};

Ppm ParsePpm(const std::string& file) {
  Ppm p;
  size_t pos = 0;
  auto token = [&]() {
    while (pos < file.size() && (std::isspace(uint8_t(file[pos])) || file[pos] == '#')) {
      if (file[pos] == '#') pos = file.find('\n', pos);
      if (pos == std::string::npos) return std::string();
      ++pos;
    }
    const size_t start = pos;
    while (pos < file.size() && !std::isspace(uint8_t(file[pos]))) ++pos;
    return file.substr(start, pos - start);
  };
  if (token() != "P6") return p;
  const int w = std::atoi(token().c_str()), h = std::atoi(token().c_str());
  if (token() != "255" || w <= 0 || h <= 0) return p;
  ++pos;
  if (file.size() - pos != size_t(w) * size_t(h) * 3) return p;
  p.width = w;
  p.height = h;
  p.rgb = file.substr(pos);
  return p;
}

// The pixels where two pictures of one size differ: how many, and the first.
std::string Differences(const Ppm& a, const Ppm& b) {
  int count = 0;
  std::string first;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      if (a.At(x, y) != b.At(x, y) && count++ == 0) {
        char text[96];
        std::snprintf(text, sizeof text, " first at %d,%d: %06x against %06x", x, y, a.At(x, y), b.At(x, y));
        first = text;
      }
  return count ? std::to_string(count) + " pixels differ," + first : "";
}

// A PPM of the display's root window or of one window, through xwd and ImageMagick.
Ppm Dump(const std::string& display, const std::string& what, const std::string& file) {
  if (Shell("timeout 10 xwd -silent -display " + display + " " + what + " | convert xwd:- ppm:" + file) != 0) return {};
  return ParsePpm(ReadFile(file));
}

TEST(X11Peers, OurClientReadsX11vncAtVersion38AsXwdSeesTheScreen) {
  testsupport::XvfbServer x("320x200x24");
  ASSERT_FALSE(x.display().empty());
  testsupport::TempDir dir;
  // A picture with detail in every channel, shown by xwud in the top left corner.
  ASSERT_EQ(Shell("convert -size 320x200 -seed 7 plasma:fractal -depth 8 " + dir / "shown.ppm" + " && convert " +
                  dir / "shown.ppm" + " xwd:" + dir / "shown.xwd"),
            0);
  testsupport::ChildProcess shower({"env", "DISPLAY=" + x.display(), "xwud", "-in", dir / "shown.xwd"},
                                   dir / "xwud.log");
  ASSERT_EQ(Shell("DISPLAY=" + x.display() + " timeout 10 xdotool search --sync --onlyvisible --class xwud >/dev/null"),
            0);
  const Ppm shown = ParsePpm(ReadFile(dir / "shown.ppm"));
  Ppm screen;
  for (int i = 0; i < 50 && screen.rgb != shown.rgb; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    screen = Dump(x.display(), "-root", dir / "root-dump.ppm");
  }
  ASSERT_TRUE(screen.rgb == shown.rgb);
  ASSERT_EQ(Shell("x11vnc -storepasswd peer.pw " + dir / "passwd" + " >/dev/null 2>&1"), 0);
  // -nocursor: x11vnc would paint the pointer into the picture, which xwd does not see.
  const uint16_t port = testsupport::FreePort();
  testsupport::ChildProcess server({"x11vnc", "-display", x.display(), "-rfbport", std::to_string(port), "-localhost",
                                    "-rfbauth", dir / "passwd", "-shared", "-forever", "-nopw", "-noxdamage",
                                    "-nocursor"},
                                   dir / "x11vnc.log");
  ASSERT_TRUE(testsupport::WaitForTcpListener(port, 15000)) << ReadFile(dir / "x11vnc.log");
  for (const char* encoding : {"raw", "hextile"}) {
    SCOPED_TRACE(encoding);
    const std::string out = dir / (std::string(encoding) + ".ppm");
    testsupport::ChildProcess snap({RFBTOOL_PATH, "snapshot", "--addr", "127.0.0.1:" + std::to_string(port),
                                    "--password", "peer.pw", "--encoding", encoding, "--pf", "rgb888", "--out", out},
                                   dir / "snap.log");
    ASSERT_EQ(snap.Wait(15000), 0) << ReadFile(dir / "snap.log");
    const Ppm got = ParsePpm(ReadFile(out));
    ASSERT_EQ(got.width, 320);
    ASSERT_EQ(got.height, 200);
    EXPECT_EQ(Differences(got, screen), "");
  }
  // x11vnc speaks 3.8; a wrong password ends with its reason.
  testsupport::ChildProcess wrong({RFBTOOL_PATH, "snapshot", "--addr", "127.0.0.1:" + std::to_string(port),
                                   "--password", "nope", "--out", dir / "x.ppm"},
                                  dir / "wrong.log");
  EXPECT_EQ(wrong.Wait(15000), 1);
  EXPECT_NE(ReadFile(dir / "x11vnc.log").find("Protocol version sent 3.8"), std::string::npos)
      << ReadFile(dir / "x11vnc.log");
}

// True when the picture holds a 48 x 24 corner of the served pattern somewhere.
bool ShowsPattern(const Ppm& p) {
  for (int oy = 0; oy + 24 <= p.height; ++oy)
    for (int ox = 0; ox + 48 <= p.width; ++ox) {
      bool same = true;
      for (int y = 0; y < 24 && same; ++y)
        for (int x = 0; x < 48 && same; ++x) same = p.At(ox + x, oy + y) == rfbinterop::PatternRgb(x, y, 0);
      if (same) return true;
    }
  return false;
}

TEST(X11Peers, GvncviewerShowsTheServedPattern) {
  testsupport::XvfbServer x("640x480x24");
  ASSERT_FALSE(x.display().empty());
  testsupport::TempDir dir;
  // gvncviewer takes a display number, so the server goes to 5900 + N: the first free one.
  rfbinterop::Served s;
  int displayNo = 0;
  for (int tries = 0; tries < 20 && !s.process; ++tries) {
    displayNo = 40 + int(testsupport::FreePort() % 50);
    s = rfbinterop::Serve(dir, "serve" + std::to_string(tries), {"--security", "none", "--pattern", "static"},
                          5900 + displayNo);
  }
  ASSERT_TRUE(s.process);
  testsupport::ChildProcess viewer({"env", "DISPLAY=" + x.display(), "NO_AT_BRIDGE=1", "gvncviewer",
                                    "127.0.0.1:" + std::to_string(displayNo)},
                                   dir / "viewer.log");
  bool shown = false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (!shown && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    shown = ShowsPattern(Dump(x.display(), "-root", dir / "screen.ppm"));
  }
  EXPECT_TRUE(shown) << ReadFile(dir / "viewer.log") << ReadFile(s.log);
}

}  // namespace x11peerstest
