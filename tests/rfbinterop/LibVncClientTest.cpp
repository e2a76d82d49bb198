// libvncclient, an RFB client of another origin, against rfbtool serve: VncAuth with a
// password file x11vnc wrote, every encoding in three client formats pixel-exactly, and
// its input reaching the served desktop under the server's rules.
#include <gtest/gtest.h>
#include <rfb/rfbclient.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "tests/rfbinterop/InteropServe.h"
#include "tests/support/FreePort.h"

namespace libvnctest {

using rfbinterop::kHeight;
using rfbinterop::kWidth;
using rfbinterop::PatternRgb;

std::mutex logLock;
std::string clientLog;

void CaptureLog(const char* format, ...) {
  char line[1024];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(line, sizeof line, format, ap);
  va_end(ap);
  std::lock_guard<std::mutex> hold(logLock);
  clientLog += line;
}

struct ClientFormat {
  const char* name;
  int bpp, depth, redMax, greenMax, blueMax, redShift, greenShift, blueShift;
};

const ClientFormat kRgb888{"32bpp", 32, 24, 255, 255, 255, 16, 8, 0};
const ClientFormat kRgb565{"16bpp", 16, 16, 31, 63, 31, 11, 5, 0};
const ClientFormat kBgr233{"8bpp", 8, 8, 7, 7, 3, 0, 3, 6};

// The server's translation: a component of 0..255 scaled to 0..max, rounded.
uint32_t Scaled(uint32_t c, int max) { return (127 + uint32_t(max) * c) / 255; }

uint32_t Expected(const ClientFormat& f, uint32_t rgb) {
  return Scaled(rgb >> 16 & 0xff, f.redMax) << f.redShift | Scaled(rgb >> 8 & 0xff, f.greenMax) << f.greenShift |
         Scaled(rgb & 0xff, f.blueMax) << f.blueShift;
}

int updatesTag;
void OnUpdateDone(rfbClient* c) { ++*static_cast<int*>(rfbClientGetClientData(c, &updatesTag)); }

std::string password;
char* GivePassword(rfbClient*) { return strdup(password.c_str()); }

// One libvncclient connection, cleaned up with the object.
class Harness {
 public:
  Harness(int port, const ClientFormat& f, const char* encodings) {
    client = rfbGetClient(8, 3, 4);
    client->format.bitsPerPixel = uint8_t(f.bpp);
    client->format.depth = uint8_t(f.depth);
    client->format.bigEndian = 0;
    client->format.trueColour = 1;
    client->format.redMax = uint16_t(f.redMax);
    client->format.greenMax = uint16_t(f.greenMax);
    client->format.blueMax = uint16_t(f.blueMax);
    client->format.redShift = uint8_t(f.redShift);
    client->format.greenShift = uint8_t(f.greenShift);
    client->format.blueShift = uint8_t(f.blueShift);
    client->appData.encodingsString = encodings;
    client->appData.useRemoteCursor = FALSE;
    client->GetPassword = GivePassword;
    client->FinishedFrameBufferUpdate = OnUpdateDone;
    rfbClientSetClientData(client, &updatesTag, &updates);
    free(client->serverHost);
    client->serverHost = strdup("127.0.0.1");
    client->serverPort = port;
    int argc = 1;
    char name[] = "harness";
    char* argv[] = {name, nullptr};
    // On failure the library frees the client itself.
    if (!rfbInitClient(client, &argc, argv)) client = nullptr;
  }
  ~Harness() {
    if (!client) return;
    free(client->frameBuffer);
    rfbClientCleanup(client);
  }
  // Handles server messages until `count` updates have ended or 10 s pass.
  bool WaitForUpdates(int count) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (updates < count && std::chrono::steady_clock::now() < until) {
      const int n = WaitForMessage(client, 100000);
      if (n < 0) return false;
      if (n > 0 && !HandleRFBServerMessage(client)) return false;
    }
    return updates >= count;
  }
  uint32_t Pixel(int x, int y) const {
    const int bytes = client->format.bitsPerPixel / 8;
    const uint8_t* p = client->frameBuffer + (size_t(y) * size_t(client->width) + size_t(x)) * size_t(bytes);
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
  }
  // The pattern's phase the frame buffer shows, -1 when it shows none.
  int ShownPhase(const ClientFormat& f) const {
    for (int phase = 0; phase < 256; ++phase) {
      bool same = true;
      for (int y = 0; y < kHeight && same; ++y)
        for (int x = 0; x < kWidth && same; ++x) same = Pixel(x, y) == Expected(f, PatternRgb(x, y, phase));
      if (same) return phase;
    }
    return -1;
  }
  rfbClient* client = nullptr;
  int updates = 0;
};

class LibVncClient : public ::testing::Test {
 protected:
  void SetUp() override {
    rfbClientLog = CaptureLog;
    rfbClientErr = CaptureLog;
    std::lock_guard<std::mutex> hold(logLock);
    clientLog.clear();
  }
  std::string LogText() {
    std::lock_guard<std::mutex> hold(logLock);
    return clientLog;
  }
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

// Keys, pointer and cut text arrive as the server's rules say: ISO Left Tab becomes Tab
// inside a Shift the server adds, a release of a key never pressed is dropped, and the
// clipboard text arrives whole.
TEST_F(LibVncClient, InputReachesTheDesktopUnderTheServersRules) {
  rfbinterop::Served s = rfbinterop::Serve(dir, "serve", {"--security", "none", "--pattern", "static"},
                                           testsupport::FreePort());
  ASSERT_TRUE(s.process) << testsupport::ReadFile(s.log);
  Harness h(s.port, kRgb888, "raw");
  ASSERT_NE(h.client, nullptr) << LogText();
  ASSERT_TRUE(h.WaitForUpdates(1)) << LogText();
  ASSERT_TRUE(SendKeyEvent(h.client, 0x62, FALSE));   // 'b' never pressed
  ASSERT_TRUE(SendKeyEvent(h.client, 0x61, TRUE));    // 'a'
  ASSERT_TRUE(SendKeyEvent(h.client, 0x61, FALSE));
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
            "key 0x61 down\nkey 0x61 up\n"
            "key 0xffe1 down\nkey 0xff09 down\nkey 0xffe1 up\n"
            "key 0xffe1 down\nkey 0xff09 up\nkey 0xffe1 up\n"
            "pointer 17 29 1\npointer 18 30 0\ncut 11 bytes\n");
}

}  // namespace libvnctest
