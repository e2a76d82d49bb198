/*
 * Measures how well the linear echo path cancels a recorded echo. RunLinear pads both files to
 * whole frames, passes them through one LinearStage and notes its delay and clock scale at the end
 * of each second. Afterwards it compares input and output energy second by second, shifting the
 * output by the bank's delay, and writes the aligned signal. With --suppress the residual-echo
 * stage also runs, and its decisions go to a CSV file.
 */
#include "tools/aectool/LinearCommand.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/aectool/LinearStage.h"
#include "tools/aectool/Wav.h"
#include "tools/aectool/WavInput.h"

namespace aectool {
namespace {

constexpr uint32_t kLinearRate = 48000;

double Energy(const std::vector<int16_t>& samples, size_t from, size_t to) {
  double sum = 0;
  for (size_t n = from; n < to && n < samples.size(); ++n) sum += double(samples[n]) * samples[n];
  return sum;
}

}  // namespace

int RunLinear(int argc, char** argv) {
  const char* framesPath = nullptr;
  // The option is recognized only in first place; the three file names follow it.
  if (argc >= 2 && std::string(argv[0]) == "--suppress") {
    framesPath = argv[1];
    argc -= 2;
    argv += 2;
  }
  if (argc != 3) {
    std::fprintf(stderr,
                 "usage: aectool linear [--suppress frames.csv] mic.wav ref.wav out.wav\n"
                 "  cancels the echo of ref.wav (the loudspeaker) in mic.wav with the linear echo\n"
                 "  path, both 48 kHz mono; writes the aligned output and prints per second the\n"
                 "  echo-return-loss enhancement (dB), the reference delay (units of 240 samples)\n"
                 "  and the clock scale as CSV. --suppress adds the residual-echo stage and writes\n"
                 "  its decisions per frame (talk state, speech flag, near-end talk, gain\n"
                 "  hangover) to frames.csv\n");
    return 2;
  }
  WavAudio mic, ref;
  if (!ReadMonoWav(argv[0], kLinearRate, &mic) || !ReadMonoWav(argv[1], kLinearRate, &ref)) return 1;
  const size_t inputLength = mic.samples.size();
  // Whole frames, and room for the bank's delay to come out.
  const size_t frames = (mic.samples.size() + LinearStage::kBankDelay + LinearStage::kFrame - 1) / LinearStage::kFrame;
  mic.samples.resize(frames * LinearStage::kFrame);
  ref.samples.resize(frames * LinearStage::kFrame);
  std::vector<int16_t> out(frames * LinearStage::kFrame);

  LinearStage stage;
  FILE* framesFile = nullptr;
  if (framesPath != nullptr) {
    // Suppression is switched on before the first frame. Only then does Suppression() return a
    // report, so framesFile is open whenever the loop below writes to it.
    stage.EnableSuppression();
    framesFile = std::fopen(framesPath, "w");
    if (framesFile == nullptr) {
      std::fprintf(stderr, "aectool: cannot write %s\n", framesPath);
      return 1;
    }
    std::fprintf(framesFile, "frame,talk_state,speech_flag,near_end_talk,gain_hangover\n");
  }
  // 48000 / 960 gives 50 frames, so marks are taken after frames 49, 99 and so on.
  constexpr size_t kFramesPerSecond = kLinearRate / LinearStage::kFrame;
  struct Mark {
    int delay;
    double clockScale;
  };
  std::vector<Mark> marks;  // at the end of each second of input
  for (size_t frame = 0; frame < frames; ++frame) {
    const size_t at = frame * LinearStage::kFrame;
    stage.Process(&mic.samples[at], &ref.samples[at], &out[at]);
    if (const SuppressReport* report = stage.Suppression())
      std::fprintf(framesFile, "%zu,%d,%d,%d,%d\n", frame, report->talkState, report->speechFlag, report->nearEndTalk,
                   report->gainHangover);
    if ((frame + 1) % kFramesPerSecond == 0) marks.push_back({stage.Delay(), stage.ClockScale()});
  }
  if (framesFile != nullptr && std::fclose(framesFile) != 0) {
    std::fprintf(stderr, "aectool: cannot write %s\n", framesPath);
    return 1;
  }
  std::printf("second,erle_db,delay,clock_scale\n");
  // Only whole seconds of real input are printed. Padding can complete one more: 47000 samples run
  // as 52 frames and leave one mark, but no row.
  for (size_t second = 0; second < marks.size() && (second + 1) * kLinearRate <= inputLength; ++second) {
    const size_t begin = second * kLinearRate, end = begin + kLinearRate;
    const double in = Energy(mic.samples, begin, end);
    // The output for an input sample comes kBankDelay samples later, so both energies cover the
    // same stretch of sound. The padding guarantees that the shifted range lies within out.
    const double left = Energy(out, begin + LinearStage::kBankDelay, end + LinearStage::kBankDelay);
    // The added 1 avoids a division by zero and the logarithm of zero; silence on both sides gives
    // 0 dB.
    const double erle = 10.0 * std::log10((in + 1.0) / (left + 1.0));
    std::printf("%zu,%.2f,%d,%.9f\n", second + 1, erle, marks[second].delay, marks[second].clockScale);
  }
  // Takes inputLength samples from behind the delay, so the written file has the microphone file's
  // length and timing.
  const WavAudio output{kLinearRate, 1,
                        std::vector<int16_t>(out.begin() + LinearStage::kBankDelay,
                                             out.begin() + LinearStage::kBankDelay + long(inputLength))};
  std::string error;
  if (!WriteWav(argv[2], output, &error)) {
    std::fprintf(stderr, "aectool: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace aectool
