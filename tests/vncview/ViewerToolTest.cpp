// vnctool view in a process of its own, joining the share of vnctool host (another
// process, on an Xvfb display) at the relay fixture: the picture it writes is the
// display's, as xwd reads it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/RootPattern.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFramework.h"
#include "tests/support/VncRelay.h"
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

}  // namespace

TEST(VncViewTool, JoinsAShareAndWritesTheDisplaysPicture) {
  testsupport::XvfbServer xvfb("320x240x24");
  ASSERT_FALSE(xvfb.display().empty());
  testsupport::TempDir dir;
  ASSERT_TRUE(testsupport::PaintRootPattern(xvfb.display(), dir.path()));
  testsupport::VncRelay relay(testsupport::Framework());
  const uint16_t port = relay.Start(64);
  ASSERT_NE(port, 0);
  relay.SetHostLoginReply(0, 1);
  testsupport::ChildProcess host({VNCTOOL_PATH, "host", "--relay", relay.AddrLink(), "--app", "64", "--display",
                                  xvfb.display(), "--seconds", "40"},
                                 dir / "host.out");
  ASSERT_TRUE(relay.WaitUntil([&] { return relay.HostLoggedIn(); }, 15000)) << testsupport::ReadFile(dir / "host.out");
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

TEST(VncViewTool, RefusesWhatItCannotUse) {
  testsupport::TempDir dir;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"view"},
        {"view", "--relay", "TCP:127.0.0.1:1", "--app", "64", "--snapshot", dir / "x.ppm"},
        {"view", "--relay", "TCP:127.0.0.1:1", "--app", "64", "--guid", "0102", "--snapshot", dir / "x.ppm"},
        {"view", "--relay", "TCP:127.0.0.1:1", "--app", "0", "--guid", "0102030405060708090a0b0c0d0e0f10",
         "--snapshot", dir / "x.ppm"},
        {"view", "--relay", "TCP:127.0.0.1:1", "--app", "64", "--guid", "0102030405060708090a0b0c0d0e0f10",
         "--snapshot", dir / "x.ppm", "--colour", "1"}}) {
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
