// The desktop share's frame path for the recording and live push (BGRA to I420, cropped
// to even sizes, nearest-neighbour scale to 1920 x 1080) at 1080p and 2160p, beside
// ffmpeg's bgra to yuv420p with scale=1920:1080:flags=neighbor on the same frames in the
// same run, ffmpeg's start-up (a run of one frame) taken off; ms per frame and the ratios.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/CommandTiming.h"
#include "windows/client/meetingcore/ShareFrameConverter.h"

namespace {

constexpr int kFrames = 60;

std::vector<uint8_t> Pattern(int w, int h) {
  std::vector<uint8_t> pixels(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &pixels[(size_t(y) * w + x) * 4];
      p[0] = uint8_t(x * 3), p[1] = uint8_t(y * 5), p[2] = uint8_t((x + y) * 7), p[3] = 255;
    }
  return pixels;
}

double OursMsPerFrame(const std::vector<uint8_t>& pixels, int w, int h) {
  meetingcore::ShareFrameConverter converter;
  VncShareFrame frame;
  frame.width = w;
  frame.height = h;
  frame.stride = w * 4;
  frame.data = pixels.data();
  frame.size = uint32_t(pixels.size());
  meetingcore::ShareFramePicture picture;
  converter.Convert(frame, &picture);  // the first frame makes the buffer
  double best = 1e9;
  for (int round = 0; round < 3; ++round) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kFrames; ++i) converter.Convert(frame, &picture);
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return best / kFrames;
}

// ffmpeg on the same frames, written once to a file of kFrames pictures; -1 when it fails.
double FfmpegMsPerFrame(const std::vector<uint8_t>& pixels, int w, int h, const std::string& folder) {
  const std::string path = folder + "/frames.bgra";
  {
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < kFrames; ++i) out.write(reinterpret_cast<const char*>(pixels.data()), std::streamsize(pixels.size()));
  }
  const std::string command = "ffmpeg -nostdin -v error -f rawvideo -pix_fmt bgra -s " + std::to_string(w) + "x" +
                              std::to_string(h) + " -i " + path +
                              " -vf scale=1920:1080:flags=neighbor -pix_fmt yuv420p -f null -";
  const double one = BestCommandSeconds(command.substr(0, command.find(" -vf")) + " -frames:v 1" +
                                            command.substr(command.find(" -vf")),
                                        3);
  const double all = BestCommandSeconds(command, 3);
  std::remove(path.c_str());
  if (one < 0 || all < 0) return -1;
  return (all - one) * 1000.0 / (kFrames - 1);
}

}  // namespace

int main() {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("shareframebench." + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(folder);
  std::printf("Share frame path, %d frames a size, best of 3:\n", kFrames);
  for (const auto& [w, h] : {std::pair{1920, 1080}, std::pair{3840, 2160}}) {
    const std::vector<uint8_t> pixels = Pattern(w, h);
    const double ours = OursMsPerFrame(pixels, w, h);
    const double theirs = FfmpegMsPerFrame(pixels, w, h, folder.string());
    std::printf("  %dx%d: share path %.2f ms/frame, ffmpeg (swscale) %.2f ms/frame, ratio ffmpeg / share %.2f\n", w,
                h, ours, theirs, theirs > 0 && ours > 0 ? theirs / ours : 0.0);
  }
  std::filesystem::remove_all(folder);
  return 0;
}
