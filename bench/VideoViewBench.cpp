// 1080p I420 pictures drawn as fast as possible through the platform render's OpenGL view
// and its software view (tools/vrender), beside mpv --vo=gpu --untimed playing the same raw
// clip, all on one Xvfb display with Mesa's software rasteriser, in the same run. Prints
// pictures per second of each and the ratios against mpv.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "BenchXvfb.h"

namespace {

constexpr int kFrames = 60;
constexpr int kLoops = 5;

// The rate vrender prints ("... N per second").
double VrenderRate(const std::string& vrender, const std::string& env, const std::string& clip, int type) {
  const std::string text = bench::Output(env + " " + vrender + " play --window --type " + std::to_string(type) +
                                  " --fps 0 --loops " + std::to_string(kLoops) + " 1920x1080 " + clip + " 2>/dev/null");
  const size_t at = text.find(": ", text.find("drawn "));
  return at == std::string::npos ? 0 : std::atof(text.c_str() + at + 2);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string vrender = argc > 1 ? argv[1] : "build/tools/vrender/vrender";
  char folderTemplate[] = "/tmp/viewbench.XXXXXX";
  const std::string folder = mkdtemp(folderTemplate);
  const std::string name = bench::StartXvfb(folder);
  const std::string clip = folder + "/clip.yuv";
  std::system(("ffmpeg -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=60 -frames:v " + std::to_string(kFrames) +
               " -pix_fmt yuv420p -f rawvideo " + clip)
                  .c_str());
  const std::string env = "DISPLAY=" + name + " LIBGL_ALWAYS_SOFTWARE=1";

  const double gl = VrenderRate(vrender, env, clip, 0);
  const double software = VrenderRate(vrender, env, clip, 1);
  const auto start = std::chrono::steady_clock::now();
  // mpv's GPU output finds no DRM device under Xvfb; its EGL-on-X11 context is Mesa's. It
  // plays the clip once: its scalers cost the software rasteriser much more per picture.
  const int played = std::system((env + " mpv --really-quiet --vo=gpu --gpu-context=x11egl --untimed --no-audio "
                                        "--demuxer=rawvideo --demuxer-rawvideo-w=1920 --demuxer-rawvideo-h=1080 "
                                        "--demuxer-rawvideo-mp-format=yuv420p --demuxer-rawvideo-fps=60 " +
                                  clip + " >/dev/null 2>&1")
                                     .c_str());
  const double mpvSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double mpv = played == 0 && mpvSeconds > 0 ? kFrames / mpvSeconds : 0;

  std::system(("kill $(cat " + folder + "/xvfb.pid) 2>/dev/null").c_str());
  std::system(("rm -rf '" + folder + "'").c_str());

  std::printf("VideoViewBench 1920x1080 I420, %d pictures per view, %d for mpv, Xvfb + Mesa software rasteriser\n",
              kFrames * kLoops, kFrames);
  std::printf("  OpenGL view:                 %.1f pictures/s\n", gl);
  std::printf("  software view (XShm):        %.1f pictures/s\n", software);
  std::printf("  mpv --vo=gpu --untimed:      %.1f pictures/s (with its start-up; 0 when it failed)\n", mpv);
  std::printf("  ratio OpenGL / mpv:   %.2f\n", mpv > 0 ? gl / mpv : 0.0);
  std::printf("  ratio software / mpv: %.2f\n", mpv > 0 ? software / mpv : 0.0);
  return gl > 0 && software > 0 && mpv > 0 ? 0 : 1;
}
