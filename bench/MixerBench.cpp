// Kelpdesk's video mixer beside ffmpeg on the same work: three 640 x 360 H.264 inputs
// decoded, laid out on a 1280 x 720 canvas at 25 frames per second and encoded with H.264
// at the output's bit rate. Ours runs in real time (the mixer composes on its clock) and
// is measured in CPU seconds of this process; ffmpeg decodes the same three files through
// a scale/overlay filter graph into libx264 -preset veryfast, measured by GNU time.
// Prints CPU seconds per output second of each and ours over ffmpeg's.
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/AnnexBUnits.h"
#include "windows/assistant/streammanager/Output.h"
#include "windows/assistant/videomix/VideoMixPro.h"

namespace {

constexpr int kSeconds = 10;
constexpr int kFps = 25;
constexpr int kWidth = 1280, kHeight = 720;

// RUSAGE_SELF covers all threads of this process but not its children, so the ffmpeg runs started
// through std::system never enter the mixer's figure.
double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The times go to a file through -o because the redirection discards whatever the command and time
// itself print. If no numbers can be read from it, the result is 0, which main's ratio line checks
// for.
double TimedRun(const std::string& command, const std::string& timesFile) {
  std::system(("/usr/bin/time -f '%U %S' -o " + timesFile + " " + command + " >/dev/null 2>&1").c_str());
  std::ifstream in(timesFile);
  double user = 0, system = 0;
  in >> user >> system;
  return user + system;
}

// Atomic, so the count holds whichever thread the mixer calls CountFrame from while main reads it.
std::atomic<uint32_t> g_frames{0};
void CountFrame(void*, const uint8_t*, uint32_t, uint32_t) { g_frames.fetch_add(1); }

}  // namespace

int main() {
  char folderTemplate[] = "/tmp/mixerbench.XXXXXX";
  const std::string folder = mkdtemp(folderTemplate);
  const char* sources[] = {"testsrc2", "smptebars", "mandelbrot"};
  std::vector<std::string> clips;
  for (const char* source : sources) {
    const std::string clip = folder + "/" + source + ".h264";
    // With -bf 0 there are no B-frames, so the access units stand in display order and can be fed
    // one per tick. Each clip has 10 * 25 = 250 frames, with a key frame at least every 50.
    const std::string make = std::string("ffmpeg -nostdin -v error -y -f lavfi -i ") + source +
                             "=s=640x360:r=25 -t " + std::to_string(kSeconds) +
                             " -pix_fmt yuv420p -c:v libx264 -preset veryfast -bf 0 -g 50 " + clip;
    if (std::system(make.c_str()) != 0) {
      std::fprintf(stderr, "cannot make %s\n", clip.c_str());
      return 1;
    }
    clips.push_back(clip);
  }
  // Both sides encode at this one rate: it goes into the mixer's settings and into ffmpeg's -b:v.
  const uint32_t bitRate = streammanager::Output::GetBitRate(kWidth, kHeight, kFps, 2);

  // Ours.
  std::vector<std::vector<testsupport::AccessUnit>> units;
  // The clips are read and split before the first CPU reading, so this work is not charged to the
  // mixer.
  for (const std::string& clip : clips) units.push_back(testsupport::AccessUnitsOfFile(clip));
  auto* mixer = new videomix::VideoMixPro(nullptr, nullptr);
  MixerSettings settings;
  settings.width = kWidth;
  settings.height = kHeight;
  settings.frameRate = kFps;
  settings.bitRate = bitRate;
  settings.keyInterval = 2 * kFps;
  // Two pictures side by side on top and the third centred below, as 320 + 640 + 320 = 1280. The
  // overlay offsets in the ffmpeg graph must stay the same as these.
  const int32_t rects[3][2] = {{0, 0}, {640, 0}, {320, 360}};
  for (uint32_t i = 0; i < 3; ++i) {
    MixerInputParam param;
    param.kind = 0;
    param.x = rects[i][0];
    param.y = rects[i][1];
    param.width = 640;
    param.height = 360;
    // The ids 100 to 102 given here are the ones WriteData uses below to address the inputs.
    mixer->AddInput(100 + i, kMixLayerTop, &param);
  }
  // Read before Init, so the mixer's set-up counts, just as ffmpeg's start-up counts in its own
  // time.
  const double cpuBefore = ProcessCpuSeconds();
  mixer->Init(nullptr, &CountFrame, &settings, nullptr);
  mixer->Enable(1);
  const auto start = std::chrono::steady_clock::now();
  for (int frame = 0; frame < kSeconds * kFps; ++frame) {
    for (uint32_t i = 0; i < 3; ++i) {
      // The modulo starts a clip again from its first unit if it yielded fewer than 250.
      const auto& unit = units[i][size_t(frame) % units[i].size()];
      MixerFrameInfo info;
      info.codecId = 3;
      info.width = 640;
      info.height = 360;
      info.key = unit.key ? 1 : 0;
      mixer->WriteData(100 + i, unit.bytes.data(), uint32_t(unit.bytes.size()), &info);
    }
    // Deadlines are counted from start, not from the previous wake-up, so one late frame does not
    // delay the rest. At 40 ms a frame, frame 0 ends at 40 ms and frame 249 at 10000 ms.
    std::this_thread::sleep_until(start + std::chrono::milliseconds(40 * (frame + 1)));
  }
  // Uninit runs before the second CPU reading, so its cost is included; Release comes after it and
  // is not.
  mixer->Uninit();
  const double ours = (ProcessCpuSeconds() - cpuBefore) / kSeconds;
  mixer->Release();

  // ffmpeg.
  const std::string graph =
      "color=c=black:s=1280x720:r=25[bg];[0:v]scale=640:360[a];[1:v]scale=640:360[b];[2:v]scale=640:360[c];"
      "[bg][a]overlay=0:0:shortest=1[x];[x][b]overlay=640:0[y];[y][c]overlay=320:360";
  // The graph is in single quotes because the shell would otherwise act on its brackets and
  // semicolons. The null muxer drops the encoded output, so no file writing is measured.
  const std::string peer = "ffmpeg -nostdin -v error -y -i " + clips[0] + " -i " + clips[1] + " -i " + clips[2] +
                           " -filter_complex '" + graph + "' -t " + std::to_string(kSeconds) +
                           " -c:v libx264 -preset veryfast -b:v " + std::to_string(bitRate) + " -f null -";
  // Divided by the seconds of output, not by the run's wall time, so ffmpeg may run faster than
  // real time and still compare.
  const double theirs = TimedRun(peer, folder + "/ffmpeg.time") / kSeconds;

  std::printf("MixerBench: 3 x 640x360 H.264 on 1280x720 at 25 fps, %u bit/s, %d s\n", bitRate, kSeconds);
  std::printf("  mixer:  %.3f CPU s per output s (%u frames out, %d due)\n", ours, g_frames.load(), kSeconds * kFps);
  std::printf("  ffmpeg: %.3f CPU s per output s\n", theirs);
  std::printf("  ratio (mixer / ffmpeg): %.2f\n", theirs > 0 ? ours / theirs : 0.0);
  std::system(("rm -rf " + folder).c_str());
  return 0;
}
