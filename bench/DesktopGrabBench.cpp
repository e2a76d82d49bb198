// The shared desktop's capture path (MIT-SHM grab of a 2560 x 1440 Xvfb screen, libyuv's
// box scaling to the 1920 x 1080 encoding size, publishing into the frame store and
// reading the damage) beside ffmpeg's x11grab with its scale filter on the same display,
// both unpaced; frames per second of each and their ratio.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/WVncMP/desktop/DesktopCapture.h"
#include "platform/screen/ScreenGrab.h"
#include "tests/support/TempDir.h"
#include "tests/support/XvfbServer.h"

namespace {

constexpr int kFrames = 150;

struct BenchCapture {
  rfb::DesktopCapture capture;
  std::atomic<int> frames{0};
};

void CaptureFrame(const uint8_t* data, int width, int height, int stride, uint32_t lateMs, void* user) {
  auto* bench = static_cast<BenchCapture*>(user);
  if (!data) return;
  rfb::DesktopCapture::OnPicture(data, width, height, stride, lateMs, &bench->capture);
  ++bench->frames;
}

double OursFps(const std::string& display) {
  rfb::DesktopGeometry geometry;
  geometry.screenWidth = 2560;
  geometry.screenHeight = 1440;
  geometry.encoding = rfb::Point(1920, 1080);
  geometry.rect = rfb::Rect(0, 0, 1920, 1080);
  rfb::DesktopFrame frame;
  frame.Reset(1920, 1080);
  platform::ScreenDamage damage;
  if (!damage.Open(display.c_str())) return 0;
  BenchCapture bench;
  bench.capture.Begin(geometry, &frame, &damage);
  platform::ScreenGrab grab;
  const auto start = std::chrono::steady_clock::now();
  // A frame rate far above what the grab reaches, so nothing waits for its slot.
  if (!grab.Start(display.c_str(), {0, 0, 2560, 1440}, 10000, &CaptureFrame, &bench)) return 0;
  while (bench.frames.load() < kFrames) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const int frames = bench.frames.load();
  grab.Stop();
  return frames / seconds;
}

double FfmpegFps(const std::string& display) {
  const auto start = std::chrono::steady_clock::now();
  const int rc = testsupport::Shell("ffmpeg -v error -f x11grab -framerate 10000 -video_size 2560x1440 -i " + display +
                                    " -vf scale=1920:1080 -frames:v " + std::to_string(kFrames) + " -f null - ");
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return rc == 0 ? kFrames / seconds : 0;
}

}  // namespace

int main() {
  testsupport::XvfbServer x("2560x1440x24");
  if (x.display().empty()) {
    std::fprintf(stderr, "DesktopGrabBench: Xvfb did not start\n");
    return 1;
  }
  testsupport::Shell("timeout 30 sh -c 'convert -size 480x270 -seed 3 plasma:fractal -resize 2560x1440! ppm:- | "
                     "display -display " + x.display() + " -window root -' >/dev/null 2>&1");
  const double ours = OursFps(x.display());
  const double theirs = FfmpegFps(x.display());
  std::printf("DesktopGrabBench 2560x1440 screen to 1920x1080, %d frames each\n", kFrames);
  std::printf("  desktop capture (XShm + libyuv box + frame store):  %.1f fps\n", ours);
  std::printf("  ffmpeg x11grab + scale filter:                      %.1f fps\n", theirs);
  std::printf("  ratio desktop / ffmpeg: %.2f\n", theirs > 0 ? ours / theirs : 0.0);
  return ours > 0 && theirs > 0 ? 0 : 1;
}
