// vnctool relay --dump-h264 between vnctool host on an Xvfb display and a viewer: the file
// holds the Video payloads that passed, as an H.264 stream ffprobe reads at the display's
// size, and it is the very stream the viewer received.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "RelayEndpoint.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/XvfbServer.h"

namespace {

using DtBytes = std::vector<uint8_t>;

// Reads four bytes, highest first; the caller checks that at + 4 is within b. FF FF FF 21 gives
// 0xFFFFFF21, which is -223 as an int32_t.
uint32_t DtU32(const DtBytes& b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// The viewer's own reading of its updates: the H.264 bytes of every Video rectangle.
size_t DtCollectVideo(const std::vector<DtBytes>& messages, DtBytes* stream) {
  size_t frames = 0;
  for (const DtBytes& m : messages) {
    // Only FramebufferUpdate messages (type 0) hold rectangles; their count is in bytes 2 and 3,
    // high byte first.
    if (m.size() < 4 || m[0] != 0) continue;
    const int count = m[2] << 8 | m[3];
    size_t at = 4;
    for (int i = 0; i < count && at + 12 <= m.size(); ++i) {
      const int32_t enc = int32_t(DtU32(m, at + 8));
      at += 12;
      // These RFB pseudo-encodings, DesktopSize and LastRect, have no length field here; reading
      // one would take the next rectangle's header for it.
      if (enc == -223 || enc == -224) continue;
      if (at + 4 > m.size()) break;
      const uint32_t len = DtU32(m, at);
      at += 4;
      if (at + len > m.size()) break;
      // The payload's first 5 bytes are not part of the stream: a len of 105 appends 100 bytes,
      // and a len of 5 counts a frame but appends nothing.
      if (enc == 8 && len >= 5) {
        ++frames;
        stream->insert(stream->end(), m.begin() + long(at + 5), m.begin() + long(at + len));
      }
      at += len;
    }
  }
  return frames;
}

}  // namespace

TEST(VncRelayDump, WritesTheVideoPayloadsThatPass) {
  testsupport::XvfbServer xvfb("320x240x24");
  ASSERT_FALSE(xvfb.display().empty());
  ASSERT_EQ(std::system(("DISPLAY=" + xvfb.display() + " xsetroot -solid '#50a040'").c_str()), 0);
  testsupport::TempDir dir;
  const std::string dump = dir / "out.h264";
  testsupport::ChildProcess relay({VNCTOOL_PATH, "relay", "--port", "0", "--app", "64", "--dump-h264", dump},
                                  dir / "relay.out");
  // The relay was started with port 0, so the port it really listens on has to be read from its
  // output.
  const uint16_t port = testsupport::WaitForListeningPort(dir / "relay.out", 10000);
  ASSERT_NE(port, 0) << testsupport::ReadFile(dir / "relay.out");
  const std::string link = "TCP:127.0.0.1:" + std::to_string(port) + ";";
  testsupport::ChildProcess host({VNCTOOL_PATH, "host", "--relay", link, "--app", "64", "--display", xvfb.display(),
                                  "--seconds", "20"},
                                 dir / "host.out");
  RelayEndpoint viewer(link, 64, 16 << 20);
  ASSERT_TRUE(viewer.WaitCreated());
  // Calls pred once more after the loop, so a pred with side effects repeats them even after
  // success. The ms limit covers only the sleeps, not the time spent in pred.
  auto wait = [](const std::function<bool()>& pred, int ms) {
    for (int i = 0; i < ms / 5 && !pred(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return pred();
  };
  // The host logs in on its own; the viewer names it (its identifier and check code).
  const uint8_t id[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  ASSERT_TRUE(wait(
      [&] {
        viewer.With([&](auto& p) { return p.SendViewLogin(id, 2, 1, 0), 0; });
        // A try made before the host has logged in may be refused, so the login is sent again
        // until the newest event is the accepting reply. The check for an empty list must come
        // first, since back() needs an element.
        return wait([&] { return !viewer.Events().empty(); }, 200) && viewer.Events().back() == "ViewLoginRep 2 1 0";
      },
      10000))
      << testsupport::ReadFile(dir / "host.out");
  auto send = [&](const DtBytes& b) {
    viewer.With([&](auto& p) { return p.WriteData(b.data(), uint32_t(b.size())), 0; });
  };
  // The client's half of the RFB handshake: the version, security type 1 (None), then ClientInit
  // with its shared flag set.
  const std::string version = "RFB 003.008\n";
  send(DtBytes(version.begin(), version.end()));
  ASSERT_TRUE(wait([&] { return viewer.DataCount() >= 1; }, 5000));
  send({1});
  ASSERT_TRUE(wait([&] { return viewer.DataCount() >= 2; }, 5000));
  send({1});
  DtBytes seen;
  ASSERT_TRUE(wait(
      [&] {
        // DtCollectVideo appends, and each poll parses all messages from the start, so without
        // this the earlier frames would be in the stream twice.
        seen.clear();
        return DtCollectVideo(viewer.Data(), &seen) >= 3;
      },
      15000))
      << testsupport::ReadFile(dir / "host.out");

  ASSERT_TRUE(relay.Signal(SIGTERM));
  // The summary line and the dump are read only after the relay has exited, when neither can grow
  // any more.
  ASSERT_EQ(relay.Wait(10000), 0) << testsupport::ReadFile(dir / "relay.out");
  seen.clear();
  const size_t viewerFrames = DtCollectVideo(viewer.Data(), &seen);
  const std::string out = testsupport::ReadFile(dir / "relay.out");
  unsigned long long frames = 0, bytes = 0;
  const size_t line = out.find("h264 ");
  ASSERT_NE(line, std::string::npos) << out;
  ASSERT_EQ(std::sscanf(out.c_str() + line, "h264 %llu frames %llu bytes", &frames, &bytes), 2);
  const std::string written = testsupport::ReadFile(dump);
  EXPECT_EQ(written.size(), bytes);
  // Everything the viewer got passed the relay before it stopped, and nothing else did.
  EXPECT_GE(frames, viewerFrames);
  // Must be an ASSERT: std::equal below reads seen.size() bytes from the dump and would run past
  // the end of a shorter one.
  ASSERT_GE(written.size(), seen.size());
  EXPECT_TRUE(std::equal(seen.begin(), seen.end(), reinterpret_cast<const uint8_t*>(written.data())))
      << "the dump begins with the viewer's stream";

  EXPECT_EQ(testsupport::ShellOutput("timeout 20 ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height "
                  "-of csv=p=0 " + dump),
            "h264,320,240\n");
  const std::string counted = testsupport::ShellOutput("timeout 20 ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                    "stream=nb_read_frames -of csv=p=0 " + dump);
  // atoi gives 0 for empty or non-numeric output, so a failed ffprobe run fails here too.
  EXPECT_GE(std::atoi(counted.c_str()), 3) << counted;
}
