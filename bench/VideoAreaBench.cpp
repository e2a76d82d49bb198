// Nine remote 720p30 cameras in the video area's 3 x 3 layout through the whole path
// (nine `avmptool meeting` publishers, the fake access point and stream server in this
// process, `meetingui --live --media`: receivers, render manager, platform render on an
// Xvfb display), beside the same clip played in nine `mpv --vo=x11` windows of a tile's
// size on the same display in the same run. Prints the pictures drawn per tile per second
// (the render's own count, "renderfr" of its 5-s statistics lines) and the CPU time per
// drawn picture of the meetingui process, the same for the mpv processes, and the ratios.
// Usage: VideoAreaBench [--seconds S] (the measured span, 20 by default).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchXvfb.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FrameworkInHome.h"
#include "tests/support/MediaRoomPlatform.h"
#include "tests/support/TempDir.h"

namespace {

constexpr int kStreams = 9;
constexpr int kFps = 30;
constexpr int kTileWidth = 426, kTileHeight = 240;

// User and system CPU seconds of a process so far (0 when it is gone); *ended tells a
// process that has ended and waits to be reaped.
double CpuSeconds(int pid, bool* ended = nullptr) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  if (ended) *ended = close == std::string::npos || (close + 2 < text.size() && text[close + 2] == 'Z');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  unsigned long long user = 0, system = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) user = std::strtoull(field.c_str(), nullptr, 10);
    if (i == 15) system = std::strtoull(field.c_str(), nullptr, 10);
  }
  return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

bool WaitForText(const std::string& path, const std::string& text, int ms) {
  return testsupport::WaitForFileText(path, text, ms);
}

// The last line of `path` starting with `prefix`, "" when none.
std::string LastLine(const std::string& path, const std::string& prefix) {
  std::istringstream in(testsupport::ReadFile(path));
  std::string last;
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) last = line;
  return last;
}

// Seconds since midnight, local time, as the log lines stamp them.
double ClockOfDay() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  const double fraction =
      std::chrono::duration<double>(now - std::chrono::system_clock::from_time_t(t)).count();
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fraction;
}

// The "renderfr" (pictures drawn per second over the last 5 s) of every render's
// statistics line stamped within [from, to] in the render logs under `folder`.
std::vector<int> DrawnRates(const std::string& logdecode, const std::string& folder, double from, double to) {
  const std::string text = bench::Output("for f in $(find '" + folder + "' -name 'KQAVDev-*.log'); do " + logdecode +
                                         " \"$f\"; done 2>/dev/null | grep vidrenderdec");
  std::vector<int> rates;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    int hour = 0, minute = 0;
    double second = 0;
    const size_t fr = line.find("\"renderfr\":");
    if (fr == std::string::npos || std::sscanf(line.c_str(), " %d:%d:%lf", &hour, &minute, &second) != 3) continue;
    const double stamp = hour * 3600.0 + minute * 60.0 + second;
    if (stamp >= from && stamp <= to) rates.push_back(std::atoi(line.c_str() + fr + 11));
  }
  return rates;
}

struct Measured {
  double rate = 0;            // pictures drawn per tile per second
  double cpuPerPicture = 0;   // seconds
  size_t lines = 0;           // statistics lines in the span
};

// meetingui with the nine tiles in the 3 x 3 layout, measured for `seconds` once every
// tile plays; `renderType` "1" draws through the software view (the OpenGL view otherwise).
Measured RunMeetingUi(const std::string& folder, const std::string& display, uint16_t port,
                      const std::vector<std::string>& users, int seconds, const std::string& renderType) {
  Measured measured;
  const std::string run = folder + "/ui-" + (renderType.empty() ? "gl" : renderType);
  testsupport::Shell("mkdir -p '" + run + "'");
  // The developer override file in the working directory chooses the render's view.
  if (!renderType.empty())
    testsupport::WriteFile(run + "/__configcentertest.json",
                           "{\"net\": {\"sonvix.mac.render.type\": \"" + renderType + "\"}}");
  const std::string out = run + "/meetingui.out";
  testsupport::ChildProcess ui(
      {"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", run, "/usr/bin/env", "DISPLAY=" + display, "HOME=" + run,
       "CORVALINK_HOME=" + run, "XDG_CONFIG_HOME=" + run + "/xdg", "LANGUAGE=en", "LANG=C.UTF-8", MEETINGUI_PATH,
       "--config", folder + "/config.xml", "--data", run + "/data", "--link",
       "TCP:127.0.0.1:" + std::to_string(port) + ";", "--room", "801", "--user", "alice", "--media", "--live"},
      testsupport::ChildOptions{out, false, true});
  const auto send = [&](const std::string& line) {
    const std::string text = line + "\n";
    return write(ui.in(), text.data(), text.size()) == ssize_t(text.size());
  };
  bool playing = WaitForText(out, "meeting shown", 30000) && send("layout 9");
  for (const std::string& user : users) playing = playing && send("recv " + user + " 0");
  // Every tile plays: its render drew and knows the picture's size.
  bool all = false;
  for (int tries = 0; playing && !all && tries < 120; ++tries) {
    for (size_t i = 0; i < users.size(); ++i) send("info " + std::to_string(i));
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    size_t shown = 0;
    for (size_t i = 0; i < users.size(); ++i)
      if (LastLine(out, "info " + std::to_string(i) + " 2 ").find("1280 * 720") != std::string::npos) ++shown;
    all = shown == users.size();
  }
  if (!all) {
    std::fprintf(stderr, "VideoAreaBench: the tiles did not all play\n%s\n", testsupport::ReadFile(out).c_str());
    return measured;
  }
  // A statistics line covers the 5 s before it: those stamped from 5 s into the span on
  // cover the span alone.
  const double cpuBefore = CpuSeconds(ui.pid());
  const double from = ClockOfDay();
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double cpu = CpuSeconds(ui.pid()) - cpuBefore;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double to = ClockOfDay();
  send("leave");
  ui.Wait(30000);
  const std::vector<int> rates = DrawnRates(LOGDECODE_PATH, run + "/data", from + 5, to);
  measured.lines = rates.size();
  if (rates.empty()) return measured;
  double sum = 0;
  for (int rate : rates) sum += rate;
  measured.rate = sum / double(rates.size());
  const double pictures = measured.rate * double(users.size()) * wall;
  measured.cpuPerPicture = pictures > 0 ? cpu / pictures : 0;
  return measured;
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 20;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::max(10, std::atoi(argv[i + 1]));
  testsupport::TempDir dir;
  const std::string folder = dir.path();
  const std::string display = bench::StartXvfb(folder);
  // The display ends with the run, however it ends.
  const std::unique_ptr<const std::string, void (*)(const std::string*)> xvfb(
      &folder, [](const std::string* f) { std::system(("kill $(cat " + *f + "/xvfb.pid) 2>/dev/null").c_str()); });
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  // The publishers loop a 4-s clip; mpv plays one as long as the measured span.
  const std::string clip = folder + "/clip.h264", longClip = folder + "/long.h264";
  const std::string encode = " -c:v libx264 -preset veryfast -bf 0 -pix_fmt yuv420p -g 30 -x264-params aud=1 -f h264 ";
  std::system(("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=1280x720:rate=30 -t 4" + encode + clip).c_str());
  std::system(("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=1280x720:rate=30 -t " + std::to_string(seconds) +
               encode + longClip)
                  .c_str());

  Measured opengl, software;
  double mpvRate = 0, mpvCpuPerPicture = 0;
  {
    // The framework goes after the platform's servers, before the program ends.
    testsupport::FrameworkInHome framework;
    testsupport::MediaRoomPlatform platform(framework.factory());
    if (!platform.Started()) {
      std::fprintf(stderr, "VideoAreaBench: the platform did not start: %s\n", platform.NginxError().c_str());
      return 1;
    }
    std::vector<std::string> users;
    for (int i = 0; i < kStreams; ++i) users.push_back(std::to_string(4002 + i));
    testsupport::WriteFile(folder + "/room.script", platform.RoomScript(testsupport::ReadFile(JOIN_SCRIPT), users));
    testsupport::WriteFile(folder + "/config.xml",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><ProductID>meetingui</ProductID>"
                           "<FrontSrvAppID>20</FrontSrvAppID><RoomAppID>11</RoomAppID></root>\n");
    testsupport::ChildProcess server({"/usr/bin/env", "HOME=" + folder, "CORVALINK_HOME=" + folder, CONFSERVER_PATH,
                                      "--port", "0", "--app", "20,11", "--sec", "2", "--script", folder + "/room.script"},
                                     folder + "/server.out");
    const uint16_t port = testsupport::WaitForListeningPort(folder + "/server.out", 10000);
    std::vector<std::unique_ptr<testsupport::ChildProcess>> publishers;
    for (const std::string& user : users) publishers.push_back(platform.Publish(AVMPTOOL_PATH, folder, user, clip, kFps));
    if (port == 0) {
      std::fprintf(stderr, "VideoAreaBench: confserver did not start\n");
      return 1;
    }
    opengl = RunMeetingUi(folder, display, port, users, seconds, "");
    software = RunMeetingUi(folder, display, port, users, seconds, "1");
  }

  // mpv: nine windows of a tile's size, the long clip once each, no dropped frames.
  {
    std::vector<std::unique_ptr<testsupport::ChildProcess>> players;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kStreams; ++i) {
      const std::string geometry = std::to_string(kTileWidth) + "x" + std::to_string(kTileHeight) + "+" +
                                   std::to_string((i % 3) * (kTileWidth + 2)) + "+" +
                                   std::to_string((i / 3) * (kTileHeight + 2));
      players.push_back(std::make_unique<testsupport::ChildProcess>(
          std::vector<std::string>{"/usr/bin/env", "DISPLAY=" + display, "mpv", "--really-quiet", "--no-config",
                                   "--vo=x11", "--no-audio", "--framedrop=no", "--no-border", "--geometry=" + geometry,
                                   longClip},
          folder + "/mpv" + std::to_string(i) + ".out"));
    }
    double cpu = 0;
    std::vector<double> last(players.size(), 0);
    // The CPU of each until all have ended (an ended one stays in /proc until reaped).
    for (bool running = true; running;) {
      running = false;
      for (size_t i = 0; i < players.size(); ++i) {
        bool ended = false;
        const double now = CpuSeconds(players[i]->pid(), &ended);
        if (now > 0) last[i] = now;
        running = running || !ended;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (std::chrono::steady_clock::now() - start > std::chrono::seconds(seconds * 20)) {
        std::fprintf(stderr, "VideoAreaBench: mpv did not finish in %d s\n", seconds * 20);
        cpu = -1;
        break;
      }
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (cpu == 0) {
      for (double each : last) cpu += each;
      // Every picture of the clip is drawn: nothing is dropped.
      const double pictures = double(kStreams) * seconds * kFps;
      mpvRate = wall > 0 ? seconds * kFps / wall : 0;
      mpvCpuPerPicture = cpu / pictures;
    }
  }
  std::printf("VideoAreaBench: %d remote 1280x720 streams at %d/s in the 3 x 3 layout, %d s, Xvfb + Mesa\n", kStreams,
              kFps, seconds);
  for (const auto& [name, ours] : {std::pair<const char*, const Measured&>{"ours, OpenGL view:  ", opengl},
                                   {"ours, software view:", software}})
    std::printf("  %s %.1f pictures drawn per tile per second, %.2f ms CPU per drawn picture (%zu statistics lines)\n",
                name, ours.rate, ours.cpuPerPicture * 1000, ours.lines);
  std::printf("  mpv --vo=x11 (nine windows of %dx%d): %.1f pictures per window per second, %.2f ms CPU per picture\n",
              kTileWidth, kTileHeight, mpvRate, mpvCpuPerPicture * 1000);
  for (const auto& [name, ours] : {std::pair<const char*, const Measured&>{"OpenGL view", opengl},
                                   {"software view", software}}) {
    std::printf("  ratio pictures per second, ours (%s) / mpv: %.2f\n", name, mpvRate > 0 ? ours.rate / mpvRate : 0.0);
    std::printf("  ratio CPU per picture, ours (%s) / mpv:     %.2f\n", name,
                mpvCpuPerPicture > 0 ? ours.cpuPerPicture / mpvCpuPerPicture : 0.0);
  }
  return opengl.lines > 0 && software.lines > 0 && mpvCpuPerPicture > 0 ? 0 : 1;
}
