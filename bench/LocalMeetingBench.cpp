// A meeting of 2, 4 and 8 CorvalinkMac clients on the local meeting (localmeeting), each
// sending the virtual camera's picture and espeak-ng speech and receiving everyone, on
// one Xvfb. Per client: CPU (share of one core, over the steady stretch of the run),
// resident memory (peak), threads, and the time from its start to its first remote
// picture (the first video file it writes with --dump-received). Beside it, in the same run,
// one ffmpeg process encoding a 640 x 360, 15 fps test picture with libx264 and decoding
// N - 1 such streams in real time: the peer for CPU. The clients of a meeting share one
// session bus, as on a desktop. A small driver, not Google Benchmark.
//   LocalMeetingBench [--seconds S] [--sizes 2,4,8]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/XvfbServer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Ticks of user and system time of a process and its threads; -1 when it is gone.
long long CpuTicks(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::atoll(field.c_str());
    if (i == 15) stime = std::atoll(field.c_str());
  }
  return utime + stime;
}

// A "Name: value" field of /proc/<pid>/status, as a number (kB for memory); 0 when absent.
long StatusField(int pid, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(name + ":", 0) == 0) return std::atol(line.c_str() + name.size() + 1);
  return 0;
}

// What one process did (env execs the program, so the child's pid is the program's).
struct Sample {
  long long ticksAtStart = -1, ticksAtEnd = -1;
  double startS = 0, endS = 0;
  long peakKb = 0, threads = 0;
  double firstPictureS = -1;
};

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// A remote picture was written: a video-<userid>.y4m file (audio.wav is there from the start).
bool HasPicture(const std::string& folder) {
  std::error_code failed;
  for (const auto& entry : fs::directory_iterator(folder, failed))
    if (entry.path().filename().string().rfind("video-", 0) == 0 && entry.file_size(failed) > 0) return true;
  return false;
}

struct Run {
  int participants = 0;
  std::vector<Sample> clients;
  Sample peer;
};

// The steady stretch: from 3 s after the start to 1 s before the end.
void Watch(int pid, Clock::time_point start, double seconds, Sample* sample, const std::string& dumpFolder) {
  if (sample->ticksAtStart < 0 && Seconds(start) >= 3) {
    sample->ticksAtStart = CpuTicks(pid);
    sample->startS = Seconds(start);
  }
  if (Seconds(start) <= seconds - 1) {
    const long long ticks = CpuTicks(pid);
    if (ticks >= 0) {
      sample->ticksAtEnd = ticks;
      sample->endS = Seconds(start);
    }
  }
  sample->peakKb = std::max(sample->peakKb, StatusField(pid, "VmHWM"));
  sample->threads = std::max(sample->threads, StatusField(pid, "Threads"));
  if (!dumpFolder.empty() && sample->firstPictureS < 0 && HasPicture(dumpFolder)) sample->firstPictureS = Seconds(start);
}

double CoreShare(const Sample& sample) {
  if (sample.ticksAtStart < 0 || sample.ticksAtEnd < sample.ticksAtStart || sample.endS <= sample.startS) return -1;
  return double(sample.ticksAtEnd - sample.ticksAtStart) / double(::sysconf(_SC_CLK_TCK)) /
         (sample.endS - sample.startS);
}

Run Meeting(int participants, double seconds, const testsupport::TempDir& dir, const std::string& speech,
            const std::string& clip) {
  Run run;
  run.participants = participants;
  const std::string folder = dir / ("n" + std::to_string(participants));
  fs::create_directories(folder);
  testsupport::ChildProcess servers({"/usr/bin/env", "CORVALINK_HOME=" + folder + "/servers", LOCALMEETING_PATH,
                                     "--config", folder + "/client.conf", "--video", "640x360"},
                                    folder + "/localmeeting.txt");
  if (!testsupport::WaitForFileText(folder + "/localmeeting.txt", "localmeeting ready", 30000)) {
    std::fprintf(stderr, "localmeeting did not start:\n%s\n", testsupport::ReadFile(folder + "/localmeeting.txt").c_str());
    return run;
  }
  testsupport::XvfbServer xvfb("1920x1080x24");
  // A desktop session's bus: without one each client's accessibility bridge autolaunches
  // a bus for the display, and a client that races another for it starts 3 s late.
  testsupport::ChildOptions busOptions;
  busOptions.pipes = true;
  testsupport::ChildProcess bus({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"},
                                busOptions);
  const std::string busAddress = bus.Started() ? testsupport::ReadLineWithin(bus.out(), 10000) : std::string();
  if (busAddress.empty()) std::fprintf(stderr, "no session bus: the clients autolaunch one\n");
  std::vector<std::unique_ptr<testsupport::ChildProcess>> clients;
  std::vector<Clock::time_point> starts;
  for (int i = 0; i < participants; ++i) {
    const std::string home = folder + "/p" + std::to_string(i);
    fs::create_directories(home + "/run");
    fs::create_directories(home + "/dump");
    fs::permissions(home + "/run", fs::perms::owner_all, fs::perm_options::replace);
    starts.push_back(Clock::now());
    clients.push_back(std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{"/usr/bin/env", "CORVALINK_HOME=" + home, "XDG_RUNTIME_DIR=" + home + "/run",
                                 "DBUS_SESSION_BUS_ADDRESS=" + busAddress, "DISPLAY=" + xvfb.display(), "LANGUAGE=en",
                                 "LANG=C.UTF-8", CORVALINKMAC_PATH,
                                 "--config", folder + "/client.conf", "--join", "801", "--name",
                                 "p" + std::to_string(i), "--virtual-camera", "--mic-file", speech, "--dump-received",
                                 home + "/dump", "--leave-after", std::to_string(int(seconds))},
        home + "/out.txt"));
  }
  // The peer: one libx264 encode of the test picture and N - 1 decodes, paced in real time.
  std::vector<std::string> ffmpeg = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-re", "-f", "lavfi", "-i",
                                     "testsrc2=size=640x360:rate=15"};
  for (int i = 1; i < participants; ++i) ffmpeg.insert(ffmpeg.end(), {"-re", "-stream_loop", "-1", "-i", clip});
  ffmpeg.insert(ffmpeg.end(), {"-t", std::to_string(int(seconds)), "-map", "0", "-c:v", "libx264", "-preset",
                               "veryfast", "-tune", "zerolatency", "-b:v", "600k", "-f", "null", "-"});
  for (int i = 1; i < participants; ++i)
    ffmpeg.insert(ffmpeg.end(), {"-map", std::to_string(i), "-t", std::to_string(int(seconds)), "-f", "null", "-"});
  const Clock::time_point peerStart = Clock::now();
  testsupport::ChildProcess peer(ffmpeg, folder + "/ffmpeg.txt");
  run.clients.resize(size_t(participants));
  while (Seconds(starts.front()) < seconds) {
    for (int i = 0; i < participants; ++i)
      Watch(clients[size_t(i)]->pid(), starts[size_t(i)], seconds, &run.clients[size_t(i)],
            folder + "/p" + std::to_string(i) + "/dump");
    Watch(peer.pid(), peerStart, seconds, &run.peer, "");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // Each leaves by itself; what has not within 15 s ends with its ChildProcess.
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(15);
  for (auto& client : clients)
    client->Wait(int(std::max<long long>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count())));
  peer.Wait(5000);
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 20;
  std::vector<int> sizes = {2, 4, 8};
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--seconds") seconds = std::atof(argv[i + 1]);
    if (arg == "--sizes") {
      sizes.clear();
      std::istringstream list(argv[i + 1]);
      for (std::string size; std::getline(list, size, ',');) sizes.push_back(std::atoi(size.c_str()));
    }
  }
  if (seconds < 8) seconds = 8;
  testsupport::TempDir dir;
  const std::string speech = dir / "speech.wav", clip = dir / "clip.h264";
  if (testsupport::Shell("espeak-ng -w '" + speech + "' 'One two three four five six seven eight nine ten' >/dev/null 2>&1") != 0 ||
      testsupport::Shell("ffmpeg -hide_banner -loglevel error -f lavfi -i testsrc2=size=640x360:rate=15 -t 10 -c:v libx264 "
                         "-preset veryfast -tune zerolatency -b:v 600k '" + clip + "'") != 0) {
    std::fprintf(stderr, "espeak-ng or ffmpeg did not make the inputs\n");
    return 1;
  }
  std::printf("%-4s %-7s %10s %10s %8s %14s\n", "N", "who", "cores", "RSS MB", "threads", "1st picture s");
  int status = 0;
  for (int n : sizes) {
    const Run run = Meeting(n, seconds, dir, speech, clip);
    if (run.clients.empty()) {
      status = 1;
      continue;
    }
    double total = 0;
    for (size_t i = 0; i < run.clients.size(); ++i) {
      const Sample& s = run.clients[i];
      total += CoreShare(s);
      std::printf("%-4d p%-6zu %10.3f %10.1f %8ld %14.2f\n", n, i, CoreShare(s), double(s.peakKb) / 1024, s.threads,
                  s.firstPictureS);
    }
    const double peer = CoreShare(run.peer);
    std::printf("%-4d %-7s %10.3f %10.1f %8ld %14s\n", n, "ffmpeg", peer, double(run.peer.peakKb) / 1024,
                run.peer.threads, "-");
    const double mean = total / double(run.clients.size());
    std::printf("%-4d client/ffmpeg CPU ratio %.2f (goal at 4: client <= 0.25 core, RSS <= 150 MB, 1st picture <= 1 s)\n",
                n, peer > 0 ? mean / peer : -1);
    std::fflush(stdout);
  }
  return status;
}
