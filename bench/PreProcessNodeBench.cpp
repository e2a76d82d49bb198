// The raw pre-processing node per frame (BGRA in, rotation 90, scaling to 360 x 640)
// beside FFmpeg doing the same on the same frames in the same run:
//   ffmpeg -f rawvideo -pix_fmt bgra -i in.raw -vf transpose=1,scale=360:640:flags=area
//          -pix_fmt yuv420p -f null -
// at 1280 x 720 and 1920 x 1080. Prints milliseconds per frame and the ratio. FFmpeg's
// figure includes its start-up, spread over the frames.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Sonvix/WVideo/PreProcess/VideoPreProcessNodeYuv.h"
#include "bench/TestPattern.h"

namespace {

constexpr int kFrames = 120;
constexpr int kPasses = 3;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double NodeMsPerFrame(const std::vector<uint8_t>& frames, int width, int height) {
  WVideo::CVideoPreProcessBaseYuv node(1);
  WVideo::NodeParam param{};
  param.format.biSize = 40;
  param.format.biWidth = width;
  param.format.biHeight = height;
  param.format.biPlanes = 1;
  param.format.biBitCount = 32;
  param.format.biCompression = 0;
  param.rotation = 90;
  node.SetPreProcessNodeParam(&param);
  BITMAPINFOHEADER encode = param.format;
  encode.biWidth = 360;
  encode.biHeight = 640;
  encode.biSizeImage = 360 * 640 * 3 / 2;
  node.SetEncodeFormat(&encode, nullptr, false);
  const size_t frameBytes = size_t(width) * height * 4;
  std::vector<uint8_t> picture(frameBytes);
  double best = 1e9;
  for (int pass = 0; pass < kPasses; ++pass) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kFrames; ++i) {
      // The capture hands over a fresh picture each time, as the camera's buffer would be.
      std::copy(frames.begin() + long(i * frameBytes), frames.begin() + long((i + 1) * frameBytes), picture.begin());
      VideoSampleInfo in{};
      in.width = uint32_t(width);
      in.height = uint32_t(height);
      in.data = picture.data();
      in.length = uint32_t(frameBytes);
      VideoSampleInfo out{};
      if (!node.Process(&in, &out) || out.length != 360 * 640 * 3 / 2) {
        std::fprintf(stderr, "the node refused a frame\n");
        std::exit(1);
      }
    }
    best = std::min(best, Seconds(start) * 1000 / kFrames);
  }
  return best;
}

double FfmpegMsPerFrame(const std::string& raw, int width, int height) {
  const std::string command = "ffmpeg -nostdin -v error -f rawvideo -pix_fmt bgra -s " + std::to_string(width) + "x" +
                              std::to_string(height) + " -i " + raw +
                              " -vf transpose=1,scale=360:640:flags=area -pix_fmt yuv420p -f null -";
  double best = 1e9;
  for (int pass = 0; pass < kPasses; ++pass) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "ffmpeg failed\n");
      std::exit(1);
    }
    best = std::min(best, Seconds(start) * 1000 / kFrames);
  }
  return best;
}

}  // namespace

int main() {
  char folder[] = "/tmp/preprocbench.XXXXXX";
  if (!mkdtemp(folder)) return 1;
  const struct {
    int width, height;
  } sizes[] = {{1280, 720}, {1920, 1080}};
  std::printf("%-10s %12s %14s %8s\n", "size", "node ms/f", "ffmpeg ms/f", "ratio");
  for (const auto& s : sizes) {
    const std::string raw = std::string(folder) + "/in" + std::to_string(s.width) + ".raw";
    if (!bench::WriteTestPattern(raw, s.width, s.height, kFrames, "bgra")) return 1;
    const std::vector<uint8_t> frames = bench::ReadAll(raw);
    if (frames.size() != size_t(kFrames) * s.width * s.height * 4) return 1;
    const double node = NodeMsPerFrame(frames, s.width, s.height);
    const double ffmpeg = FfmpegMsPerFrame(raw, s.width, s.height);
    std::printf("%4dx%-5d %12.3f %14.3f %8.2f  (node / ffmpeg)\n", s.width, s.height, node, ffmpeg, node / ffmpeg);
    std::remove(raw.c_str());
  }
  std::filesystem::remove_all(folder);
  return 0;
}
