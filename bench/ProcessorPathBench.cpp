// The whole local path of one stream (tools/vpipe --processor: intake, raw node, single-
// layer x264 through the encoder thread, at capture pace) beside ffmpeg scaling with
// flags=area and encoding with libx264 veryfast/zerolatency, on the same 150 BGRA 1280 x 720
// frames of FFmpeg's test pattern at the same bit rate, in the same run. Prints CPU
// milliseconds per frame of each and their ratio. Needs ffmpeg and GNU time.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int kFrames = 150;
constexpr int kBitrate = 1500000;

// CPU seconds (user + system) of the command, measured by GNU time.
double TimedRun(const std::string& command, const std::string& timesFile) {
  if (std::system(("/usr/bin/time -f '%U %S' -o " + timesFile + " " + command + " >/dev/null 2>&1").c_str()) != 0) {
    return -1;
  }
  std::ifstream in(timesFile);
  double user = 0;
  double system = 0;
  in >> user >> system;
  return user + system;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string vpipe = argc > 1 ? argv[1] : "build/tools/vpipe/vpipe";
  char folder[] = "/tmp/procbenchXXXXXX";
  if (!mkdtemp(folder)) return 1;
  const std::string dir = folder;
  const std::string raw = dir + "/in.raw";
  const std::string make = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=s=1280x720:r=30 -frames:v " +
                           std::to_string(kFrames) + " -pix_fmt bgra -f rawvideo " + raw;
  if (std::system(make.c_str()) != 0) return 1;

  const double ours = TimedRun(vpipe + " --processor --in BGRA 1280x720 " + raw + " --bps " +
                                   std::to_string(kBitrate) + " --fps 30 " + dir + "/out",
                               dir + "/ours.time");
  const double theirs =
      TimedRun("ffmpeg -nostdin -v error -f rawvideo -pix_fmt bgra -s 1280x720 -r 30 -i " + raw +
                   " -vf scale=1280:720:flags=area -c:v libx264 -preset veryfast -tune zerolatency -b:v " +
                   std::to_string(kBitrate) + " -f null -",
               dir + "/ffmpeg.time");
  std::filesystem::remove_all(dir);
  if (ours < 0 || theirs < 0) {
    std::fprintf(stderr, "a run failed\n");
    return 1;
  }
  std::printf("processor path (vpipe --processor): %.2f CPU ms per frame\n", ours * 1000 / kFrames);
  std::printf("ffmpeg scale (area) + libx264:      %.2f CPU ms per frame\n", theirs * 1000 / kFrames);
  std::printf("CPU ratio processor / ffmpeg: %.2f\n", theirs > 0 ? ours / theirs : 0.0);
  return 0;
}
