// The screen-share host's frame path (vnctool host, mode 0 with the Video encoding: grab,
// compare, H.264 through the video engine, VNC media messages to the relay) beside
// `ffmpeg -f x11grab -framerate 25 -c:v libx264 -preset veryfast -tune zerolatency
// -b:v <the host's rate> -f null -`, one after the other on the same 1920 x 1080 Xvfb
// display, where ffplay shows FFmpeg's testsrc2 moving at 25 fps. The host serves one
// viewer through the relay stand-in of tests/support; the relay keeps the H.264 of the
// Video rectangles, which gives the host's frames and bits; it sends the host a FeedBack
// with the viewer count as the relay does, so the host paces its frames for a viewer. The
// host's rate is the bit rate its encoder opens with at its quality level (notify 8 when
// the level moves). FFmpeg runs twice: at 25 fps, and at the host's level frame rate, both
// at the host's bit rate; the second compares bits per frame at equal frame rates.
// Prints CPU seconds (user + system, GNU time) and bits per frame of each and the ratios,
// host / ffmpeg. SCREEN_HOST_BENCH_SECONDS sets the time of each run (10 by default).
//
// Runs as a gtest program because the relay stand-in and the viewer live on the test
// framework; nothing here asserts a speed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/WVncMP/host/VideoParamCaculator.h"
#include "rfb/VideoEncoder.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFramework.h"
#include "tests/support/VncRelay.h"
#include "tests/support/XvfbServer.h"
#include "tests/vncmp/RelayEndpoint.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr uint16_t kApp = 64;

struct SideResult {
  double cpu = 0;
  uint64_t frames = 0;
  uint64_t bytes = 0;
  double streamSeconds = 0;  // from the first frame to the last
  double BitsPerFrame() const { return frames ? double(bytes) * 8.0 / double(frames) : 0.0; }
  double Fps() const { return streamSeconds > 0 && frames > 1 ? double(frames - 1) / streamSeconds : 0.0; }
};

double ReadCpu(const std::string& timesFile) {
  std::ifstream in(timesFile);
  double user = -1, system = -1;
  in >> user >> system;
  return user >= 0 && system >= 0 ? user + system : -1;
}

// The rate and quality the host's encoder runs at: its start level, then the last
// "notify 8 <rate> <quality>" it printed.
void HostParams(const std::string& output, int* rate, int* quality) {
  const vnchost::VideoParamCaculator start;
  *rate = start.GetFrameRate();
  *quality = start.GetQuality();
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    unsigned code = 0;
    unsigned long long p1 = 0, p2 = 0;
    if (std::sscanf(line.c_str(), "notify %u %llu %llu", &code, &p1, &p2) == 3 && code == 8) {
      *rate = int(p1);
      *quality = int(p2);
    }
  }
}

SideResult RunHost(const std::string& vnctool, const std::string& display, const std::string& folder, int seconds,
                   int* rate, int* quality) {
  SideResult result;
  testsupport::VncRelay relay(testsupport::Framework());
  relay.KeepData(false);
  relay.KeepVideo(true);
  relay.SetHostLoginReply(0, 1);
  // A FeedBack after every second VncData of the host, no net-flow command: the level
  // stays where it starts, and the host knows a viewer is there.
  relay.SetFeedBackScript(2, std::vector<testsupport::VncRelayFeedBack>(size_t(seconds + 30) * 400, {0, 0}));
  const uint16_t port = relay.Start(kApp);
  if (port == 0) {
    std::fprintf(stderr, "ScreenHostBench: the relay did not start\n");
    return result;
  }
  const std::string times = folder + "/host.time";
  const std::string out = folder + "/host.out";
  // Two seconds over the measured time for the framework, the login and the viewer.
  testsupport::ChildProcess host({"/usr/bin/time", "-f", "%U %S", "-o", times, vnctool, "host", "--relay",
                                  relay.AddrLink(), "--app", std::to_string(kApp), "--display", display, "--mode", "0",
                                  "--seconds", std::to_string(seconds + 2)},
                                 out);
  if (!relay.WaitUntil([&] { return relay.HostLoggedIn(); }, 15000)) {
    std::fprintf(stderr, "ScreenHostBench: the host did not log in\n%s", testsupport::ReadFile(out).c_str());
    return result;
  }
  {
    RelayEndpoint viewer(relay.AddrLink(), kApp, 64 << 20);
    viewer.With([&](auto&) { return viewer.keepData = false, 0; });
    if (!viewer.WaitCreated()) {
      std::fprintf(stderr, "ScreenHostBench: the viewer's session did not open\n");
      return result;
    }
    const uint8_t id[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    viewer.With([&](auto& p) { return p.SendViewLogin(id, 2, 1, 0), 0; });
    if (!relay.WaitUntil([&] { return relay.ViewerCount() == 1; }, 10000)) {
      std::fprintf(stderr, "ScreenHostBench: the viewer was not admitted\n");
      return result;
    }
    // The RFB handshake of a viewer: version, security None, shared ClientInit.
    auto send = [&](const std::vector<uint8_t>& b) {
      viewer.With([&](auto& p) { return p.WriteData(b.data(), uint32_t(b.size())), 0; });
    };
    const std::string version = "RFB 003.008\n";
    send(std::vector<uint8_t>(version.begin(), version.end()));
    relay.WaitUntil([&] { return viewer.DataCount() >= 1; }, 10000);
    send({1});
    relay.WaitUntil([&] { return viewer.DataCount() >= 2; }, 10000);
    send({1});
    // As a viewer does: a further incremental FramebufferUpdateRequest for the whole
    // screen whenever something arrived, until the host ends.
    const std::vector<uint8_t> request = {3, 1, 0, 0, 0, 0, uint8_t(kWidth >> 8), uint8_t(kWidth & 0xFF),
                                          uint8_t(kHeight >> 8), uint8_t(kHeight & 0xFF)};
    send(request);
    size_t seen = viewer.DataCount();
    std::chrono::steady_clock::time_point first, last;
    auto takeVideo = [&] {
      const auto now = std::chrono::steady_clock::now();
      for (const testsupport::VncVideoPayload& p : relay.TakeVideo()) {
        if (result.frames++ == 0) first = now;
        last = now;
        result.bytes += p.data.size();
      }
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds + 20);
    while (host.Wait(5) < 0 && std::chrono::steady_clock::now() < deadline) {
      takeVideo();
      const size_t now = viewer.DataCount();
      if (now != seen) {
        seen = now;
        send(request);
      }
    }
    const int ended = host.Wait((seconds + 20) * 1000);
    if (ended != 0) std::fprintf(stderr, "ScreenHostBench: vnctool host ended with %d\n", ended);
    takeVideo();
    result.streamSeconds = std::chrono::duration<double>(last - first).count();
  }
  result.cpu = ReadCpu(times);
  HostParams(testsupport::ReadFile(out), rate, quality);
  return result;
}

// The peer at the same bit rate; its frame count and coded size come from its own summary
// ("frame=" on the last progress line, "video:<n>kB" or "KiB").
SideResult RunFfmpeg(const std::string& display, const std::string& folder, int seconds, int fps, uint32_t bitrate) {
  SideResult result;
  const std::string times = folder + "/ffmpeg.time";
  const std::string log = folder + "/ffmpeg.log";
  testsupport::Shell("/usr/bin/time -f '%U %S' -o " + times + " ffmpeg -nostdin -hide_banner -y -f x11grab" +
                     " -framerate " + std::to_string(fps) + " -video_size " + std::to_string(kWidth) + "x" + std::to_string(kHeight) + " -i " +
                     display + " -t " + std::to_string(seconds) +
                     " -pix_fmt yuv420p -c:v libx264 -preset veryfast -tune zerolatency -b:v " + std::to_string(bitrate) +
                     " -f null - >" + log + " 2>&1");
  const std::string text = testsupport::ReadFile(log);
  size_t at = text.rfind("frame=");
  if (at != std::string::npos) result.frames = std::strtoull(text.c_str() + at + 6, nullptr, 10);
  at = text.rfind("video:");
  if (at != std::string::npos) {
    char* end = nullptr;
    const double kilo = std::strtod(text.c_str() + at + 6, &end);
    result.bytes = uint64_t(kilo * (std::string(end, 3) == "KiB" ? 1024.0 : 1000.0));
  }
  result.cpu = ReadCpu(times);
  result.streamSeconds = result.frames > 1 ? double(result.frames - 1) / double(fps) : 0.0;
  return result;
}

}  // namespace

TEST(ScreenHostBench, FramePathBesideFfmpegX11grab) {
  const char* given = std::getenv("SCREEN_HOST_BENCH_SECONDS");
  const int seconds = given ? std::atoi(given) : 10;
  ASSERT_TRUE(seconds >= 1 && seconds <= 600) << "SCREEN_HOST_BENCH_SECONDS: 1 to 600";
  testsupport::XvfbServer x(std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24");
  ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
  testsupport::TempDir dir;
  const std::string folder = dir.path();
  // Moving content over the whole screen at 25 fps for both runs.
  testsupport::ChildProcess player({"env", "DISPLAY=" + x.display(), "SDL_AUDIODRIVER=dummy", "ffplay", "-loglevel",
                                    "quiet", "-an", "-noborder", "-left", "0", "-top", "0", "-f", "lavfi",
                                    "-i",
                                    "testsrc2=size=" + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
                                        ":rate=25"},
                                   dir / "ffplay.out");
  std::this_thread::sleep_for(std::chrono::seconds(2));  // let the player map its window

  int rate = 0, quality = 0;
  const SideResult ours = RunHost(VNCTOOL_PATH, x.display(), folder, seconds, &rate, &quality);
  const uint32_t bitrate = rfb::VideoEncoder::Bitrate(kWidth, kHeight, quality, rate);
  const SideResult theirs = RunFfmpeg(x.display(), folder, seconds, 25, bitrate);
  const int sameFps = std::clamp(rate, 1, 25);
  const SideResult same = RunFfmpeg(x.display(), folder, seconds, sameFps, bitrate);
  const bool playing = !player.Exited();

  std::printf("ScreenHostBench %dx%d testsrc2 at 25 fps (ffplay), %d s each\n", kWidth, kHeight, seconds);
  std::printf("  host's level: %d fps, quality %d, encoder rate %u bit/s\n", rate, quality, bitrate);
  auto line = [&](const char* name, const SideResult& r) {
    std::printf("  %s %.2f CPU s, %llu frames (%.1f fps), %.0f bits/frame, %.0f kbit/s\n", name, r.cpu,
                static_cast<unsigned long long>(r.frames), r.Fps(), r.BitsPerFrame(), r.BitsPerFrame() * r.Fps() / 1000.0);
  };
  line("vnctool host (mode 0, Video, via relay):    ", ours);
  line("ffmpeg x11grab 25 fps + libx264 veryfast:   ", theirs);
  char sameName[64];
  std::snprintf(sameName, sizeof sameName, "ffmpeg x11grab %2d fps + libx264 veryfast:   ", sameFps);
  line(sameName, same);
  const double oursPerFrame = ours.frames ? ours.cpu * 1000.0 / double(ours.frames) : 0.0;
  auto ratios = [&](const char* name, const SideResult& r) {
    const double perFrame = r.frames ? r.cpu * 1000.0 / double(r.frames) : 0.0;
    std::printf("  against ffmpeg at %s:\n", name);
    std::printf("    CPU per frame: host %.2f ms, ffmpeg %.2f ms\n", oursPerFrame, perFrame);
    std::printf("    CPU ratio host / ffmpeg (per frame): %.2f\n", perFrame > 0 ? oursPerFrame / perFrame : 0.0);
    std::printf("    CPU ratio host / ffmpeg (whole runs, host's includes its start and login): %.2f\n",
                r.cpu > 0 ? ours.cpu / r.cpu : 0.0);
    std::printf("    bits-per-frame ratio host / ffmpeg: %.2f\n",
                r.BitsPerFrame() > 0 ? ours.BitsPerFrame() / r.BitsPerFrame() : 0.0);
    const double theirRate = r.BitsPerFrame() * r.Fps();
    std::printf("    bit-rate ratio host / ffmpeg: %.2f\n", theirRate > 0 ? ours.BitsPerFrame() * ours.Fps() / theirRate : 0.0);
  };
  ratios("25 fps", theirs);
  ratios("the host's frame rate", same);
  if (!playing) std::printf("  note: ffplay stopped before the end; the display may have been still\n");
  std::fflush(stdout);
  EXPECT_GT(ours.frames, 0u);
  EXPECT_GT(theirs.frames, 0u);
  EXPECT_GT(ours.cpu, 0.0);
  EXPECT_GT(theirs.cpu, 0.0);
  EXPECT_GT(same.frames, 0u);
}
