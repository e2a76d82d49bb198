// libvncclient, an RFB client of another origin, against rfbtool serve: VncAuth with a
// password file x11vnc wrote, every encoding in three client formats pixel-exactly, and
// its input reaching the served desktop under the server's rules.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/rfbinterop/InteropServe.h"
#include "tests/rfbinterop/LibVncHarness.h"
#include "tests/support/FreePort.h"

namespace libvnctest {

using libvncharness::CaptureLibraryLog;
using libvncharness::ClientFormat;
using libvncharness::Harness;
using libvncharness::kBgr233;
using libvncharness::kRgb565;
using libvncharness::kRgb888;
using libvncharness::kRgb888High;
using libvncharness::kRgb888Spread;
using libvncharness::LogText;
using libvncharness::password;
using rfbinterop::kHeight;
using rfbinterop::kWidth;

class LibVncClient : public ::testing::Test {
 protected:
  void SetUp() override { CaptureLibraryLog(); }
  testsupport::TempDir dir;
};

TEST_F(LibVncClient, ReadsAPasswordFileFromX11vncAndHearsTheReasonForAWrongOne) {
  const std::string file = dir / "passwd";
  ASSERT_EQ(testsupport::Shell("x11vnc -storepasswd s3cret.pw '" + file + "' >/dev/null 2>&1"), 0);
  rfbinterop::Served s = rfbinterop::Serve(dir, "serve", {"--password-file", file, "--pattern", "static"},
                                           testsupport::FreePort());
  ASSERT_TRUE(s.process) << testsupport::ReadFile(s.log);

  password = "s3cret.pw";
  {
    Harness h(s.port, kRgb888, "raw");
    ASSERT_NE(h.client, nullptr) << LogText();
    EXPECT_EQ(h.client->major, 3);
    EXPECT_EQ(h.client->minor, 8);
    ASSERT_TRUE(h.WaitForUpdates(1)) << LogText();
    EXPECT_EQ(h.ShownPhase(kRgb888), 0);
  }
  // VncAuth keeps eight characters: "s3cret.p" would pass.
  password = "s3cret";
  {
    Harness h(s.port, kRgb888, "raw");
    EXPECT_EQ(h.client, nullptr);
  }
  // The 3.8 failure carries the server's reason, which the library prints.
  EXPECT_NE(LogText().find("Authentication failure"), std::string::npos) << LogText();
}

// After the first full update and after incremental updates of the moving band, the
// library's frame buffer holds the pattern exactly, in every encoding and format.
TEST_F(LibVncClient, EveryEncodingAndClientFormatShowsThePatternExactly) {
  rfbinterop::Served s = rfbinterop::Serve(dir, "serve", {"--security", "none"}, testsupport::FreePort());
  ASSERT_TRUE(s.process) << testsupport::ReadFile(s.log);
  // Tight without a quality level sends no JPEG, so it too is exact.
  for (const char* encoding : {"raw", "rre", "hextile", "zrle", "tight"}) {
    for (const ClientFormat& f : {kRgb888, kRgb565, kBgr233, kRgb888High, kRgb888Spread}) {
      SCOPED_TRACE(std::string(encoding) + " " + f.name);
      Harness h(s.port, f, encoding);
      ASSERT_NE(h.client, nullptr) << LogText();
      ASSERT_EQ(h.client->width, kWidth);
      ASSERT_EQ(h.client->height, kHeight);
      ASSERT_TRUE(h.WaitForUpdates(1)) << LogText();
      const int first = h.ShownPhase(f);
      EXPECT_GE(first, 0);
      // The band moves every 100 ms; three more updates show a later phase.
      ASSERT_TRUE(h.WaitForUpdates(4)) << LogText();
      const int later = h.ShownPhase(f);
      EXPECT_GE(later, 0);
      EXPECT_NE(later, first);
    }
  }
}

// Pictures made by other programs, served as still desktops: ZRLE arrives exactly in
// every client format (three-byte compact pixels from either end, four-byte ones);
// Tight arrives exactly where it needs no JPEG (few colours, 8-bit formats, no quality
// level asked) and within its bound by ImageMagick's measure where the viewer asked for
// a quality level and the picture is smooth enough for JPEG (the server's level is fixed).
TEST_F(LibVncClient, ZrleAndTightCarryPicturesOfOtherProgramsAsServed) {
  const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
  ASSERT_EQ(testsupport::Shell("ffmpeg -v error -f lavfi -i testsrc2=size=" + size + " -frames:v 1 -y " +
                               dir / "testsrc2.ppm"),
            0);
  ASSERT_EQ(testsupport::Shell("convert -size " + size + " xc:white +antialias -fill black -pointsize 13 -annotate "
                               "+4+16 'Meeting notes: agenda, owners, dates.' -fill navy -annotate +4+40 "
                               "'fn main() { return 0; }' -fill red -draw 'rectangle 200,100 300,220' -depth 8 " +
                               dir / "text.ppm"),
            0);
  ASSERT_EQ(testsupport::Shell("convert -size " + size + " xc:white -antialias -fill black -pointsize 15 -annotate "
                               "+4+60 'Antialiased text in many greys' -depth 8 " + dir / "greys.ppm"),
            0);
  ASSERT_EQ(testsupport::Shell("convert -size " + size + " -seed 7 plasma:fractal -blur 0x2 -depth 8 " +
                               dir / "photo.ppm"),
            0);
  struct Case {
    const char* picture;
    const char* encoding;
    int quality;
    double minDb;  // 0: exact
  };
  // JPEG quality is fixed at 60: a smooth photo keeps 35 dB, testsrc2's sharp edges
  // and small text about 31.
  const Case cases[] = {
      {"testsrc2", "zrle", -1, 0},   {"text", "zrle", -1, 0},      {"greys", "zrle", -1, 0},
      {"photo", "zrle", -1, 0},      {"text", "tight", -1, 0},     {"greys", "tight", -1, 0},
      {"photo", "tight", -1, 0},     {"photo", "tight", 6, 35},    {"photo", "tight", 0, 35},
      {"testsrc2", "tight", 6, 30},
  };
  int served = 0;
  for (const Case& c : cases) {
    const std::string fixture = testsupport::ReadFile(dir / (std::string(c.picture) + ".ppm"));
    ASSERT_FALSE(fixture.empty());
    rfbinterop::Served s = rfbinterop::Serve(dir, "serve" + std::to_string(served++),
                                             {"--security", "none", "--image", dir / (std::string(c.picture) + ".ppm")},
                                             testsupport::FreePort());
    ASSERT_TRUE(s.process) << testsupport::ReadFile(s.log);
    for (const ClientFormat& f : {kRgb888, kRgb888High, kRgb888Spread, kRgb565, kBgr233}) {
      // libvncclient draws JPEG pictures wrongly into 32-bit layouts other than
      // shifts 16, 8, 0 (about 11 dB), while it draws our fills and palettes there exactly.
      if (c.minDb > 0 && f.bpp == 32 && f.redShift != 16) continue;
      SCOPED_TRACE(std::string(c.picture) + " " + c.encoding + " quality " + std::to_string(c.quality) + " " + f.name);
      Harness h(s.port, f, c.encoding, c.quality);
      ASSERT_NE(h.client, nullptr) << LogText();
      ASSERT_TRUE(h.WaitForUpdates(1)) << LogText();
      const std::string want = libvncharness::InFormat(f, fixture);
      const std::string got = h.Ppm(f);
      // JPEG is never sent to 8-bit formats.
      if (c.minDb == 0 || f.bpp == 8) {
        EXPECT_TRUE(got == want);
        continue;
      }
      testsupport::WriteFile(dir / "want.ppm", want);
      testsupport::WriteFile(dir / "got.ppm", got);
      const std::string psnr = dir / "psnr.txt";
      testsupport::Shell("compare -metric PSNR " + dir / "want.ppm" + " " + dir / "got.ppm" + " null: 2>" + psnr);
      EXPECT_GE(std::atof(testsupport::ReadFile(psnr).c_str()), c.minDb) << testsupport::ReadFile(psnr);
    }
  }
}

// A noise picture through Tight, in 16- and 32-bit client formats: a viewer that named
// no quality level gets it pixel-exact (at 16 bpp its detail once passed for smooth and
// went out as JPEG); with a quality level it may be JPEG, and its PSNR is printed.
TEST_F(LibVncClient, TightIsExactUnlessTheViewerNamesAQualityLevel) {
  const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
  ASSERT_EQ(testsupport::Shell("convert -size " + size + " -seed 5 xc:gray +noise Random -depth 8 " +
                               dir / "noise.ppm"),
            0);
  const std::string fixture = testsupport::ReadFile(dir / "noise.ppm");
  ASSERT_FALSE(fixture.empty());
  rfbinterop::Served s =
      rfbinterop::Serve(dir, "serve", {"--security", "none", "--image", dir / "noise.ppm"}, testsupport::FreePort());
  ASSERT_TRUE(s.process) << testsupport::ReadFile(s.log);
  const ClientFormat kRgb555{"16bpp 555", 16, 15, 31, 31, 31, 10, 5, 0};
  std::printf("%-14s %-10s %s\n", "format", "quality", "result");
  for (const ClientFormat& f : {kRgb888, kRgb888High, kRgb888Spread, kRgb565, kRgb555}) {
    for (int quality : {-1, 9, 6, 0}) {
      SCOPED_TRACE(std::string(f.name) + " quality " + std::to_string(quality));
      Harness h(s.port, f, "tight", quality);
      ASSERT_NE(h.client, nullptr) << LogText();
      ASSERT_TRUE(h.WaitForUpdates(1)) << LogText();
      const std::string want = libvncharness::InFormat(f, fixture);
      const std::string got = h.Ppm(f);
      if (quality < 0) {
        EXPECT_TRUE(got == want) << "no quality level: exact";
        std::printf("%-14s %-10s %s\n", f.name, "none", got == want ? "exact" : "DIFFERS");
        continue;
      }
      testsupport::WriteFile(dir / "want.ppm", want);
      testsupport::WriteFile(dir / "got.ppm", got);
      const std::string psnr = dir / "psnr.txt";
      testsupport::Shell("compare -metric PSNR " + dir / "want.ppm" + " " + dir / "got.ppm" + " null: 2>" + psnr);
      const std::string text = testsupport::ReadFile(psnr);
      std::printf("%-14s %-10d %s dB\n", f.name, quality, text.c_str());
    }
  }
}

// Keys, pointer and cut text arrive as the server's rules say: "RemapKeys" applies,
// ISO Left Tab becomes Tab
// inside a Shift the server adds, a release of a key never pressed is dropped, and the
// clipboard text arrives whole.
TEST_F(LibVncClient, InputReachesTheDesktopUnderTheServersRules) {
  rfbinterop::Served s = rfbinterop::Serve(
      dir, "serve", {"--security", "none", "--pattern", "static", "--remap-keys", "0x63->0x64"},
      testsupport::FreePort());
  ASSERT_TRUE(s.process) << testsupport::ReadFile(s.log);
  Harness h(s.port, kRgb888, "raw");
  ASSERT_NE(h.client, nullptr) << LogText();
  ASSERT_TRUE(h.WaitForUpdates(1)) << LogText();
  ASSERT_TRUE(SendKeyEvent(h.client, 0x62, FALSE));   // 'b' never pressed
  ASSERT_TRUE(SendKeyEvent(h.client, 0x61, TRUE));    // 'a'
  ASSERT_TRUE(SendKeyEvent(h.client, 0x61, FALSE));
  ASSERT_TRUE(SendKeyEvent(h.client, 0x63, TRUE));    // 'c', remapped to 'd'
  ASSERT_TRUE(SendKeyEvent(h.client, 0x63, FALSE));
  ASSERT_TRUE(SendKeyEvent(h.client, 0xfe20, TRUE));  // ISO_Left_Tab
  ASSERT_TRUE(SendKeyEvent(h.client, 0xfe20, FALSE));
  ASSERT_TRUE(SendPointerEvent(h.client, 17, 29, 1));
  ASSERT_TRUE(SendPointerEvent(h.client, 18, 30, 0));
  char text[] = "copied text";
  ASSERT_TRUE(SendClientCutText(h.client, text, int(std::strlen(text))));
  ASSERT_TRUE(testsupport::WaitForFileText(s.log, "cut 11 bytes", 10000)) << testsupport::ReadFile(s.log);
  const std::string log = testsupport::ReadFile(s.log);
  const std::string input = log.substr(log.find("key "));
  EXPECT_EQ(input,
            "key 0x61 down\nkey 0x61 up\nkey 0x64 down\nkey 0x64 up\n"
            "key 0xffe1 down\nkey 0xff09 down\nkey 0xffe1 up\n"
            "key 0xffe1 down\nkey 0xff09 up\nkey 0xffe1 up\n"
            "pointer 17 29 1\npointer 18 30 0\ncut 11 bytes\n");
}

}  // namespace libvnctest
