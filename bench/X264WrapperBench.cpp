// The x264 wrapper beside the x264 program on the same 300 raw 1280 x 720 frames of
// FFmpeg's test pattern: level 4 (veryfast, main, zerolatency), ABR 1.5 Mbit/s, the same
// threads and key interval. Prints frames per second of each and their ratio; the
// wrapper's overhead should stay under 5 %. Then the whole programs side by side on the
// same raw file: `vcodec enc` beside `ffmpeg -c:v libx264` at the same settings, with the
// ratio of their wall-clock times and the PSNR of each output against the input.
// Needs ffmpeg and x264 (scripts/install-deps.sh).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// Wall-clock seconds of a command, or -1 when it failed.
double TimeCommand(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    return -1;
  }
  return Seconds(start);
}

// The average PSNR of a coded stream against the raw input, as ffmpeg's psnr filter gives it.
double Psnr(const std::string& coded, const std::string& raw, const std::string& folder) {
  const std::string log = folder + "/psnr.txt";
  const std::string command = "ffmpeg -nostdin -v error -i " + coded +
                              " -f rawvideo -pix_fmt yuv420p -s 1280x720 -r 30 -i " + raw +
                              " -lavfi psnr=stats_file=" + log + " -f null - 2>/dev/null";
  if (std::system(command.c_str()) != 0) return -1;
  FILE* file = std::fopen(log.c_str(), "r");
  if (!file) return -1;
  double sum = 0;
  int count = 0;
  char line[512];
  while (std::fgets(line, sizeof line, file)) {
    const char* average = std::strstr(line, "psnr_avg:");
    if (!average) continue;
    sum += std::atof(average + 9);
    ++count;
  }
  std::fclose(file);
  return count ? sum / count : -1;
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
  // The whole programs: vcodec's read, encode and write beside ffmpeg's at the same
  // settings (level 4 is veryfast, main, zerolatency, diamond search, sub-pixel 1, sliced
  // threads; ABR with a VBV of 1.2 times the rate).
  const std::string folderText = folder;
  const std::string rate = std::to_string(kBitrate / 1000);
  const std::string vbv = std::to_string(kBitrate * 12 / 10 / 1000);
  const std::string vcodec = std::string(VCODEC_PATH) + " enc --codec 3 --size 1280x720 --layers 1280x720@" +
                             std::to_string(kRate) + ":" + std::to_string(kBitrate) + " --mode 1 --level 4 --keyint " +
                             std::to_string(kKeyInterval) + " " + raw + " " + folderText + "/vcodec.h264 2>/dev/null";
  const std::string ffmpeg = "ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt yuv420p -s 1280x720 -r " +
                             std::to_string(kRate) + " -i " + raw +
                             " -c:v libx264 -preset veryfast -tune zerolatency -profile:v main -b:v " + rate +
                             "k -maxrate " + vbv + "k -bufsize " + vbv + "k -g " + std::to_string(kKeyInterval) +
                             " -keyint_min " + std::to_string(kRate) + " -threads " + std::to_string(threads) +
                             " -x264-params me=dia:subme=1:sliced-threads=1 -f h264 " + folderText + "/ffmpeg.h264";
  // Each twice, alternating, so neither gains from a cache the other warmed; the best of each.
  double vcodecSeconds = 1e9, ffmpegSeconds = 1e9;
  for (int round = 0; round < 2; ++round) {
    const double a = TimeCommand(vcodec);
    const double b = TimeCommand(ffmpeg);
    if (a < 0 || b < 0) {
      std::filesystem::remove_all(folder);
      return 1;
    }
    vcodecSeconds = std::min(vcodecSeconds, a);
    ffmpegSeconds = std::min(ffmpegSeconds, b);
  }
  const double vcodecPsnr = Psnr(folderText + "/vcodec.h264", raw, folderText);
  const double ffmpegPsnr = Psnr(folderText + "/ffmpeg.h264", raw, folderText);
  std::filesystem::remove_all(folder);
  std::printf("vcodec enc: %.2f s (%.1f fps), PSNR %.2f dB\n", vcodecSeconds, kFrames / vcodecSeconds, vcodecPsnr);
  std::printf("ffmpeg -c:v libx264: %.2f s (%.1f fps), PSNR %.2f dB\n", ffmpegSeconds, kFrames / ffmpegSeconds,
              ffmpegPsnr);
  std::printf("wall-clock ratio vcodec/ffmpeg %.3f\n", vcodecSeconds / ffmpegSeconds);
  const double wrapperFps = kFrames / wrapperSeconds;
  std::printf("x264 wrapper: %.1f fps (%.0f kbit/s), %d threads\n", wrapperFps,
              double(bytes) * 8 / (kFrames / double(kRate)) / 1000, threads);
  for (int v = 0; v < 2; ++v) {
    std::printf("x264 program%s: %.1f fps, ratio wrapper/program %.3f (overhead %.1f %%)\n", variants[v], peerFps[v],
                wrapperFps / peerFps[v], (peerFps[v] / wrapperFps - 1) * 100);
  }
  return 0;
}
