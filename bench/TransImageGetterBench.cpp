// The RFB pixel translation beside libyuv on the same 1920 x 1080 frame: 32-bpp 8-8-8 to
// 16-bpp 5-6-5 (ARGBToRGB565), 16-bpp 5-6-5 to 32-bpp (RGB565ToARGB, with the whole-pixel
// table and with the economic per-component tables) and 32-bpp little- to big-endian
// (ARGBToBGRA). libyuv's ARGB is B, G, R, A in memory: the server's native 32-bpp format.
// Prints the time per frame of each and the ratio (ours / libyuv; below 1 is faster).
#include <libyuv/convert_argb.h>
#include <libyuv/convert_from_argb.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include "rfb/PixelBuffer.h"
#include "rfb/TransImageGetter.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 1920, kHeight = 1080, kFrames = 60;

const rfb::PixelFormat kBench888(32, 24, false, true, 255, 255, 255, 16, 8, 0);
const rfb::PixelFormat kBench888Be(32, 24, true, true, 255, 255, 255, 16, 8, 0);
const rfb::PixelFormat kBench565(16, 16, false, true, 31, 63, 31, 11, 5, 0);

// Seconds per frame, the best of three runs of kFrames frames.
double PerFrame(const std::function<void()>& frame) {
  frame();
  double best = 1e9;
  for (int run = 0; run < 3; ++run) {
    const auto start = Clock::now();
    for (int i = 0; i < kFrames; ++i) frame();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count() / kFrames);
  }
  return best;
}

void Report(const char* what, double ours, double peer) {
  std::printf("%-34s ours %7.3f ms  libyuv %7.3f ms  ratio %.2f\n", what, ours * 1e3, peer * 1e3, ours / peer);
}

void FillRandom(rfb::ManagedPixelBuffer& pb) {
  std::mt19937 rng(7);
  int stride = 0;
  uint8_t* p = pb.getPixelsRW(pb.getRect(), &stride);
  for (size_t i = 0; i < size_t(kWidth) * kHeight * size_t(pb.bytesPerPixel()); ++i) p[i] = uint8_t(rng());
}

}  // namespace

int main() {
  rfb::ManagedPixelBuffer frame32(kBench888, kWidth, kHeight);
  rfb::ManagedPixelBuffer frame16(kBench565, kWidth, kHeight);
  FillRandom(frame32);
  FillRandom(frame16);
  int stride = 0;
  const uint8_t* src32 = frame32.getPixelsR(frame32.getRect(), &stride);
  const uint8_t* src16 = frame16.getPixelsR(frame16.getRect(), &stride);
  std::vector<uint8_t> out(size_t(kWidth) * kHeight * 4);
  const rfb::Rect all(0, 0, kWidth, kHeight);

  rfb::TransImageGetter to565;
  to565.init(&frame32, kBench565);
  Report("32 8-8-8 -> 16 5-6-5", PerFrame([&] { to565.getImage(out.data(), all); }),
         PerFrame([&] { libyuv::ARGBToRGB565(src32, kWidth * 4, out.data(), kWidth * 2, kWidth, kHeight); }));

  const double yuv565To32 =
      PerFrame([&] { libyuv::RGB565ToARGB(src16, kWidth * 2, out.data(), kWidth * 4, kWidth, kHeight); });
  rfb::TransImageGetter to32;
  to32.init(&frame16, kBench888);
  Report("16 5-6-5 -> 32 8-8-8", PerFrame([&] { to32.getImage(out.data(), all); }), yuv565To32);
  rfb::TransImageGetter to32Economic(true);
  to32Economic.init(&frame16, kBench888);
  Report("16 5-6-5 -> 32 8-8-8 (economic)", PerFrame([&] { to32Economic.getImage(out.data(), all); }), yuv565To32);

  rfb::TransImageGetter toBe;
  toBe.init(&frame32, kBench888Be);
  Report("32 little -> big-endian", PerFrame([&] { toBe.getImage(out.data(), all); }),
         PerFrame([&] { libyuv::ARGBToBGRA(src32, kWidth * 4, out.data(), kWidth * 4, kWidth, kHeight); }));
  return 0;
}
