// The screen recorder (tools/vrecord) beside ffmpeg's own x11grab + libx264 ultrafast, both
// recording the same 1920 x 1080 Xvfb screen (a counter animated by ImageMagick) at
// 15 frames per second for 20 s in the same run. Prints the CPU seconds each used, the
// frames each lost against the 300 due, and the CPU ratio.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "BenchXvfb.h"

namespace {

constexpr int kSeconds = 20;
constexpr int kFps = 15;

// CPU seconds (user + system) of the command, measured by GNU time.
double TimedRun(const std::string& command, const std::string& timesFile) {
  std::system(("/usr/bin/time -f '%U %S' -o " + timesFile + " " + command + " >/dev/null 2>&1").c_str());
  std::ifstream in(timesFile);
  double user = 0;
  double system = 0;
  in >> user >> system;
  return user + system;
}

int Frames(const std::string& file) {
  return std::atoi(
      bench::Output("ffprobe -v error -select_streams v -count_packets -show_entries stream=nb_read_packets -of csv=p=0 '" +
             file + "'")
          .c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const std::string vrecord = argc > 1 ? argv[1] : "build/tools/vrecord/vrecord";
  char folderTemplate[] = "/tmp/screenbench.XXXXXX";
  const std::string folder = mkdtemp(folderTemplate);
  const std::string name = bench::StartXvfb(folder, "-br");
  std::string draw =
      "MAGICK_THREAD_LIMIT=1 convert -size 480x270 -font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "
      "-pointsize 120 -fill yellow -gravity center";
  for (int i = 0; i < 15; ++i) draw += " '(' xc:navy -annotate 0 " + std::to_string(i) + " ')'";
  std::system((draw + " " + folder + "/counter-%02d.png").c_str());
  std::system(("DISPLAY=" + name + " animate -delay 7 -geometry +0+0 " + folder +
               "/counter-*.png >/dev/null 2>&1 & echo $! > " + folder + "/animate.pid")
                  .c_str());
  std::this_thread::sleep_for(std::chrono::seconds(1));  // let the animation map its window

  const std::string ours = folder + "/ours.mp4";
  const double oursCpu = TimedRun(vrecord + " --display " + name + " --rect 0,0,1920,1080 --fps " +
                                      std::to_string(kFps) + " --seconds " + std::to_string(kSeconds) + " " + ours,
                                  folder + "/ours.time");
  const std::string theirs = folder + "/ffmpeg.mp4";
  const double theirsCpu =
      TimedRun("ffmpeg -v error -y -f x11grab -framerate " + std::to_string(kFps) + " -video_size 1920x1080 -i " +
                   name + " -t " + std::to_string(kSeconds) +
                   " -vsync passthrough -c:v libx264 -preset ultrafast -crf 23 " + theirs,
               folder + "/ffmpeg.time");
  const int due = kSeconds * kFps;
  const int oursFrames = Frames(ours);
  const int theirsFrames = Frames(theirs);

  std::system(("kill $(cat " + folder + "/animate.pid) $(cat " + folder + "/xvfb.pid) 2>/dev/null").c_str());
  std::system(("rm -rf '" + folder + "'").c_str());
  std::printf("ScreenRecordBench 1920x1080 at %d fps for %d s\n", kFps, kSeconds);
  std::printf("  vrecord (fragmented MP4 + remux): %.2f CPU s, %d frames, %d lost\n", oursCpu, oursFrames,
              due - oursFrames);
  std::printf("  ffmpeg x11grab + libx264:         %.2f CPU s, %d frames, %d lost\n", theirsCpu, theirsFrames,
              due - theirsFrames);
  std::printf("  CPU ratio vrecord / ffmpeg: %.2f\n", theirsCpu > 0 ? oursCpu / theirsCpu : 0.0);
  return oursFrames > 0 && theirsFrames > 0 ? 0 : 1;
}
