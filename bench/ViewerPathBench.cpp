// The screen-share viewer's path per 1920 x 1080 frame beside ffmpeg's decoder on the
// same stream. ffmpeg's libx264 makes 120 frames of testsrc2 (one access unit each); each
// is a Video rectangle of one framebuffer update, cut into VncData packets by the
// sender's message processor as the host cuts them, and written into a "VncViewMP" in
// no-net mode with WriteVncData: joining, decoding, conversion and the memory window's
// present (its I420 picture handed to the render sink) run on the viewer's worker. The
// peer is `ffmpeg -i dump.h264 -pix_fmt bgra -f null -` of the same file, its start and
// reading included. Prints both times per frame and their ratio (ours / ffmpeg's).
// Needs ffmpeg.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/WVncMP/IVncViewMP.h"
#include "Sonvix/WVncMP/VncMPMsgProcessor.h"
#include "Sonvix/WVncMP/component/VncViewMP.h"
#include "rfb/LogWriter.h"
#include "rfb/Logger.h"
#include "tests/support/FrameworkInHome.h"
#include "tests/support/VncMsgRecorder.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr int kWidth = 1920, kHeight = 1080, kFrames = 120;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void Put16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}
void Put32(Bytes& b, uint32_t v) {
  Put16(b, v >> 16);
  Put16(b, v);
}

struct CountingSink final : VNCRenderSink {
  virtual ~CountingSink() = default;
  std::atomic<int> pictures{0};
  void OnDecodedFrame(int32_t, int32_t, uint32_t, const uint8_t*) override { ++pictures; }
  void OnEncodedFrame(const uint8_t*, uint32_t, int32_t, int32_t, uint32_t, uint32_t, bool) override {}
  void OnRawRect(const uint8_t*, uint32_t) override {}
};

// The viewer's replies go nowhere.
struct DropSink final : ICommonDataSink {
  virtual ~DropSink() = default;
  int32_t OnCommonData(uint32_t, const uint8_t*, uint32_t) override { return 0; }
  int32_t OnRenderEvent(uint32_t, int32_t) override { return 0; }
};

bool WaitUntil(const std::function<bool()>& done, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

}  // namespace

// VIEWER_BENCH_LOG=1 writes the viewer's log lines to stderr.
struct StderrLog : rfb::Logger {
  StderrLog() : rfb::Logger("BenchLog") {}
  void write(int, const char* logname, const char* text) override { std::fprintf(stderr, "%s: %s\n", logname, text); }
};

int main() {
  static StderrLog log;
  if (std::getenv("VIEWER_BENCH_LOG")) {
    log.Register();
    rfb::LogWriter::SetLogParams("*:BenchLog:100");
  }
  const std::string folder = (std::filesystem::temp_directory_path() / "viewerpathbench").string();
  std::filesystem::create_directories(folder);
  const std::string dump = folder + "/dump.h264";
  const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
  if (std::system(("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=s=" + size + ":r=25 -frames:v " +
                   std::to_string(kFrames) +
                   " -c:v libx264 -preset veryfast -tune zerolatency -x264-params aud=1:keyint=60 -pix_fmt yuv420p "
                   "-f h264 " + dump)
                      .c_str()) != 0) {
    std::fprintf(stderr, "ViewerPathBench: ffmpeg could not make the stream\n");
    return 1;
  }
  Bytes stream;
  {
    std::ifstream in(dump, std::ios::binary);
    stream.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Access units start at each access unit delimiter (NAL type 9).
  std::vector<size_t> starts;
  for (size_t i = 0; i + 4 < stream.size(); ++i)
    if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 0 && stream[i + 3] == 1 && (stream[i + 4] & 0x1F) == 9)
      starts.push_back(i);
  if (starts.size() != size_t(kFrames)) {
    std::fprintf(stderr, "ViewerPathBench: %zu access units, not %d\n", starts.size(), kFrames);
    return 1;
  }
  starts.push_back(stream.size());

  // The sharer's opening (RFB 3.8, security None, ServerInit) and its updates as packets.
  testsupport::VncMsgRecorder cutter;
  cutter.frameAnswer = false;
  vncmp::CVncMPMsgProcessor sharer;
  static int token;
  if (!sharer.AllocRecvBuffer(&token, &cutter, &cutter, 1 << 20)) return 1;
  const std::string version = "RFB 003.008\n";
  sharer.WriteData(reinterpret_cast<const uint8_t*>(version.data()), uint32_t(version.size()));
  const uint8_t security[2] = {1, 1};
  sharer.WriteData(security, 2);
  const uint8_t result[4] = {0, 0, 0, 0};
  sharer.WriteData(result, 4);
  Bytes init;
  Put16(init, kWidth);
  Put16(init, kHeight);
  const uint8_t pf[16] = {32, 24, 0, 1, 0, 255, 0, 255, 0, 255, 16, 8, 0, 0, 0, 0};
  init.insert(init.end(), pf, pf + 16);
  Put32(init, 5);
  init.insert(init.end(), {'b', 'e', 'n', 'c', 'h'});
  sharer.WriteData(init.data(), uint32_t(init.size()));
  const size_t openingPackets = cutter.sent.size();
  for (int f = 0; f < kFrames; ++f) {
    const Bytes unit(stream.begin() + long(starts[size_t(f)]), stream.begin() + long(starts[size_t(f) + 1]));
    Bytes m{0, 0};
    Put16(m, 1);
    Put16(m, 0);
    Put16(m, 0);
    Put16(m, kWidth);
    Put16(m, kHeight);
    Put32(m, 8);
    Put32(m, uint32_t(4 + 1 + unit.size()));
    Put32(m, uint32_t(unit.size() + 1));
    m.push_back(f % 60 == 0 ? 0x31 : 0x30);  // H.264 (codec 3), key frames as x264 placed them
    m.insert(m.end(), unit.begin(), unit.end());
    sharer.WriteData(m.data(), uint32_t(m.size()));
  }
  sharer.ReleaseBuffers();

  // Released before the peer runs, so that the two do not share the machine.
  auto framework = std::make_unique<testsupport::FrameworkInHome>();
  if (!framework->factory()) return 1;
  auto* viewer = new vncview::CVncViewMP(nullptr, framework->factory());
  viewer->AddRef();
  // A clock that stands still: a queue of packets written at once is never lagging.
  viewer->SetClock([] { return 1000u; });
  CountingSink pictures;
  DropSink replies;
  WBASE_NOTIFY none;
  none.nNotifyMode = 0;
  VncViewState config;
  int status = 0;
  if (viewer->Initialize(nullptr, &none) != 0 || viewer->SetRenderCallback(2, &pictures) != 0 ||
      viewer->StartNoNetView(&config) != 0 || viewer->SetRawCallback(&replies) != 0) {
    std::fprintf(stderr, "ViewerPathBench: the viewer did not start\n");
    status = 1;
  }
  for (size_t i = 0; status == 0 && i < openingPackets; ++i)
    if (viewer->WriteVncData(cutter.sent[i].data(), uint32_t(cutter.sent[i].size())) != 0) {
      std::fprintf(stderr, "ViewerPathBench: the opening's packet %zu was refused\n", i);
      status = 1;
    }
  // The opening's replies are the worker's; let it get to Normal before the clock starts.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const auto start = std::chrono::steady_clock::now();
  for (size_t i = openingPackets; status == 0 && i < cutter.sent.size(); ++i)
    if (viewer->WriteVncData(cutter.sent[i].data(), uint32_t(cutter.sent[i].size())) != 0) {
      std::fprintf(stderr, "ViewerPathBench: packet %zu was refused\n", i);
      status = 1;
    }
  if (status == 0 && !WaitUntil([&] { return pictures.pictures.load() >= kFrames; }, 120)) status = 1;
  const double ours = Seconds(start);
  const int drawn = pictures.pictures.load();
  viewer->StopView();
  viewer->Release();
  framework.reset();

  const auto peerStart = std::chrono::steady_clock::now();
  const int peerStatus = std::system(("ffmpeg -nostdin -v error -i " + dump + " -pix_fmt bgra -f null -").c_str());
  const double peer = Seconds(peerStart);
  std::filesystem::remove_all(folder);
  if (peerStatus != 0) status = 1;
  std::printf("ViewerPathBench: %d frames of testsrc2 at %s (libx264), %zu VncData packets\n", kFrames, size.c_str(),
              cutter.sent.size() - openingPackets);
  std::printf("  join + decode + conversion + present: ours %.2f ms per frame (%d pictures), "
              "ffmpeg -pix_fmt bgra -f null %.2f ms per frame, ratio %.2f\n",
              ours * 1000 / kFrames, drawn, peer * 1000 / kFrames, peer > 0 ? ours / peer : 0.0);
  if (drawn < kFrames) {
    std::fprintf(stderr, "ViewerPathBench: %d of %d pictures presented\n", drawn, kFrames);
    status = 1;
  }
  return status;
}
