/*
 * Reads the command line, cuts the video file into frames, runs the loop and prints its totals.
 * Options and input file are checked before the framework starts. The exit code is 2 for wrong
 * usage, 1 for a file, framework or loop failure and 0 otherwise; lost frames alone do not make
 * the command fail.
 */
#include "tools/qostool/V0LoopCommand.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tools/common/FrameworkHost.h"
#include "tools/qostool/V0Loop.h"

namespace qostool {

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: qostool v0loop --video IN.h264 --audio-frames N --loss P --delay MS [--nack] [--out OUT.h264]\n"
               "                      [--burst B] [--reorder P] [--fps N] [--seed N]\n");
  return 2;
}

// Accepts the text only if all of it is one number within the bounds, and leaves out untouched
// otherwise. The range test is written negated so that NaN, for which both comparisons are false,
// is refused as well.
bool Number(const char* text, double low, double high, double* out) {
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  if (end == text || *end != '\0' || !(value >= low && value <= high)) return false;
  *out = value;
  return true;
}

void PrintTotals(const char* name, const V0LoopStreamResult& stream) {
  // A relay that saw no packet gives 0 instead of a division by zero; 5 dropped of 200 gives 2.5.
  const double lost = stream.forward.seen ? 100.0 * double(stream.forward.dropped) / double(stream.forward.seen) : 0;
  std::printf("%s: sent %u delivered %zu nack=%u relay dropped %llu of %llu (%.1f %%)\n", name, stream.sent,
              stream.delivered.size(), stream.nackPackets, static_cast<unsigned long long>(stream.forward.dropped),
              static_cast<unsigned long long>(stream.forward.seen), lost);
}

}  // namespace

int RunV0LoopCommand(int argc, char** argv) {
  V0LoopOptions options;
  std::string videoPath, outPath;
  bool haveAudio = false, haveLoss = false, haveDelay = false;
  // Starts at 2 because argv[1] is the command's own name.
  for (int i = 2; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--nack") {
      options.nack = true;
      continue;
    }
    // The options from here on take a value, so a name at the very end is an error. The flag
    // without a value has to be handled above.
    if (i + 1 >= argc) return Usage();
    const char* text = argv[++i];
    double value = 0;
    if (name == "--video") {
      videoPath = text;
    } else if (name == "--out") {
      outPath = text;
    } else if (name == "--audio-frames" && Number(text, 0, 1e6, &value)) {
      options.audioFrames = uint32_t(value);
      haveAudio = true;
    } else if (name == "--loss" && Number(text, 0, 100, &value)) {
      // Percent on the command line, a fraction in the options: "2.5" becomes 0.025.
      options.impairment.loss = value / 100;
      haveLoss = true;
    } else if (name == "--delay" && Number(text, 0, 10000, &value)) {
      options.impairment.delayMs = uint32_t(value);
      haveDelay = true;
    } else if (name == "--burst" && Number(text, 1, 1000, &value)) {
      options.impairment.burst = value;
    } else if (name == "--reorder" && Number(text, 0, 100, &value)) {
      options.impairment.reorder = value / 100;
    } else if (name == "--fps" && Number(text, 1, 240, &value)) {
      options.fps = int(value);
    } else if (name == "--seed" && Number(text, 0, 1e15, &value)) {
      options.impairment.seed = uint64_t(value);
    } else {
      // Reached by an unknown name and also by a known one whose value Number refused, since both
      // are tested in one condition.
      return Usage();
    }
  }
  // Separate flags are needed because 0 is a valid value for audio frames, loss and delay.
  if (videoPath.empty() || !haveAudio || !haveLoss || !haveDelay) return Usage();
  std::vector<uint8_t> stream;
  if (!ReadFileBytes(videoPath, &stream)) {
    std::fprintf(stderr, "qostool: cannot read %s\n", videoPath.c_str());
    return 1;
  }
  options.video = CutAtAccessUnitDelimiters(stream);
  if (options.video.empty()) {
    std::fprintf(stderr, "qostool: no access-unit delimiter in %s\n", videoPath.c_str());
    return 1;
  }
  // The relays end themselves after their lifetime: past the whole run.
  options.impairment.lifetimeMs =
      uint32_t(60000 + options.video.size() * 1000 / uint32_t(options.fps) + options.audioFrames * 20);

  // Declared here so that it outlives the loop, which uses its framework throughout.
  tools::FrameworkHost framework;
  if (!framework.get()) {
    std::fprintf(stderr, "qostool: cannot start the framework\n");
    return 1;
  }
  const V0LoopResult result = RunV0Loop(framework.get(), options, [](const std::string& line) {
    std::printf("%s\n", line.c_str());
    // Shows each line as it comes even when the output goes to a pipe or file.
    std::fflush(stdout);
  });
  if (!result.ok) {
    std::fprintf(stderr, "qostool: v0loop: %s\n", result.error.c_str());
    return 1;
  }
  // Printed before the output file is written, so a failure there does not cost the totals.
  PrintTotals("video", result.video);
  PrintTotals("audio", result.audio);
  if (!outPath.empty()) {
    std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
    for (const auto& frame : result.video.delivered)
      out.write(reinterpret_cast<const char*>(frame.data()), std::streamsize(frame.size()));
    // Stream errors stick, so one check after the loop covers a failed open and a write that
    // failed midway.
    if (!out) {
      std::fprintf(stderr, "qostool: cannot write %s\n", outPath.c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace qostool
