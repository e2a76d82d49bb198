// How long the audio engine's thread is held handing 20 ms mix frames to the meeting
// recorder, beside ffmpeg recording the same screen. One 1920 x 1080 Xvfb screen shows
// ffmpeg's moving test picture; corecli record --real records it for 10 s with the
// built-in screen recorder (quality 2: 6 frames per second) while its stand-in audio
// engine plays a tone in 20 ms frames of 48 kHz stereo; then ffmpeg's x11grab + libx264
// records it at the same rate with the same frames written into its standard input at
// the same pace. Prints the longest hand-over of each, overall and once both have settled
// (ffmpeg reads its input only after it has opened the screen grab), how many took
// longer than a frame lasts, and the ratios of the longest ones.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "BenchXvfb.h"

namespace {

constexpr int kSeconds = 10;
constexpr int kFps = 6;

struct HandOvers {
  double longestMs = -1;
  int over20Ms = 0;
  double longestSteadyMs = -1;  // after the first two seconds, when both have settled
};

// corecli prints "longest mix frame hand-over X ms, N longer than 20 ms, Y ms after the
// first 2 s".
HandOvers Ours(const std::string& corecli, const std::string& display, const std::string& home) {
  const std::string text = bench::Output("CORVALINK_HOME='" + home + "' DISPLAY=" + display + " timeout 120 " + corecli +
                                  " record --real --seconds " + std::to_string(kSeconds) + " --data '" + home +
                                  "/data' 2>/dev/null");
  HandOvers result;
  const size_t at = text.find("longest mix frame hand-over ");
  if (at == std::string::npos) return result;
  std::sscanf(text.c_str() + at, "longest mix frame hand-over %lf ms, %d longer than 20 ms, %lf", &result.longestMs,
              &result.over20Ms, &result.longestSteadyMs);
  return result;
}

// The same tone written into ffmpeg's standard input, each write timed.
HandOvers Theirs(const std::string& display, const std::string& file) {
  const std::string command = "ffmpeg -v error -y -f x11grab -framerate " + std::to_string(kFps) +
                              " -video_size 1920x1080 -i " + display +
                              " -f s16le -ar 48000 -ac 2 -i pipe:0 -t " + std::to_string(kSeconds) +
                              " -c:v libx264 -preset ultrafast -crf 23 -c:a aac -b:a 64000 '" + file + "'";
  HandOvers result;
  FILE* pipe = popen(command.c_str(), "w");
  if (!pipe) return result;
  const int fd = fileno(pipe);
  std::vector<int16_t> frame(960 * 2);
  auto next = std::chrono::steady_clock::now();
  uint64_t t = 0;
  result.longestMs = 0;
  result.longestSteadyMs = 0;
  for (int f = 0; f < kSeconds * 50; ++f) {
    for (int i = 0; i < 960; ++i, ++t) {
      frame[size_t(2 * i)] = frame[size_t(2 * i + 1)] =
          int16_t(std::lround(8192.0 * std::sin(2 * M_PI * 440.0 * double(t) / 48000.0)));
    }
    const auto from = std::chrono::steady_clock::now();
    const auto* bytes = reinterpret_cast<const uint8_t*>(frame.data());
    size_t left = frame.size() * 2;
    while (left > 0) {
      const ssize_t n = write(fd, bytes, left);
      if (n <= 0) break;
      bytes += n;
      left -= size_t(n);
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
    result.longestMs = std::max(result.longestMs, ms);
    result.over20Ms += ms > 20.0;
    if (f >= 100) result.longestSteadyMs = std::max(result.longestSteadyMs, ms);
    if (left > 0) break;  // ffmpeg ended early
    next += std::chrono::milliseconds(20);
    std::this_thread::sleep_until(next);
  }
  pclose(pipe);
  return result;
}

bool WaitFor(const std::string& command, int seconds) {
  for (int i = 0; i < seconds * 10; ++i) {
    if (!bench::Output(command).empty()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  const std::string corecli = argc > 1 ? argv[1] : CORECLI_PATH;
  char folderTemplate[] = "/tmp/recordersinkbench.XXXXXX";
  const std::string folder = mkdtemp(folderTemplate);
  const std::string name = bench::StartXvfb(folder, "-noreset");
  // Runs past both recordings; killed at the end.
  std::system(("DISPLAY=" + name +
               " ffmpeg -v error -re -f lavfi -i testsrc2=size=1920x1080:rate=25 -t 120 -pix_fmt yuv420p -f sdl2 "
               "-window_borderless 1 -window_x 0 -window_y 0 bench-picture >/dev/null 2>&1 & echo $! > " +
               folder + "/picture.pid")
                  .c_str());
  const bool shown =
      WaitFor("DISPLAY=" + name + " timeout 5 xdotool search --onlyvisible --name bench-picture 2>/dev/null", 20);

  HandOvers ours;
  HandOvers theirs;
  if (shown) {
    ours = Ours(corecli, name, folder + "/home");
    theirs = Theirs(name, folder + "/ffmpeg.mp4");
  }
  std::system(("kill $(cat " + folder + "/picture.pid) $(cat " + folder + "/xvfb.pid) 2>/dev/null").c_str());
  std::system(("rm -rf '" + folder + "'").c_str());
  if (!shown) {
    std::fprintf(stderr, "RecorderSinkBench: the moving picture did not show on %s\n", name.c_str());
    return 1;
  }
  std::printf("RecorderSinkBench 1920x1080 at %d fps for %d s, 20 ms mix frames of 48 kHz stereo\n", kFps, kSeconds);
  auto line = [](const char* who, const HandOvers& h) {
    std::printf("  %s: longest %.3f ms (%.3f ms after the first 2 s), %d of %d longer than 20 ms\n", who, h.longestMs,
                h.longestSteadyMs, h.over20Ms, kSeconds * 50);
  };
  line("meeting recorder (mix sink -> screen recorder)", ours);
  line("ffmpeg x11grab + libx264 (write into its input)", theirs);
  std::printf("  longest stall ratio recorder / ffmpeg: %.2f; after the first 2 s: %.2f\n",
              theirs.longestMs > 0 ? ours.longestMs / theirs.longestMs : 0.0,
              theirs.longestSteadyMs > 0 ? ours.longestSteadyMs / theirs.longestSteadyMs : 0.0);
  return ours.longestMs >= 0 && theirs.longestMs >= 0 ? 0 : 1;
}
