// A render's picture file beside libswscale: a 1280 x 720 I420 picture written as a 24-bit
// BMP by WritePicFile, and the same picture converted by sws_scale to BGR24 and written
// with the same headers. Prints milliseconds per picture and the ratio.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Sonvix/WVideo/Render/render_proxy_base.h"
#include "bench/RecordingReporter.h"

namespace {

// Both sides are even, so each I420 chroma plane is exactly 640 x 360 and the halvings and
// quarterings below lose nothing.
constexpr int kW = 1280;
constexpr int kH = 720;

// Pseudo-random bytes from a fixed seed, so both benchmarks convert the same picture: 1280 * 720 *
// 3 / 2 = 1,382,400 bytes, luma first and then the two chroma planes.
std::vector<uint8_t> Picture() {
  std::vector<uint8_t> picture(size_t(kW) * kH * 3 / 2);
  uint32_t x = 12345;
  for (uint8_t& b : picture) {
    x = x * 1103515245u + 12345u;
    // Bits 16 to 23 are taken because the lowest bits of such a generator repeat after very few
    // steps.
    b = uint8_t(x >> 16);
  }
  return picture;
}

std::string OutPath(const char* name) { return std::string("/tmp/corva_render_bench_") + name + ".bmp"; }

void Ours(benchmark::State& state) {
  const std::vector<uint8_t> picture = Picture();
  BITMAPINFOHEADER format{};
  format.biSize = 40;
  format.biWidth = kW;
  format.biHeight = kH;
  // I420 averages 12 bits a pixel: 8 of luma and 2 from each quarter-size chroma plane.
  format.biBitCount = 12;
  format.biCompression = WVideo::FOURCC_I420;
  format.biSizeImage = uint32_t(picture.size());
  const std::string path = OutPath("ours");
  for (auto _ : state) {
    // Every iteration overwrites the same file, so opening and writing it are part of the time, as
    // they are in the peer's loop.
    if (!wvideo::WritePicFile(picture.data(), uint32_t(picture.size()), &format, path.c_str())) {
      state.SkipWithError("write failed");
      break;
    }
  }
  std::remove(path.c_str());
}

void Swscale(benchmark::State& state) {
  const std::vector<uint8_t> picture = Picture();
  // BMP rows are padded to a multiple of 4 bytes. At 1280 pixels 3840 already is one; 1279 pixels
  // would need 3837 and get 3840.
  const int stride = (kW * 3 + 3) & ~3;
  std::vector<uint8_t> pixels(size_t(stride) * kH);
  // Created before the loop, so its set-up is not timed. Source and target sizes are equal, which
  // leaves only the pixel format to convert.
  SwsContext* context = sws_getContext(kW, kH, AV_PIX_FMT_YUV420P, kW, kH, AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr,
                                       nullptr, nullptr);
  // The chroma planes start at bytes 921,600 and 1,152,000, each 230,400 bytes long.
  const uint8_t* src[4] = {picture.data(), picture.data() + kW * kH, picture.data() + kW * kH * 5 / 4, nullptr};
  const int srcStride[4] = {kW, kW / 2, kW / 2, 0};
  // Bottom-up rows, as a BMP keeps them.
  uint8_t* dst[4] = {pixels.data() + size_t(stride) * (kH - 1), nullptr, nullptr, nullptr};
  // The negative stride walks up from the last row: picture row 0 lands at byte 3840 * 719 =
  // 2,760,960 and row 719 at byte 0.
  const int dstStride[4] = {-stride, 0, 0, 0};
  uint8_t header[54] = {'B', 'M'};
  const std::string path = OutPath("swscale");
  for (auto _ : state) {
    sws_scale(context, src, srcStride, 0, kH, dst, dstStride);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
      state.SkipWithError("open failed");
      break;
    }
    std::fwrite(header, 1, sizeof header, file);
    std::fwrite(pixels.data(), 1, pixels.size(), file);
    std::fclose(file);
  }
  sws_freeContext(context);
  std::remove(path.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("render_write_pic_file", Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("swscale_bgr24_file", Swscale)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::Initialize(&argc, argv);
  bench::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // UseRealTime adds "/real_time" to the registered name, so the lookup must carry it too.
  const double ours = reporter.Ns("render_write_pic_file/real_time");
  const double peer = reporter.Ns("swscale_bgr24_file/real_time");
  if (ours > 0 && peer > 0) {
    std::printf("ratio render/swscale picture file 1280x720: %.2f (%.3f ms vs %.3f ms per picture)\n", ours / peer,
                ours, peer);
  }
  benchmark::Shutdown();
  return 0;
}
