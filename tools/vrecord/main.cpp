// vrecord --display :N --rect X,Y,W,H --fps F --seconds S [--tone HZ] [--pause FROM-TO] out.mp4
// Records the rectangle for S seconds (less any pause) with 48 kHz stereo audio: a sine
// of HZ, or silence without --tone, written in 2,048-byte blocks as the meeting audio
// would be. Prints the frames written and the grab ticks missed, and waits for
// the final file.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/WRecordFile/Mp4ReMuxer.h"
#include "Sonvix/WRecordFile/ScreenRecorderComponent.h"
#include "base/charset.h"

namespace {

constexpr int kRate = 48000;
constexpr int kChannels = 2;
constexpr size_t kBlockBytes = 2048;
constexpr uint32_t kRemuxWaitMs = 120000;

int Usage() {
  std::fprintf(stderr,
               "usage: vrecord --display :N --rect X,Y,W,H --fps F --seconds S [--tone HZ] [--pause FROM-TO] "
               "out.mp4\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string display;
  int rect[4] = {0, 0, 0, 0};
  int fps = 15;
  double seconds = 0;
  double tone = 0;
  double pauseFrom = -1;
  double pauseTo = -1;
  std::string out;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool more = i + 1 < argc;
    if (arg == "--display" && more) {
      display = argv[++i];
    } else if (arg == "--rect" && more) {
      if (std::sscanf(argv[++i], "%d,%d,%d,%d", &rect[0], &rect[1], &rect[2], &rect[3]) != 4) return Usage();
    } else if (arg == "--fps" && more) {
      fps = std::atoi(argv[++i]);
    } else if (arg == "--seconds" && more) {
      seconds = std::atof(argv[++i]);
    } else if (arg == "--tone" && more) {
      tone = std::atof(argv[++i]);
    } else if (arg == "--pause" && more) {
      if (std::sscanf(argv[++i], "%lf-%lf", &pauseFrom, &pauseTo) != 2 || pauseTo < pauseFrom) return Usage();
    } else if (!arg.empty() && arg[0] != '-' && out.empty()) {
      out = arg;
    } else {
      return Usage();
    }
  }
  if (display.empty() || out.empty() || seconds <= 0 || fps <= 0 || rect[2] <= 0 || rect[3] <= 0) return Usage();
  setenv("DISPLAY", display.c_str(), 1);

  std::vector<wchar_t> name(out.size() * 4 + 1);
  if (WBASELIB::Utf8ToWide(out.c_str(), name.data(), static_cast<uint32_t>(name.size())) == 0) return Usage();

  auto* recorder = new wrecordfile::CScreenRecorder(nullptr, nullptr);
  recorder->NonDelegatingAddRef();
  ScreenRecordParam param;
  param.size = sizeof(param);
  param.hasVideo = 1;
  param.left = rect[0];
  param.top = rect[1];
  param.width = rect[2];
  param.height = rect[3];
  param.frameRate = fps;
  param.videoBitrate = 2'000'000;
  param.hasAudio = 1;
  param.sampleRate = kRate;
  param.channels = kChannels;
  param.bitsPerSample = 16;
  param.audioBitrate = 64000;
  param.fileType = 1;
  if (FAILED(recorder->StartRecord(&param, name.data()))) {
    std::fprintf(stderr, "vrecord: the recording did not start\n");
    recorder->NonDelegatingRelease();
    wrecordfile::CMp4ReMuxer::WaitIdle(kRemuxWaitMs);
    return 1;
  }

  // Audio paced by the clock: block k goes out at k block lengths after the start.
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const double blockSeconds = static_cast<double>(kBlockBytes) / (kRate * kChannels * 2);
  const double total = seconds + (pauseFrom >= 0 ? pauseTo - pauseFrom : 0);
  std::vector<int16_t> block(kBlockBytes / 2);
  uint64_t sample = 0;
  bool paused = false;
  for (uint64_t k = 0;; ++k) {
    const double at = static_cast<double>(k) * blockSeconds;
    if (at >= total) break;
    std::this_thread::sleep_until(start + std::chrono::duration<double>(at));
    const bool inPause = pauseFrom >= 0 && at >= pauseFrom && at < pauseTo;
    if (inPause != paused) {
      recorder->PauseRecord(inPause ? 1 : 0);
      paused = inPause;
    }
    if (paused) continue;
    for (size_t i = 0; i < block.size(); i += kChannels, ++sample) {
      const double v = tone > 0 ? 0.3 * std::sin(2 * M_PI * tone * static_cast<double>(sample) / kRate) : 0.0;
      for (int c = 0; c < kChannels; ++c) block[i + c] = static_cast<int16_t>(v * 32767);
    }
    recorder->WriteAudioData(reinterpret_cast<const uint8_t*>(block.data()), kBlockBytes);
  }
  const uint64_t frames = recorder->FramesWritten();
  const uint64_t late = recorder->FramesLate();
  recorder->StopRecord();
  recorder->NonDelegatingRelease();
  const bool done = wrecordfile::CMp4ReMuxer::WaitIdle(kRemuxWaitMs);
  std::printf("frames %llu late %llu\n", static_cast<unsigned long long>(frames), static_cast<unsigned long long>(late));
  if (!done) {
    std::fprintf(stderr, "vrecord: the remux did not end in time\n");
    return 1;
  }
  // The remuxer deletes the fragmented copy only once the final file is in place.
  const std::string copy = out.substr(0, out.find_last_of('.')) + "_Copy.mp4";
  if (access(copy.c_str(), F_OK) == 0 || access(out.c_str(), F_OK) != 0) {
    std::fprintf(stderr, "vrecord: the remux failed; the fragmented copy is kept as %s\n", copy.c_str());
    return 1;
  }
  return 0;
}
