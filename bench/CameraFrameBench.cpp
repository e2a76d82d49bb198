// A camera frame's way to the data sink: a 1920 x 1080 BGRA frame with padded rows
// pushed through a virtual camera, the capture session (centre crop to 1280 x 720,
// packed rows), the capture object and the camera source, beside libswscale copying the
// same centre out of the same padded frame. Prints milliseconds per frame and the ratio.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <vector>

#include "Sonvix/WVideo/CamCaptureSource/CVideoDevSourceMac.h"
#include "bench/RecordingReporter.h"
#include "platform/camera/VirtualCameras.h"

namespace {

constexpr int kW = 1920, kH = 1080, kStride = kW * 4 + 64;
constexpr int kCropW = 1280, kCropH = 720;

std::vector<uint8_t> Frame() {
  std::vector<uint8_t> frame(size_t(kStride) * kH);
  uint32_t x = 12345;
  for (uint8_t& b : frame) {
    x = x * 1103515245u + 12345u;
    b = uint8_t(x >> 16);
  }
  return frame;
}

class CountingSink final : public CVideoDataCallbackDev {
 public:
  HRESULT OnVideoSample(VideoSampleInfo* sample) override {
    benchmark::DoNotOptimize(sample->data[sample->length - 1]);
    ++frames;
    return 0;
  }
  HRESULT OnEncodedSample(VideoSampleInfo*, void*) override { return 0; }
  int frames = 0;
};

void CameraSource(benchmark::State& state) {
  platform::camera::VirtualCameras cameras;
  cameras.Add({"bench-cam", "Bench", ""}, {{kW, kW, 1, kH, kH, 1}, {kCropW, kCropW, 1, kCropH, kCropH, 1}});
  platform::camera::SetCameraBackend(&cameras);
  const std::vector<uint8_t> frame = Frame();
  CountingSink sink;
  av_device::CVideoDevSourceMac source(0, L"Bench", L"bench-cam");
  source.SetDataSink(&sink);
  Video_Param param;
  param.CapParam.nWidth = kCropW;
  param.CapParam.nHeight = kCropH;
  if (source.StartCapture(&param, 1) != 0) state.SkipWithError("camera does not start");
  for (auto _ : state) cameras.Push("bench-cam", frame.data(), kW, kH, kStride);
  source.StopCapture();
  platform::camera::SetCameraBackend(nullptr);
  if (sink.frames != int(state.iterations())) state.SkipWithError("frames lost");
}

void SwscaleCrop(benchmark::State& state) {
  const std::vector<uint8_t> frame = Frame();
  std::vector<uint8_t> out(size_t(kCropW) * kCropH * 4);
  SwsContext* context = sws_getContext(kCropW, kCropH, AV_PIX_FMT_BGRA, kCropW, kCropH, AV_PIX_FMT_BGRA, SWS_POINT,
                                       nullptr, nullptr, nullptr);
  const uint8_t* src[4] = {frame.data() + size_t((kH - kCropH) / 2) * kStride + size_t((kW - kCropW) / 2) * 4,
                           nullptr, nullptr, nullptr};
  const int srcStride[4] = {kStride, 0, 0, 0};
  uint8_t* dst[4] = {out.data(), nullptr, nullptr, nullptr};
  const int dstStride[4] = {kCropW * 4, 0, 0, 0};
  for (auto _ : state) {
    sws_scale(context, src, srcStride, 0, kCropH, dst, dstStride);
    benchmark::DoNotOptimize(out.data());
  }
  sws_freeContext(context);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("camera_source_crop", CameraSource)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("swscale_crop", SwscaleCrop)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::Initialize(&argc, argv);
  bench::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double ours = reporter.Ns("camera_source_crop/real_time");
  const double peer = reporter.Ns("swscale_crop/real_time");
  if (ours > 0 && peer > 0) {
    std::printf("ratio camera source/swscale crop 1920x1080 to 1280x720: %.2f (%.3f ms vs %.3f ms per frame)\n",
                ours / peer, ours, peer);
  }
  benchmark::Shutdown();
  return 0;
}
