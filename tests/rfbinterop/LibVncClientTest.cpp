// libvncclient, an RFB client of another origin, against rfbtool serve: VncAuth with a
// password file x11vnc wrote, every encoding in three client formats pixel-exactly, and
// its input reaching the served desktop under the server's rules.
#include <gtest/gtest.h>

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
  for (const char* encoding : {"raw", "rre", "hextile"}) {
    for (const ClientFormat& f : {kRgb888, kRgb565, kBgr233}) {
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
