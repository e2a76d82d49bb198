// vnctool view in a process of its own, joining the share of vnctool host (another
// process, on an Xvfb display) at the relay fixture: the picture it writes is the
// display's, as xwd reads it; with --window it shows the share in an X window instead.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/support/ChildProcess.h"
#include "tests/support/RootPattern.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFramework.h"
#include "tests/support/VncRelay.h"
#include "tests/support/VncToolShare.h"
#include "tests/support/XvfbServer.h"

namespace {

constexpr int kVtW = testsupport::kRootPatternWidth, kVtH = testsupport::kRootPatternHeight;

double VtLuma(double r, double g, double b) { return 0.299 * r + 0.587 * g + 0.114 * b; }

// Luma PSNR of the PPM's pixels against xwd's (BGRX, the last w x h x 4 bytes); upright
// false compares the PPM read upside down.
double VtPsnr(const std::string& ppmPixels, const std::string& xwd, bool upright) {
  const size_t at = xwd.size() - size_t(kVtW * kVtH * 4);
  double se = 0;
  for (int y = 0; y < kVtH; ++y)
    for (int x = 0; x < kVtW; ++x) {
      const auto* s = reinterpret_cast<const uint8_t*>(xwd.data()) + at + (size_t(y) * kVtW + x) * 4;
      const int row = upright ? y : kVtH - 1 - y;
      const auto* d = reinterpret_cast<const uint8_t*>(ppmPixels.data()) + (size_t(row) * kVtW + x) * 3;
      const double diff = VtLuma(d[0], d[1], d[2]) - VtLuma(s[2], s[1], s[0]);
      se += diff * diff;
    }
  const double mse = se / double(kVtW * kVtH);
  return mse <= 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

struct VtRgb {
  int r, g, b;
};

// The pixel at (x, y) of an xwd dump of a w-wide 32-bit window (BGRX, the last bytes).
VtRgb VtAt(const std::string& xwd, int w, int h, int x, int y) {
  const size_t at = xwd.size() - size_t(w) * size_t(h) * 4 + (size_t(y) * size_t(w) + size_t(x)) * 4;
  const auto* p = reinterpret_cast<const uint8_t*>(xwd.data()) + at;
  return VtRgb{p[2], p[1], p[0]};
}

bool VtNear(const VtRgb& a, const VtRgb& b) {
  return std::abs(a.r - b.r) <= 12 && std::abs(a.g - b.g) <= 12 && std::abs(a.b - b.b) <= 12;
}

}  // namespace

TEST(VncViewTool, JoinsAShareAndWritesTheDisplaysPicture) {
  testsupport::TempDir dir;
  testsupport::VncToolShare share;
  ASSERT_TRUE(share.Start(VNCTOOL_PATH, dir, 40)) << share.why();
  testsupport::VncRelay& relay = share.relay;
  const testsupport::XvfbServer& xvfb = share.xvfb;
  const std::string snapshot = dir / "last.ppm";
  testsupport::ChildProcess view({VNCTOOL_PATH, "view", "--relay", relay.AddrLink(), "--app", "64", "--guid",
                                  "0102030405060708090a0b0c0d0e0f10", "--seconds", "6", "--snapshot", snapshot},
                                 dir / "view.out");
  ASSERT_EQ(view.Wait(40000), 0) << testsupport::ReadFile(dir / "view.out");
  const std::string out = testsupport::ReadFile(dir / "view.out");
  EXPECT_NE(out.find("event 1 "), std::string::npos) << out;
  EXPECT_NE(out.find("picture 320x240"), std::string::npos) << out;
  EXPECT_EQ(out.find("event 2 "), std::string::npos) << out;
  const std::string ppm = testsupport::ReadFile(snapshot);
  const std::string header = "P6\n320 240\n255\n";
  ASSERT_EQ(ppm.substr(0, header.size()), header);
  ASSERT_EQ(ppm.size(), header.size() + size_t(kVtW * kVtH * 3));
  const std::string xwd = testsupport::ShellOutput("timeout 20 xwd -root -silent -display " + xvfb.display());
  ASSERT_GT(xwd.size(), size_t(kVtW * kVtH * 4));
  const std::string pixels = ppm.substr(header.size());
  EXPECT_GE(VtPsnr(pixels, xwd, true), 35.0);
  EXPECT_LT(VtPsnr(pixels, xwd, false), 20.0) << "the pattern tells the orientation";
}

// --window: the share letterboxed into an X window of the viewer's display, over the
// clear colour, the host's pattern in the fitted rectangle.
TEST(VncViewTool, ShowsAShareInAWindow) {
  testsupport::XvfbServer screen("800x600x24");
  ASSERT_FALSE(screen.display().empty());
  testsupport::TempDir dir;
  testsupport::VncToolShare share;
  ASSERT_TRUE(share.Start(VNCTOOL_PATH, dir, 60)) << share.why();
  testsupport::VncRelay& relay = share.relay;
  const std::string output = dir / "view.out";
  testsupport::ChildProcess view({"env", "DISPLAY=" + screen.display(), "LIBGL_ALWAYS_SOFTWARE=1", VNCTOOL_PATH,
                                  "view", "--relay", relay.AddrLink(), "--app", "64", "--guid",
                                  "0102030405060708090a0b0c0d0e0f10", "--seconds", "30", "--window", "640x360"},
                                 output);
  ASSERT_TRUE(testsupport::WaitForFileText(output, "window ", 20000)) << testsupport::ReadFile(output);
  const std::string text = testsupport::ReadFile(output);
  const unsigned long window = std::strtoul(text.c_str() + text.find("window ") + 7, nullptr, 10);
  ASSERT_NE(window, 0ul) << text;
  // 320 x 240 in 640 x 360: scaled by 1.5 into (80, 0, 560, 360).
  const VtRgb clear{86, 129, 176}, fg{0x30, 0x70, 0xb0}, bg{0xe0, 0xc0, 0x40};
  struct Point {
    int x, y;
    VtRgb want;
  };
  const Point points[] = {{40, 180, clear},  {600, 180, clear}, {155, 75, fg},   {470, 60, bg},
                          {485, 300, fg},    {230, 300, bg},    {83, 5, fg},     {556, 355, bg}};
  const std::string command =
      "timeout 20 xwd -silent -display " + screen.display() + " -id " + std::to_string(window);
  std::string xwd, seen;
  bool shown = false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(40);
  while (!shown && std::chrono::steady_clock::now() < end && view.Wait(0) < 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    xwd = testsupport::ShellOutput(command);
    if (xwd.size() < size_t(640 * 360 * 4)) continue;
    shown = true;
    seen.clear();
    for (const Point& p : points) {
      const VtRgb c = VtAt(xwd, 640, 360, p.x, p.y);
      seen += " (" + std::to_string(p.x) + "," + std::to_string(p.y) + ")=" + std::to_string(c.r) + "/" +
              std::to_string(c.g) + "/" + std::to_string(c.b);
      shown = shown && VtNear(c, p.want);
    }
  }
  EXPECT_TRUE(shown) << seen << "\n" << testsupport::ReadFile(output);
  view.Signal(SIGINT);
  EXPECT_EQ(view.Wait(30000), 0) << testsupport::ReadFile(output);
  EXPECT_NE(testsupport::ReadFile(output).find("event 1 "), std::string::npos);
}

TEST(VncViewTool, RefusesWhatItCannotUse) {
  testsupport::TempDir dir;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"view"},
        {"view", "--relay", "TCP:127.0.0.1:1", "--app", "64", "--snapshot", dir / "x.ppm"},
        {"view", "--relay", "TCP:127.0.0.1:1", "--app", "64", "--guid", "0102", "--snapshot", dir / "x.ppm"},
        {"view", "--relay", "TCP:127.0.0.1:1", "--app", "0", "--guid", "0102030405060708090a0b0c0d0e0f10",
         "--snapshot", dir / "x.ppm"},
        {"view", "--relay", "TCP:127.0.0.1:1", "--app", "64", "--guid", "0102030405060708090a0b0c0d0e0f10",
         "--snapshot", dir / "x.ppm", "--colour", "1"},
        // One place for the picture: a file or a window.
        {"view", "--relay", "TCP:127.0.0.1:1", "--app", "64", "--guid", "0102030405060708090a0b0c0d0e0f10",
         "--snapshot", dir / "x.ppm", "--window", "640x360"},
        {"view", "--relay", "TCP:127.0.0.1:1", "--app", "64", "--guid", "0102030405060708090a0b0c0d0e0f10",
         "--window", "640"},
        {"view", "--relay", "TCP:127.0.0.1:1", "--app", "64", "--guid", "0102030405060708090a0b0c0d0e0f10",
         "--window", "0x360"}}) {
    std::vector<std::string> argv{VNCTOOL_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    testsupport::ChildProcess tool(argv, dir / "usage.out");
    EXPECT_EQ(tool.Wait(10000), 2) << testsupport::ReadFile(dir / "usage.out");
  }
  // Nobody at the relay's address: no picture, and that is a failure.
  testsupport::ChildProcess lonely({VNCTOOL_PATH, "view", "--relay", "TCP:127.0.0.1:1", "--app", "64", "--guid",
                                    "0102030405060708090a0b0c0d0e0f10", "--seconds", "1", "--snapshot",
                                    dir / "none.ppm"},
                                   dir / "lonely.out");
  EXPECT_EQ(lonely.Wait(20000), 1) << testsupport::ReadFile(dir / "lonely.out");
  EXPECT_TRUE(testsupport::ReadFile(dir / "none.ppm").empty());
}
