/*
 * Runs the echo canceller offline over two WAV files. RunCore parses the arguments, pads both
 * inputs to whole frames, sets up one core and one speech detector, then feeds them frame by frame
 * in file order, since both carry state from one frame to the next. After the loop it removes the
 * filter bank's delay from the output, prints the echo loss per second and writes the WAV. The
 * result is 2 for wrong usage, 1 for a failure and 0 on success.
 */
#include "tools/aectool/CoreCommand.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "media_processor/algorithm/audio/aec/common/AudioCoreMono.h"
#include "tools/aectool/NearSpeechFlag.h"
#include "tools/aectool/Wav.h"
#include "tools/aectool/WavInput.h"

namespace aectool {
namespace {

constexpr uint32_t kCoreRate = 48000;
constexpr size_t kCoreFrame = AUDIO_CORE_FRAME;
constexpr size_t kCoreDelay = 3 * AUDIO_CORE_FRAME;  // the filter bank's
constexpr size_t kCoreFramesPerSecond = kCoreRate / kCoreFrame;

int CoreUsage() {
  std::fprintf(stderr,
               "usage: aectool core mic.wav ref.wav out.wav [--csv frames.csv]\n"
               "  runs the echo canceller frame by frame on mic.wav with ref.wav as the\n"
               "  loudspeaker signal (both 48 kHz mono), set up as the capture engine sets it up\n"
               "  (output gain from 1.0, the near-end speech flag of the last output frame at\n"
               "  8 kHz); writes out.wav in step with mic.wav and\n"
               "  prints per second the echo-return-loss enhancement (dB) as CSV. --csv writes per\n"
               "  frame the talk state, far-end hangover, ERLE estimate, no-echo count, output\n"
               "  gain and peak flag\n");
  return 2;
}

// The range is cut at the end of the samples, so a last, partial second sums what is there and a
// range past the end gives 0. Summing in double keeps a second of 16-bit squares from overflowing.
double CoreEnergy(const std::vector<int16_t>& samples, size_t from, size_t to) {
  double sum = 0;
  for (size_t n = from; n < to && n < samples.size(); ++n) sum += double(samples[n]) * samples[n];
  return sum;
}

// Lets the unique_ptr release the core through its own free function on each return path of
// RunCore.
struct CoreFree {
  void operator()(AudioCore* core) const { AudioCore_Free(core); }
};

}  // namespace

int RunCore(int argc, char** argv) {
  const char* files[3] = {};
  int fileCount = 0;
  const char* csvPath = nullptr;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--csv") == 0 && i + 1 < argc) csvPath = argv[++i];
    else if (fileCount < 3) files[fileCount++] = argv[i];
    else return CoreUsage();
  }
  if (fileCount != 3) return CoreUsage();
  WavAudio mic, ref;
  if (!ReadMonoWav(files[0], kCoreRate, &mic) || !ReadMonoWav(files[1], kCoreRate, &ref)) return 1;
  const size_t inputLength = mic.samples.size();
  // Rounds up to whole frames after adding the delay, so the last input samples still come out of
  // the filter bank. Ten frames and one sample of input, for example, take 14 frames.
  const size_t frames = (inputLength + kCoreDelay + kCoreFrame - 1) / kCoreFrame;
  mic.samples.resize(frames * kCoreFrame);
  // Brings the reference to the microphone's padded length: a shorter one is followed by silence,
  // a longer one is cut.
  ref.samples.resize(frames * kCoreFrame);
  std::vector<int16_t> out(frames * kCoreFrame);

  std::unique_ptr<AudioCore, CoreFree> core(AudioCore_Create());
  if (!core) {
    std::fprintf(stderr, "aectool: cannot create the echo canceller\n");
    return 1;
  }
  // As the capture engine's wrapper sets it up.
  AudioCore_SetVolume_dB(0, core.get());
  AudioCore_SetNumberOfMics(1, core.get());
  AudioCore_SetEnableFlags(AUDIO_CORE_DEFAULT_FLAGS, core.get());
  core->postFilters[2].levelControl = 0;
  // The wrapper's creation resets the output gain to 1.0 before the first frame.
  core->outputAgc.gain = 1.0f;
  core->outputAgc.reserved = 0;
  NearSpeechFlag nearSpeech;
  if (!nearSpeech.Init()) {
    std::fprintf(stderr, "aectool: cannot set up the 8 kHz speech detector\n");
    return 1;
  }

  FILE* csv = nullptr;
  if (csvPath != nullptr) {
    csv = std::fopen(csvPath, "w");
    if (csv == nullptr) {
      std::fprintf(stderr, "aectool: cannot write %s\n", csvPath);
      return 1;
    }
    std::fprintf(csv, "frame,talk_state,hangover,erle_db,no_echo_count,gain,peak_flag\n");
  }
  MicDescriptor des{};
  des.Kind = 1;
  des.FrameLength = int32_t(kCoreFrame);
  des.GroupSize = 3;
  des.ResetRequest = 1;
  MicDescriptor* list[2] = {&des, nullptr};
  std::vector<int16_t> alt(kCoreFrame), reference(kCoreFrame);
  int32_t micLevel = 0, extraLevel = 0;
  uint8_t peakFlag = 0;
  for (size_t f = 0; f < frames; ++f) {
    des.Channel[0] = mic.samples.data() + f * kCoreFrame;
    // The core gets a scratch copy, so ref.samples stays as it was read.
    std::memcpy(reference.data(), ref.samples.data() + f * kCoreFrame, kCoreFrame * sizeof(int16_t));
    AudioCoreIO io{};
    io.Reference = reference.data();
    io.Output = out.data() + f * kCoreFrame;
    io.AltOutput = alt.data();
    io.MicLevel = &micLevel;
    io.ExtraLevel = &extraLevel;
    io.PeakFlag = &peakFlag;
    io.FaderOn = 1;
    // The flag is read before the call and updated after it from the new output, so each frame
    // sees the decision made on the frame before. Moving Update ahead of the call would break that
    // feedback order.
    io.NearSpeech = nearSpeech.flag();
    AudioCore_Mono(core.get(), list, &io);
    nearSpeech.Update(io.Output);
    const AudioCorePipeline& p = core->pipeline;
    if (csv != nullptr)
      std::fprintf(csv, "%zu,%d,%d,%.2f,%d,%.4f,%d\n", f, p.TalkState, p.FarEndHangover, double(p.ErleDb),
                   p.NoEchoCount, double(p.AppliedGain), peakFlag);
  }
  if (csv != nullptr) std::fclose(csv);

  // Dropping the delay puts out[n] in step with mic[n]. At least inputLength samples remain,
  // because frames was computed with the delay included, so the resize only cuts padding.
  out.erase(out.begin(), out.begin() + kCoreDelay);
  out.resize(inputLength);
  std::printf("second,erle_db\n");
  const size_t perSecond = kCoreFramesPerSecond * kCoreFrame;
  for (size_t s = 0; s * perSecond < inputLength; ++s) {
    const double in = CoreEnergy(mic.samples, s * perSecond, (s + 1) * perSecond);
    const double left = CoreEnergy(out, s * perSecond, (s + 1) * perSecond);
    // Adding 1 to both energies keeps the logarithm finite in digital silence, where the result is
    // 0 dB. Energies of 1e8 in and 1e6 left give 20.00 dB.
    std::printf("%zu,%.2f\n", s, 10.0 * std::log10((in + 1.0) / (left + 1.0)));
  }
  std::string error;
  if (!WriteWav(files[2], WavAudio{kCoreRate, 1, std::move(out)}, &error)) {
    std::fprintf(stderr, "aectool: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace aectool
