/*
 * Runs the echo canceller offline over a microphone and a loudspeaker recording, then writes the
 * cleaned signal and prints figures per second. Arguments are checked first, both recordings are
 * brought to one padded length, and the canceller is reset and optionally given a saved state. The
 * frame loop feeds some results back: the speech flag and the best echo reduction of earlier
 * frames are inputs of the next. Afterwards the filter bank's delay is cut from the output so that
 * it can be compared with the microphone sample by sample.
 */
#include "tools/aectool/CancelCommand.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "media_processor/algorithm/audio/aec/common/CAEC.h"
#include "tools/aectool/NearSpeechFlag.h"
#include "tools/aectool/Wav.h"
#include "tools/aectool/WavInput.h"

namespace aectool {
namespace {

constexpr uint32_t kCancelRate = 48000;
constexpr size_t kCancelFrame = AEC_FRAME;
constexpr size_t kCancelDelay = 3 * AEC_FRAME;  // the filter bank's
constexpr size_t kCancelFramesPerSecond = kCancelRate / kCancelFrame;

int CancelUsage() {
  std::fprintf(stderr,
               "usage: aectool cancel mic.wav ref.wav out.wav [--state FILE --mic NAME --spk NAME]\n"
               "                      [--clock-ratio R]\n"
               "  runs the echo-canceller wrapper frame by frame on mic.wav with ref.wav as the\n"
               "  loudspeaker signal (both 48 kHz mono), as the capture engine runs it: each\n"
               "  reference frame handed over as played, then the microphone frame processed.\n"
               "  --state loads the pair's converged state from FILE before and saves it after;\n"
               "  --clock-ratio is the microphone/speaker clock ratio the engine would measure.\n"
               "  Prints per second the echo-return-loss enhancement (dB), the delay the\n"
               "  reference line holds (samples) and the clock scale as CSV\n");
  return 2;
}

double CancelEnergy(const std::vector<int16_t>& samples, size_t from, size_t to) {
  double sum = 0;
  // The second bound lets a last, partial second be summed as far as it goes; a range past the end
  // gives 0.
  for (size_t n = from; n < to && n < samples.size(); ++n) sum += double(samples[n]) * samples[n];
  return sum;
}

}  // namespace

int RunCancel(int argc, char** argv) {
  const char* files[3] = {};
  int fileCount = 0;
  const char* statePath = nullptr;
  const char* micName = nullptr;
  const char* spkName = nullptr;
  float clockRatio = 0;
  for (int i = 0; i < argc; ++i) {
    // An option in last place has no value, matches none of the option branches, and ends in the
    // usage text because it starts with a dash.
    const bool hasValue = i + 1 < argc;
    if (std::strcmp(argv[i], "--state") == 0 && hasValue) statePath = argv[++i];
    else if (std::strcmp(argv[i], "--mic") == 0 && hasValue) micName = argv[++i];
    else if (std::strcmp(argv[i], "--spk") == 0 && hasValue) spkName = argv[++i];
    else if (std::strcmp(argv[i], "--clock-ratio") == 0 && hasValue) clockRatio = std::strtof(argv[++i], nullptr);
    else if (argv[i][0] != '-' && fileCount < 3) files[fileCount++] = argv[i];
    else return CancelUsage();
  }
  // A saved state is looked up by the device pair, so the file alone is not enough.
  if (fileCount != 3 || (statePath != nullptr && (micName == nullptr || spkName == nullptr))) return CancelUsage();
  // Rejects NaN, infinity and negative ratios. Text that is not a number parses as 0, the same as
  // leaving the option out.
  if (!std::isfinite(clockRatio) || clockRatio < 0) return CancelUsage();
  WavAudio mic, ref;
  if (!ReadMonoWav(files[0], kCancelRate, &mic) || !ReadMonoWav(files[1], kCancelRate, &ref)) return 1;
  const size_t inputLength = mic.samples.size();
  // Enough frames to push the last input sample through the delay, rounded up to whole frames.
  const size_t frames = (inputLength + kCancelDelay + kCancelFrame - 1) / kCancelFrame;
  mic.samples.resize(frames * kCancelFrame);
  // The reference follows the microphone's length: a longer one is cut, a shorter one continues as
  // silence.
  ref.samples.resize(frames * kCancelFrame);
  std::vector<int16_t> out(frames * kCancelFrame);

  auto aec = std::make_unique<CAEC>();
  if (!aec->ok()) {
    std::fprintf(stderr, "aectool: cannot create the echo canceller\n");
    return 1;
  }
  // As the capture engine's create wrapper leaves it.
  aec->ResetFrameCount();
  aec->ResetGain();
  aec->ResetDelayTracking();
  aec->Restart(true);
  if (statePath != nullptr) {
    aec->SetDataFilePath(statePath);
    // A state that is not found is no error: the run starts unconverged and still saves at the
    // end.
    std::printf("state %s\n", aec->LoadState(micName, spkName) ? "loaded" : "not found");
  }
  NearSpeechFlag nearSpeech;
  if (!nearSpeech.Init()) {
    std::fprintf(stderr, "aectool: cannot set up the 8 kHz speech detector\n");
    return 1;
  }

  std::vector<int32_t> fills;
  std::vector<double> scales;
  int32_t micLevel = 0, refLevel = 0;
  uint8_t flag = 0;
  float maxErle = 0;
  for (size_t f = 0; f < frames; ++f) {
    // The reference frame goes in before the microphone frame of the same position, so its echo
    // can be matched.
    aec->PutFarEnd(ref.samples.data() + f * kCancelFrame);
    AECFrame frame{};
    frame.mic = mic.samples.data() + f * kCancelFrame;
    frame.micBytes = AEC_FRAME_BYTES;
    frame.clockRatio = clockRatio;
    // The flag comes from the previous frame's output, because Update runs only after Process.
    frame.speech = nearSpeech.flag();
    frame.maxERLE = maxErle;
    frame.out = out.data() + f * kCancelFrame;
    frame.micLevelOut = &micLevel;
    frame.refLevelOut = &refLevel;
    frame.flagOut = &flag;
    frame.secondPath = 1;
    aec->Process(frame);
    nearSpeech.Update(frame.out);
    // A running maximum that starts at 0 and does not fall.
    maxErle = std::max(maxErle, aec->ErleDb());
    // One entry per full second plus one for a partial last second, so the index is the second
    // printed below.
    if ((f + 1) % kCancelFramesPerSecond == 0 || f + 1 == frames) {
      fills.push_back(aec->DelayLineFill());
      scales.push_back(aec->ClockScale());
    }
  }
  if (statePath != nullptr) aec->SaveState(micName, spkName, false, true);

  // After this, output sample n belongs to microphone sample n; the padding ensures inputLength
  // samples remain.
  out.erase(out.begin(), out.begin() + kCancelDelay);
  out.resize(inputLength);
  std::printf("second,erle_db,delay_samples,clock_scale\n");
  const size_t perSecond = kCancelFramesPerSecond * kCancelFrame;
  for (size_t s = 0; s * perSecond < inputLength; ++s) {
    const double in = CancelEnergy(mic.samples, s * perSecond, (s + 1) * perSecond);
    const double left = CancelEnergy(out, s * perSecond, (s + 1) * perSecond);
    // The frame count includes the delay, so at least one entry exists even for a very short
    // input, and the subtraction cannot wrap.
    const size_t k = std::min(s, fills.size() - 1);
    // Adding 1 to both energies keeps silence finite: two silent signals give 0 dB, while energies
    // of 1000000 and 10000 give about 20 dB.
    std::printf("%zu,%.2f,%d,%.6f\n", s, 10.0 * std::log10((in + 1.0) / (left + 1.0)), fills[k], scales[k]);
  }
  std::string error;
  if (!WriteWav(files[2], WavAudio{kCancelRate, 1, std::move(out)}, &error)) {
    std::fprintf(stderr, "aectool: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace aectool
