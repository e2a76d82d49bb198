// The engine's picture converter beside libswscale's sws_scale on the same conversions of
// a 1920 x 1080 picture: BGRA to I420 (capture to encoder) and I420 to BGRA (decoder to
// render). Prints milliseconds per frame and the ratio of each pair.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <string>
#include <vector>

#include "Sonvix/WVideo/ImageConvert.h"
#include "bench/RecordingReporter.h"

namespace {

constexpr int kW = 1920;
constexpr int kH = 1080;

// Fills the buffer from a linear congruential generator with a fixed seed, so calls with the same
// size return identical bytes and both converters work on the same picture. The unsigned
// arithmetic wraps modulo 2^32 by design.
std::vector<uint8_t> Picture(size_t bytes) {
  std::vector<uint8_t> picture(bytes);
  uint32_t x = 12345;
  for (uint8_t& b : picture) {
    x = x * 1103515245u + 12345u;
    // Takes bits 16 to 23, because the low bits of such a generator repeat after short periods.
    b = uint8_t(x >> 16);
  }
  return picture;
}

// Fields not set here, biSizeImage among them, stay zero from the value initialisation.
BITMAPINFOHEADER Format(uint32_t compression, int bits) {
  BITMAPINFOHEADER format{};
  format.biSize = sizeof format;
  format.biWidth = kW;
  format.biHeight = kH;
  format.biPlanes = 1;
  format.biBitCount = uint16_t(bits);
  format.biCompression = compression;
  return format;
}

// toI420: BGRA (top-down, so vflip keeps the rows) to I420; otherwise the way back.
void Engine(benchmark::State& state, bool toI420) {
  const BITMAPINFOHEADER bgra = Format(WVideo::FOURCC_RGB, 32);
  const BITMAPINFOHEADER i420 = Format(WVideo::FOURCC_I420, 12);
  // BGRA takes 4 bytes a pixel, 8,294,400 in all; I420 takes 12 bits a pixel, 3,110,400 in all.
  const std::vector<uint8_t> src = Picture(toI420 ? size_t(kW) * kH * 4 : size_t(kW) * kH * 3 / 2);
  std::vector<uint8_t> dst(toI420 ? size_t(kW) * kH * 3 / 2 : size_t(kW) * kH * 4);
  void* converter = TImage_Convert_Create();
  if (!TImage_Convert_SetFormat(converter, toI420 ? &bgra : &i420, toI420 ? &i420 : &bgra, true)) {
    // No return is needed: once the state is skipped the loop below runs no iterations, and
    // control still reaches the destroy call.
    state.SkipWithError("format refused");
  }
  // For I420 the stride passed is that of the luma plane, one byte a pixel.
  const int srcStride = toI420 ? kW * 4 : kW;
  const int dstStride = toI420 ? kW : kW * 4;
  for (auto _ : state) {
    if (TImage_Convert_Process(converter, src.data(), uint32_t(src.size()), srcStride, dst.data(), dstStride) != 0) {
      state.SkipWithError("conversion failed");
      // SkipWithError does not leave the loop by itself, so the break has to.
      break;
    }
    benchmark::DoNotOptimize(dst.data());
  }
  TImage_Convert_Destroy(&converter);
}

void Swscale(benchmark::State& state, bool toI420) {
  const std::vector<uint8_t> src = Picture(toI420 ? size_t(kW) * kH * 4 : size_t(kW) * kH * 3 / 2);
  std::vector<uint8_t> dst(toI420 ? size_t(kW) * kH * 3 / 2 : size_t(kW) * kH * 4);
  // Source and destination sizes are equal, so no scaling is asked for, and the set-up stays
  // outside the timed loop.
  SwsContext* context = sws_getContext(kW, kH, toI420 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_YUV420P, kW, kH,
                                       toI420 ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr,
                                       nullptr, nullptr);
  const uint8_t* packedSrc[4] = {src.data(), nullptr, nullptr, nullptr};
  const int packedStride[4] = {kW * 4, 0, 0, 0};
  // The U plane starts after 2,073,600 luma bytes and V a quarter of that later, at 2,592,000,
  // since each chroma plane is 960 x 540. Both layouts are built for either direction, but the
  // call below picks only the ones that fit.
  const uint8_t* planarSrc[4] = {src.data(), src.data() + kW * kH, src.data() + kW * kH * 5 / 4, nullptr};
  const int planarStride[4] = {kW, kW / 2, kW / 2, 0};
  uint8_t* packedDst[4] = {dst.data(), nullptr, nullptr, nullptr};
  uint8_t* planarDst[4] = {dst.data(), dst.data() + kW * kH, dst.data() + kW * kH * 5 / 4, nullptr};
  for (auto _ : state) {
    sws_scale(context, toI420 ? packedSrc : planarSrc, toI420 ? packedStride : planarStride, 0, kH,
              toI420 ? planarDst : packedDst, toI420 ? planarStride : packedStride);
    benchmark::DoNotOptimize(dst.data());
  }
  sws_freeContext(context);
}

}  // namespace

int main(int argc, char** argv) {
  // UseRealTime appends "/real_time" to the reported name, and the lookups after the run depend on
  // that suffix.
  benchmark::RegisterBenchmark("engine_bgra_to_i420", Engine, true)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("swscale_bgra_to_i420", Swscale, true)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("engine_i420_to_bgra", Engine, false)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("swscale_i420_to_bgra", Swscale, false)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::Initialize(&argc, argv);
  bench::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* way : {"bgra_to_i420", "i420_to_bgra"}) {
    // In the benchmarks' unit: milliseconds.
    const double ours = reporter.Ns(std::string("engine_") + way + "/real_time");
    const double peer = reporter.Ns(std::string("swscale_") + way + "/real_time");
    // Without two positive times there is no ratio, and a zero peer is never divided by.
    if (ours <= 0 || peer <= 0) continue;
    // Below 1 the engine is faster: 2 ms against 4 ms prints 0.50.
    std::printf("ratio engine/swscale %s 1920x1080: %.2f (%.3f ms vs %.3f ms per frame)\n", way, ours / peer, ours,
                peer);
  }
  benchmark::Shutdown();
  return 0;
}
