#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "RelayEndpoint.h"
#include "platform/screen/CursorWatch.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FreePort.h"
#include "tests/support/TempDir.h"
#include "tests/support/XvfbServer.h"

namespace {
const uint8_t kToolIdentifier[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};

// `vnctool relay` for app 64 on a free port; its output goes to relay.out in `dir`.
std::unique_ptr<testsupport::ChildProcess> StartAppRelay(const testsupport::TempDir& dir, uint16_t* port) {
  return testsupport::StartListeningChild(
      [](uint16_t p) -> std::vector<std::string> {
        return {VNCTOOL_PATH, "relay", "--port", std::to_string(p), "--app", "64"};
      },
      dir / "relay.out", port, 20000);
}
}  // namespace

// The relay in its own process with a host and two viewers: both viewers get the host's
// data; then one stops reading under a steady stream and the relay drops it (and says so)
// while the other gets every message.
TEST(VncTool, RelayInItsOwnProcessAnswersAndForwards) {
  testsupport::TempDir dir;
  uint16_t port = 0;
  const auto relay = testsupport::StartListeningChild(
      [](uint16_t p) -> std::vector<std::string> {
        return {VNCTOOL_PATH, "relay", "--port", std::to_string(p), "--app", "62", "--host-version", "4",
                "--backlog-limit", "1048576", "--feedback-every", "0"};
      },
      dir / "relay.out", &port, 20000);
  ASSERT_TRUE(relay);
  const std::string link = "TCP:127.0.0.1:" + std::to_string(port) + ";";
  RelayEndpoint host(link, 62, 2048), viewer(link, 62, 4194304), second(link, 62, 4194304);
  ASSERT_TRUE(host.WaitCreated() && viewer.WaitCreated() && second.WaitCreated());
  host.With([](auto& p) { return p.SendHostLogin(kToolIdentifier, 7, 99), 0; });
  auto wait = [](const std::function<bool()>& pred) {
    for (int i = 0; i < 5000 && !pred(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return pred();
  };
  ASSERT_TRUE(wait([&] { return host.Events().size() == 1; }));
  EXPECT_EQ(host.Events()[0], "HostLoginRep 7 0 4");
  viewer.With([](auto& p) { return p.SendViewLogin(kToolIdentifier, 8, 7, 99), 0; });
  ASSERT_TRUE(wait([&] { return viewer.Events().size() == 1; }));
  EXPECT_EQ(viewer.Events()[0], "ViewLoginRep 8 7 0");
  second.With([](auto& p) { return p.SendViewLogin(kToolIdentifier, 9, 7, 99), 0; });
  ASSERT_TRUE(wait([&] { return second.Events().size() == 1; }));
  EXPECT_EQ(second.Events()[0], "ViewLoginRep 9 7 0");
  const std::vector<uint8_t> m(100000, 0x3C);
  host.With([&](auto& p) { return p.WriteData(m.data(), uint32_t(m.size())), 0; });
  ASSERT_TRUE(wait([&] { return viewer.DataCount() == 1 && second.DataCount() == 1; }));
  EXPECT_TRUE(viewer.Data()[0] == m);
  EXPECT_TRUE(second.Data()[0] == m);
  EXPECT_TRUE(wait([&] { return testsupport::ReadFile(dir / "relay.out").find("message 0x1304") != std::string::npos; }));

  second.StopReading(true);
  auto dropped = [&] {
    return testsupport::ReadFile(dir / "relay.out").find("viewer 9 dropped") != std::string::npos;
  };
  size_t sent = 1;
  std::vector<uint8_t> small(16), update(60000);
  for (; sent < 4000 && !dropped(); ++sent) {
    std::vector<uint8_t>& next = sent % 10 == 9 ? update : small;
    next[0] = uint8_t(sent);
    host.With([&](auto& p) { return p.FlushSendQueue(), p.WriteData(next.data(), uint32_t(next.size())), 0; });
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  ASSERT_TRUE(dropped());
  ASSERT_TRUE(wait([&] {
    host.With([](auto& p) { return p.FlushSendQueue(), 0; });
    return viewer.DataCount() == sent;
  })) << viewer.DataCount() << " of " << sent;
  EXPECT_FALSE(viewer.badData);
  const auto got = viewer.Data();
  for (size_t i = 1; i < sent; ++i) ASSERT_EQ(got[i][0], uint8_t(i)) << i;
  second.StopReading(false);
}

// The documented tool path, each in a process of its own: `vnctool relay` tells the host
// how many viewers it has, so `vnctool host` paces for them (one picture every 2 s while
// it hears of none) and raises its level while they keep up; `vnctool view` of an
// animated Xvfb display then draws at least 10 pictures a second.
TEST(VncTool, RelayHostAndViewShowAnAnimatedDisplayAtTenPicturesASecond) {
  testsupport::TempDir dir;
  testsupport::XvfbServer xvfb("320x240x24");
  ASSERT_FALSE(xvfb.display().empty());
  testsupport::ChildProcess animation(
      {"/bin/sh", "-c",
       "while true; do xsetroot -display " + xvfb.display() + " -solid red; sleep 0.03; xsetroot -display " +
           xvfb.display() + " -solid blue; sleep 0.03; done"},
      "");
  uint16_t port = 0;
  const auto relay = StartAppRelay(dir, &port);
  ASSERT_TRUE(relay);
  const std::string link = "TCP:127.0.0.1:" + std::to_string(port);
  testsupport::ChildProcess host({VNCTOOL_PATH, "host", "--relay", link, "--app", "64", "--display", xvfb.display(),
                                  "--seconds", "40", "--quality-bias", "1"},
                                 dir / "host.out");
  ASSERT_TRUE(testsupport::WaitForFileText(dir / "host.out", "notify 1 0 0", 15000)) << testsupport::ReadFile(dir / "host.out");
  testsupport::ChildProcess view({VNCTOOL_PATH, "view", "--relay", link, "--app", "64", "--guid",
                                  "0102030405060708090a0b0c0d0e0f10", "--seconds", "24", "--snapshot",
                                  dir / "last.ppm"},
                                 dir / "view.out");
  ASSERT_EQ(view.Wait(60000), 0) << testsupport::ReadFile(dir / "view.out");
  const std::string out = testsupport::ReadFile(dir / "view.out");
  std::vector<int> perSecond;
  for (size_t at = out.find("second "); at != std::string::npos; at = out.find("second ", at + 1)) {
    int k = 0, n = 0;
    if (std::sscanf(out.c_str() + at, "second %d pictures %d", &k, &n) == 2) perSecond.push_back(n);
  }
  ASSERT_GE(perSecond.size(), 20u) << out;
  // The level rises once the host has run 15 s without a backlog; the last 5 s count.
  int last = 0;
  for (size_t i = perSecond.size() - 5; i < perSecond.size(); ++i) last += perSecond[i];
  std::printf("pictures in the last 5 s: %d\n", last);
  EXPECT_GE(last, 50) << out << testsupport::ReadFile(dir / "host.out");
  // Even before that, the host paces for a viewer it has heard of: 5 pictures a second or more, not one every 2 s.
  EXPECT_GE(perSecond[3] + perSecond[4] + perSecond[5], 12) << out;
  EXPECT_EQ(testsupport::ReadFile(dir / "host.out").find("notify 4"), std::string::npos);
}

namespace {

struct ToolPpm {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
};

bool ReadToolPpm(const std::string& path, ToolPpm* out) {
  const std::string bytes = testsupport::ReadFile(path);
  int maxval = 0, used = 0;
  if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &out->w, &out->h, &maxval, &used) != 3 || maxval != 255) return false;
  const size_t n = size_t(out->w) * size_t(out->h) * 3;
  if (bytes.size() < size_t(used) + 1 + n) return false;
  out->rgb.assign(bytes.end() - long(n), bytes.end());
  return true;
}

}  // namespace

// Screen grabs carry no pointer: the host reads the sharer's cursor (shape and position)
// and the viewer's picture shows it where `xdotool mousemove` put it, with the shape the
// X server gives for it, within 2 pixels.
TEST(VncTool, TheViewerSeesTheSharersPointerWhereItIsWithItsShape) {
  testsupport::TempDir dir;
  testsupport::XvfbServer xvfb("320x240x24");
  ASSERT_FALSE(xvfb.display().empty());
  uint16_t port = 0;
  const auto relay = StartAppRelay(dir, &port);
  ASSERT_TRUE(relay);
  const std::string link = "TCP:127.0.0.1:" + std::to_string(port);
  testsupport::ChildProcess host({VNCTOOL_PATH, "host", "--relay", link, "--app", "64", "--display", xvfb.display(),
                                  "--seconds", "20"},
                                 dir / "host.out");
  ASSERT_TRUE(testsupport::WaitForFileText(dir / "host.out", "notify 1 0 0", 15000)) << testsupport::ReadFile(dir / "host.out");
  const std::string x = "DISPLAY=" + xvfb.display() + " ";
  ASSERT_EQ(testsupport::Shell(x + "xsetroot -solid '#406080'"), 0);
  struct Case {
    int x, y;
  };
  // The pointer where it was put before the viewer joined, then moved while it watches.
  const Case places[] = {{123, 77}, {250, 190}};
  ASSERT_EQ(testsupport::Shell(x + "xdotool mousemove " + std::to_string(places[0].x) + " " + std::to_string(places[0].y)),
            0);
  platform::CursorWatch watch;
  ASSERT_TRUE(watch.Open(xvfb.display().c_str()));
  platform::CursorPicture shape;
  ASSERT_TRUE(watch.TakeShape(&shape));
  ASSERT_GT(shape.width, 0);
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE("pointer at " + std::to_string(places[i].x) + "," + std::to_string(places[i].y));
    const std::string picture = dir / ("view" + std::to_string(i) + ".ppm");
    testsupport::ChildProcess view({VNCTOOL_PATH, "view", "--relay", link, "--app", "64", "--guid",
                                    "0102030405060708090a0b0c0d0e0f10", "--seconds", i == 0 ? "4" : "8", "--snapshot",
                                    picture},
                                   dir / "view.out");
    if (i == 1) {
      // A later viewer waits for the host's next forced key frame (4 s after the last).
      std::this_thread::sleep_for(std::chrono::seconds(5));
      ASSERT_EQ(testsupport::Shell(x + "xdotool mousemove " + std::to_string(places[i].x) + " " +
                                   std::to_string(places[i].y)),
                0);
    }
    ASSERT_EQ(view.Wait(30000), 0) << testsupport::ReadFile(dir / "view.out");
    ToolPpm got;
    ASSERT_TRUE(ReadToolPpm(picture, &got));
    ASSERT_EQ(got.w, 320);
    // Where the shape fits the picture best, within 6 pixels of the pointer: the mean
    // difference over the cursor's opaque pixels, against the background elsewhere.
    const uint8_t bg[3] = {0x40, 0x60, 0x80};
    auto fit = [&](int dx, int dy) {
      long sum = 0, n = 0;
      for (int cy = 0; cy < shape.height; ++cy)
        for (int cx = 0; cx < shape.width; ++cx) {
          const uint32_t v = shape.argb[size_t(cy) * size_t(shape.width) + size_t(cx)];
          const int px = places[i].x - shape.hotX + cx + dx, py = places[i].y - shape.hotY + cy + dy;
          if (px < 0 || py < 0 || px >= got.w || py >= got.h) continue;
          const uint8_t* p = got.rgb.data() + (size_t(py) * size_t(got.w) + size_t(px)) * 3;
          const bool opaque = (v >> 24) >= 128;
          for (int c = 0; c < 3; ++c) {
            const int want = opaque ? int((v >> (16 - 8 * c)) & 255) : bg[c];
            sum += std::abs(int(p[c]) - want);
            ++n;
          }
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
  }
}
