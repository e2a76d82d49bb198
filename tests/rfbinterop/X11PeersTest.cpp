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

#include "platform/screen/CursorWatch.h"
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

// Our ZRLE and Tight decoders reading x11vnc (libvncserver's encoders) on a root window
// showing a testsrc2 frame beside a screenshot of text: ZRLE and lossless Tight equal
// xwd's dump; Tight with a JPEG quality level stays within 35 dB of it.
TEST(X11Peers, OurZrleAndTightDecodersReadX11vncAsXwdSeesTheScreen) {
  // -noreset: the root window's picture must outlive display and each xwd.
  testsupport::XvfbServer x("640x240x24", {"-noreset"});
  ASSERT_FALSE(x.display().empty());
  testsupport::TempDir dir;
  ASSERT_EQ(Shell("ffmpeg -v error -f lavfi -i testsrc2=size=320x240 -frames:v 1 -y " + dir / "testsrc2.ppm"), 0);
  ASSERT_EQ(Shell("convert -size 320x240 xc:white -fill black -pointsize 13 -annotate +4+16 'Meeting notes: "
                  "agenda, owners, dates.' -annotate +4+40 'fn main() { return 0; }' -depth 8 " + dir / "text.ppm"),
            0);
  ASSERT_EQ(Shell("convert " + dir / "testsrc2.ppm" + " " + dir / "text.ppm" + " +append -depth 8 " +
                  dir / "shown.ppm"),
            0);
  // display ends with status 1 after setting the root window; xwd's dump below tells.
  Shell("DISPLAY=" + x.display() + " timeout 10 display -window root " + dir / "shown.ppm");
  const Ppm shown = ParsePpm(ReadFile(dir / "shown.ppm"));
  Ppm screen;
  for (int i = 0; i < 50 && screen.rgb != shown.rgb; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    screen = Dump(x.display(), "-root", dir / "root-dump.ppm");
  }
  ASSERT_TRUE(screen.rgb == shown.rgb);
  const uint16_t port = testsupport::FreePort();
  testsupport::ChildProcess server({"x11vnc", "-display", x.display(), "-rfbport", std::to_string(port), "-localhost",
                                    "-shared", "-forever", "-nopw", "-noxdamage", "-nocursor"},
                                   dir / "x11vnc.log");
  ASSERT_TRUE(testsupport::WaitForTcpListener(port, 15000)) << ReadFile(dir / "x11vnc.log");
  // x11vnc serves black until it has first read the screen: raw tells when it has.
  Ppm first;
  for (int i = 0; i < 50 && first.rgb != screen.rgb; ++i) {
    testsupport::ChildProcess raw({RFBTOOL_PATH, "snapshot", "--addr", "127.0.0.1:" + std::to_string(port), "--out",
                                   dir / "raw.ppm"},
                                  dir / "raw.log");
    ASSERT_EQ(raw.Wait(15000), 0) << ReadFile(dir / "raw.log");
    first = ParsePpm(ReadFile(dir / "raw.ppm"));
    if (first.rgb != screen.rgb) std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  ASSERT_TRUE(first.rgb == screen.rgb) << Differences(first, screen);
  struct Case {
    const char* encoding;
    const char* pf;
    const char* quality;
  };
  for (const Case& c : {Case{"zrle", "rgb888", "-1"}, Case{"zrle", "rgb888be", "-1"}, Case{"tight", "rgb888", "-1"},
                        Case{"tight", "rgb888", "6"}, Case{"tight", "rgb888", "9"}}) {
    SCOPED_TRACE(std::string(c.encoding) + " " + c.pf + " quality " + c.quality);
    const std::string out = dir / "got.ppm";
    testsupport::ChildProcess snap({RFBTOOL_PATH, "snapshot", "--addr", "127.0.0.1:" + std::to_string(port),
                                    "--encoding", c.encoding, "--pf", c.pf, "--quality", c.quality, "--out", out},
                                   dir / "snap.log");
    ASSERT_EQ(snap.Wait(15000), 0) << ReadFile(dir / "snap.log");
    const Ppm got = ParsePpm(ReadFile(out));
    ASSERT_EQ(got.width, 640);
    ASSERT_EQ(got.height, 240);
    if (std::string(c.quality) == "-1") {
      EXPECT_EQ(Differences(got, screen), "");
      continue;
    }
    // x11vnc sent the testsrc2 half as JPEG: close, not equal.
    EXPECT_NE(Differences(got, screen), "");
    const std::string psnr = dir / "psnr.txt";
    Shell("compare -metric PSNR " + dir / "root-dump.ppm" + " " + out + " null: 2>" + psnr);
    EXPECT_GE(std::atof(ReadFile(psnr).c_str()), 35.0) << ReadFile(psnr);
  }
}

// x11vnc sends the pointer apart from the picture (its shape and where it is): our client
// draws that shape where xdotool put the pointer, within 2 pixels, in Raw and Tight.
// "-cursor X": x11vnc sends the root window's own cursor, not its arrow.
TEST(X11Peers, OurClientDrawsX11vncsPointerWhereItIsWithItsShape) {
  testsupport::TempDir dir;
  // -noreset: the root's colour would go with xsetroot, the server's only client then.
  testsupport::XvfbServer x("320x240x24", {"-noreset"});
  ASSERT_FALSE(x.display().empty());
  const std::string env = "DISPLAY=" + x.display() + " ";
  ASSERT_EQ(Shell(env + "xsetroot -solid '#406080'"), 0);
  platform::CursorWatch watch;
  ASSERT_TRUE(watch.Open(x.display().c_str()));
  platform::CursorPicture shape;
  ASSERT_TRUE(watch.TakeShape(&shape));
  ASSERT_GT(shape.width, 0);
  const uint16_t port = testsupport::FreePort();
  testsupport::ChildProcess server({"x11vnc", "-display", x.display(), "-rfbport", std::to_string(port), "-localhost",
                                    "-shared", "-forever", "-nopw", "-cursor", "X"},
                                   dir / "x11vnc.log");
  ASSERT_TRUE(testsupport::WaitForTcpListener(port, 15000)) << ReadFile(dir / "x11vnc.log");
  struct Case {
    const char* encoding;
    int x, y;
  };
  // The clients x11vnc has taken so far, by its log.
  auto connections = [&] {
    const std::string log = ReadFile(dir / "x11vnc.log");
    size_t n = 0;
    for (size_t at = log.find("Got connection from client"); at != std::string::npos;
         at = log.find("Got connection from client", at + 1))
      ++n;
    return n;
  };
  size_t taken = 0;
  for (const Case& c : {Case{"raw", 123, 77}, Case{"tight", 250, 190}}) {
    SCOPED_TRACE(std::string(c.encoding) + " pointer at " + std::to_string(c.x) + "," + std::to_string(c.y));
    ASSERT_EQ(Shell(env + "xdotool mousemove 10 10"), 0);
    const std::string out = dir / "got.ppm";
    testsupport::ChildProcess snap({RFBTOOL_PATH, "snapshot", "--addr", "127.0.0.1:" + std::to_string(port),
                                    "--encoding", c.encoding, "--cursor-wait", "5000", "--out", out},
                                   dir / "snap.log");
    // The pointer moves while the client watches, once x11vnc has it and its encodings
    // (on a loaded machine the client may connect late): the position drawn is the newest.
    ++taken;
    for (int waited = 0; waited < 10000 && connections() < taken; waited += 50)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_GE(connections(), taken) << ReadFile(dir / "x11vnc.log");
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    ASSERT_EQ(Shell(env + "xdotool mousemove " + std::to_string(c.x) + " " + std::to_string(c.y)), 0);
    ASSERT_EQ(snap.Wait(15000), 0) << ReadFile(dir / "snap.log");
    const Ppm got = ParsePpm(ReadFile(out));
    ASSERT_EQ(got.width, 320);
    // Where the shape fits the picture best near the pointer: the mean difference over the
    // cursor's opaque pixels, against the background elsewhere.
    const uint32_t bg = 0x406080;
    auto fit = [&](int dx, int dy) {
      long sum = 0, n = 0;
      for (int cy = 0; cy < shape.height; ++cy)
        for (int cx = 0; cx < shape.width; ++cx) {
          const uint32_t v = shape.argb[size_t(cy) * size_t(shape.width) + size_t(cx)];
          const int px = c.x - shape.hotX + cx + dx, py = c.y - shape.hotY + cy + dy;
          if (px < 0 || py < 0 || px >= got.width || py >= got.height) continue;
          const uint32_t want = (v >> 24) >= 128 ? (v & 0xffffff) : bg;
          for (int shift : {16, 8, 0}) sum += std::abs(int(got.At(px, py) >> shift & 255) - int(want >> shift & 255));
          n += 3;
        }
      return n ? double(sum) / double(n) : 255.0;
    };
    int bestX = 99, bestY = 99;
    double best = 1e9;
    for (int dy = -6; dy <= 6; ++dy)
      for (int dx = -6; dx <= 6; ++dx)
        if (fit(dx, dy) < best) best = fit(dx, dy), bestX = dx, bestY = dy;
    std::printf("best fit at %+d,%+d: mean difference %.1f (without a pointer drawn: %.1f)\n", bestX, bestY, best,
                fit(40, 40));
    EXPECT_LE(std::abs(bestX), 2);
    EXPECT_LE(std::abs(bestY), 2);
    EXPECT_LT(best, 20.0) << "the cursor's shape is in the picture";
    EXPECT_GT(fit(40, 40), 2 * best) << "the fit tells a drawn pointer from none";
  }
}

// How far a shown colour may be from the served one: gtk-vnc asks for Tight, which
// sends this pattern as JPEG.
bool Near(uint32_t a, uint32_t b) {
  for (int shift : {16, 8, 0})
    if (std::abs(int(a >> shift & 0xff) - int(b >> shift & 0xff)) > 24) return false;
  return true;
}

// True when the picture holds a 48 x 24 corner of the served pattern somewhere.
bool ShowsPattern(const Ppm& p) {
  for (int oy = 0; oy + 24 <= p.height; ++oy)
    for (int ox = 0; ox + 48 <= p.width; ++ox) {
      bool same = true;
      for (int y = 0; y < 24 && same; ++y)
        for (int x = 0; x < 48 && same; ++x) same = Near(p.At(ox + x, oy + y), rfbinterop::PatternRgb(x, y, 0));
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
