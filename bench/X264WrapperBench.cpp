// The x264 wrapper beside the x264 program on the same 300 raw 1280 x 720 frames of
// FFmpeg's test pattern: level 4 (veryfast, main, zerolatency), ABR 1.5 Mbit/s, the same
// threads and key interval. Prints frames per second of each and their ratio; the
// wrapper's overhead should stay under 5 %. Needs ffmpeg and x264 (scripts/install-deps.sh).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/TestPattern.h"
#include "platform/cpu_count.h"
#include "third/VCodecWrapper/x264/VideoEncoderX264.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kFrames = 300;
constexpr int kRate = 30;
constexpr int kKeyInterval = 60;
constexpr uint32_t kBitrate = 1500000;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main() {
  char folder[] = "/tmp/x264benchXXXXXX";
  if (!mkdtemp(folder)) return 1;
  const std::string raw = std::string(folder) + "/in.yuv";
  if (!bench::WriteTestPattern(raw, kWidth, kHeight, kFrames, "yuv420p")) return 1;
  std::vector<uint8_t> all = bench::ReadAll(raw);
  const size_t frameBytes = size_t(kWidth) * kHeight * 3 / 2;
  if (all.size() < frameBytes * kFrames) return 1;

  const BITMAPINFOHEADER format = WVideo::I420Header(kWidth, kHeight);
  Video_Encoder_Param param{};
  param.nEncoderID = 3;
  param.nEncoderMode = 1;
  param.nEncoderProfile = 4;
  param.nKeyFrameInterval = kKeyInterval;
  param.nSpatialLayers = 1;
  param.svc.nWidth[0] = kWidth;
  param.svc.nHeight[0] = kHeight;
  param.svc.nTemporalLayers[0] = 1;
  param.svc.nFrameRate[0] = kRate;
  param.svc.nBitrate[0][0] = kBitrate;

  CVideoEncoderX264 encoder;
  if (!encoder.Open(&format, &param)) return 1;
  uint64_t bytes = 0;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kFrames; ++i) {
    VideoSampleInfo frame{};
    frame.data = all.data() + frameBytes * size_t(i);
    frame.length = uint32_t(frameBytes);
    VideoEncodedFrame out{};
    encoder.Encode(&frame, &out);
    for (uint32_t l = 0; l < out.layerCount; ++l) bytes += out.layers[l].length;
  }
  const double wrapperSeconds = Seconds(start);
  encoder.Close();

  // The program as asked, and with the wrapper's own motion search (diamond, sub-pixel
  // refinement 1) on top, which is the like-for-like comparison of the wrapper's cost.
  const int threads = X264ThreadCount(kWidth);
  const std::string peer = "x264 --quiet --preset veryfast --tune zerolatency --profile main --bitrate " +
                           std::to_string(kBitrate / 1000) + " --threads " + std::to_string(threads) +
                           " --keyint " + std::to_string(kKeyInterval) + " --fps " + std::to_string(kRate) +
                           " --input-res 1280x720 --frames " + std::to_string(kFrames) + " -o /dev/null " + raw;
  const char* variants[] = {"", " --me dia --subme 1"};
  double peerFps[2] = {};
  for (int v = 0; v < 2; ++v) {
    const std::string command = peer + variants[v] + " 2>/dev/null";
    start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "x264 program failed: %s\n", command.c_str());
      std::filesystem::remove_all(folder);
      return 1;
    }
    peerFps[v] = kFrames / Seconds(start);
  }
  std::filesystem::remove_all(folder);
  const double wrapperFps = kFrames / wrapperSeconds;
  std::printf("x264 wrapper: %.1f fps (%.0f kbit/s), %d threads\n", wrapperFps,
              double(bytes) * 8 / (kFrames / double(kRate)) / 1000, threads);
  for (int v = 0; v < 2; ++v) {
    std::printf("x264 program%s: %.1f fps, ratio wrapper/program %.3f (overhead %.1f %%)\n", variants[v], peerFps[v],
                wrapperFps / peerFps[v], (peerFps[v] / wrapperFps - 1) * 100);
  }
  return 0;
}
