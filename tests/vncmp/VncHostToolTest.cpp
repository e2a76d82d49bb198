// vnctool host in a process of its own, sharing an Xvfb display through the relay
// fixture: the viewer's Video rectangles make an H.264 stream that starts with a key
// frame, that ffprobe accepts, and whose decoded picture is the display's (PSNR), bottom
// row first as the wire carries it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "RelayEndpoint.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RootPattern.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFramework.h"
#include "tests/support/VncRelay.h"
#include "tests/support/VncToolShare.h"
#include "tests/support/XvfbServer.h"

namespace {

using HtBytes = std::vector<uint8_t>;

uint32_t HtU32(const HtBytes& b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// The H.264 payloads of every Video rectangle in the updates, in order, with the type
// byte of each.
void HtCollectVideo(const std::vector<HtBytes>& messages, HtBytes* stream, std::vector<int>* types) {
  for (const HtBytes& m : messages) {
    if (m.size() < 4 || m[0] != 0) continue;
    const int count = m[2] << 8 | m[3];
    size_t at = 4;
    for (int i = 0; i < count && at + 12 <= m.size(); ++i) {
      const int32_t enc = int32_t(HtU32(m, at + 8));
      at += 12;
      if (enc == -223 || enc == -224) continue;
      if (at + 4 > m.size()) return;
      const uint32_t len = HtU32(m, at);
      at += 4;
      if (at + len > m.size()) return;
      if (enc == 8 && len >= 5) {
        types->push_back(m[at + 4]);
        stream->insert(stream->end(), m.begin() + long(at + 5), m.begin() + long(at + len));
      }
      at += len;
    }
  }
}

}  // namespace

TEST(VncHostTool, SharesAnXvfbDisplayAsAnH264StreamThroughTheRelay) {
  testsupport::TempDir dir;
  testsupport::VncToolShare share;
  ASSERT_TRUE(share.Start(VNCTOOL_PATH, dir, 20, 10000)) << share.why();
  testsupport::VncRelay& relay = share.relay;
  const testsupport::XvfbServer& xvfb = share.xvfb;
  RelayEndpoint viewer(relay.AddrLink(), 64, 16 << 20);
  ASSERT_TRUE(viewer.WaitCreated());
  const uint8_t id[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  viewer.With([&](auto& p) { return p.SendViewLogin(id, 2, 1, 0), 0; });
  ASSERT_TRUE(relay.WaitUntil([&] { return relay.ViewerCount() == 1; }, 5000));
  auto send = [&](const HtBytes& b) { viewer.With([&](auto& p) { return p.WriteData(b.data(), uint32_t(b.size())), 0; }); };
  const std::string version = "RFB 003.008\n";
  ASSERT_TRUE(relay.WaitUntil([&] { return viewer.DataCount() >= 1; }, 5000));
  EXPECT_EQ(viewer.Data()[0], HtBytes(version.begin(), version.end()));
  send(HtBytes(version.begin(), version.end()));
  ASSERT_TRUE(relay.WaitUntil([&] { return viewer.DataCount() >= 2; }, 5000));
  send({1});
  ASSERT_TRUE(relay.WaitUntil([&] { return viewer.DataCount() >= 3; }, 5000));
  send({1});
  HtBytes stream;
  std::vector<int> types;
  ASSERT_TRUE(relay.WaitUntil(
      [&] {
        stream.clear();
        types.clear();
        HtCollectVideo(viewer.Data(), &stream, &types);
        return types.size() >= 2;
      },
      15000))
      << testsupport::ReadFile(dir / "host.out");
  EXPECT_EQ(types[0] & 0x0F, 1) << "a key frame first";
  const std::string path = dir / "share.h264";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(stream.data()), long(stream.size()));
  const std::string probe =
      testsupport::ShellOutput("timeout 20 ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height -of csv=p=0 " +
            path);
  EXPECT_EQ(probe, "h264,320,240\n");
  // The first decoded picture against the display's own pixels (xwd), as PSNR. The
  // compressed picture travels bottom row first (the encoder's "isNetImageUpright" is
  // false by default, and the viewer's decoder turns it back), so row y of the display is
  // row 239 - y of the decoded stream; read upright, the pattern must not match.
  const std::string decoded = dir / "first.rgb";
  testsupport::ShellOutput("timeout 20 ffmpeg -v error -y -i " + path + " -frames:v 1 -f rawvideo -pix_fmt rgb24 " + decoded);
  const std::string raw = testsupport::ReadFile(decoded);
  ASSERT_EQ(raw.size(), size_t(320 * 240 * 3));
  const std::string xwd = testsupport::ShellOutput("timeout 20 xwd -root -silent -display " + xvfb.display());
  ASSERT_GT(xwd.size(), size_t(320 * 240 * 4));
  // xwd's pixels are the last 320 x 240 x 4 bytes (BGRX on this server).
  const size_t pixels = xwd.size() - size_t(320 * 240 * 4);
  auto psnr = [&](bool bottomUp) {
    double se = 0;
    for (size_t y = 0; y < 240; ++y)
      for (size_t x = 0; x < 320; ++x) {
        const uint8_t* s = reinterpret_cast<const uint8_t*>(xwd.data()) + pixels + (y * 320 + x) * 4;
        const size_t row = bottomUp ? 239 - y : y;
        const uint8_t* d = reinterpret_cast<const uint8_t*>(raw.data()) + (row * 320 + x) * 3;
        for (int c = 0; c < 3; ++c) {
          const double diff = double(d[c]) - double(s[2 - c]);
          se += diff * diff;
        }
      }
    const double mse = se / (320.0 * 240.0 * 3.0);
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
  };
  EXPECT_GE(psnr(true), 35.0);
  EXPECT_LT(psnr(false), 20.0) << "the pattern tells the orientation";
}
