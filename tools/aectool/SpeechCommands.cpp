/*
 * Two commands run a 48 kHz mono file through the speech detectors. RunSpeech prints one row of
 * decisions per frame and throws the gated audio away, while RunGate keeps the gated audio and
 * writes it to a file. Both set up their detector states once and pass them through the whole loop
 * in signal order. They return 2 for a wrong argument count, 1 for a failure already reported on
 * standard error, and 0 on success.
 */
#include "tools/aectool/SpeechCommands.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "media_processor/algorithm/audio/aec/common/ResidualCrest.h"
#include "media_processor/algorithm/audio/aec/common/SpeechGate.h"
#include "media_processor/algorithm/audio/aec/common/TonalDetector.h"
#include "tools/aectool/ResamplePath.h"
#include "tools/aectool/Wav.h"
#include "tools/aectool/WavInput.h"

namespace aectool {
namespace {

constexpr uint32_t kSpeechRate = 48000;
// At 48 kHz this is 20 ms, and the 6:1 converter turns it into 160 samples at 8 kHz.
constexpr int kSpeechFrame = 960;

}  // namespace

int RunSpeech(int argc, char** argv) {
  if (argc != 1) {
    std::fprintf(stderr,
                 "usage: aectool speech in.wav\n"
                 "  per 20 ms frame of 48 kHz mono: the capture path's tonal detector at 8 kHz\n"
                 "  (speech, level), the output gate's fixed-point tonal detector (strong, onset,\n"
                 "  weak, as of the frame's second half), its strong, quiet and onset flags, and\n"
                 "  the residual crest flag\n");
    return 2;
  }
  WavAudio input;
  if (!ReadMonoWav(argv[0], kSpeechRate, &input)) return 1;
  std::string error;
  std::unique_ptr<ResamplePath> to8k = ResamplePath::Create(48000, 8000, &error);
  if (!to8k) {
    std::fprintf(stderr, "aectool: %s\n", error.c_str());
    return 1;
  }
  auto tonal = std::make_unique<TonalDetectorState>();
  TonalDetector_Create(tonal.get());
  // The gate is enabled on a copy of each frame: only its detectors are read.
  auto gate = std::make_unique<SpeechGate>();
  SpeechGate_Init(gate.get());
  SpeechGate_SetEnable(gate.get(), 1);
  auto crest = std::make_unique<ResidualCrestState>();
  ResidualCrest_Init(crest.get());
  const int16_t comfort[SPEECH_GATE_HALF] = {};
  std::printf("frame time tonal level fx_strong fx_onset fx_weak strong quiet onset crest\n");
  // A partial frame at the end is left out: 2000 samples give two rows, and the last 80 are not
  // examined.
  const size_t frames = input.samples.size() / kSpeechFrame;
  for (size_t f = 0; f < frames; ++f) {
    const int16_t* frame = &input.samples[f * kSpeechFrame];
    int16_t low[160];
    // 960 inputs are 80 whole blocks of 12, so the 160 outputs fill low exactly.
    to8k->Run(frame, kSpeechFrame, low);
    uint8_t speech = 0;
    float level = 0.0f;
    TonalDetector_Process(tonal.get(), low, 160, &speech, &level);
    // The gate gets a writable copy because it works in place; the crest detector below must still
    // see the unchanged frame.
    int16_t copy[kSpeechFrame];
    std::copy(frame, frame + kSpeechFrame, copy);
    // The gate takes half a frame per call, so both halves must go through, in order, before its
    // fields are read for the row.
    SpeechGate_Process(gate.get(), copy, comfort);
    SpeechGate_Process(gate.get(), copy + SPEECH_GATE_HALF, comfort);
    const int crestFlag = ResidualCrest_Detect(crest.get(), frame);
    const TonalResult& fx = gate->tonalResult;
    // Time is the start of the frame, so frame 50 prints 1.00. The onset column reduces a hold
    // counter to 0 or 1.
    std::printf("%zu %.2f %d %.0f %d %d %d %d %d %d %d\n", f, double(f) * 0.02, speech, double(level), fx.strong,
                fx.onset, fx.weak, gate->detector.strong, gate->detector.quiet, gate->detector.onsetHold > 0 ? 1 : 0,
                crestFlag);
  }
  return 0;
}

int RunGate(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr,
                 "usage: aectool gate in.wav comfort.wav out.wav\n"
                 "  48 kHz mono through the output speech gate, comfort.wav (48 kHz mono,\n"
                 "  repeated as needed) standing in for the comfort noise\n");
    return 2;
  }
  WavAudio input, comfort;
  if (!ReadMonoWav(argv[0], kSpeechRate, &input) || !ReadMonoWav(argv[1], kSpeechRate, &comfort)) return 1;
  // An empty comfort file would make the wrap-around below a remainder by zero.
  if (comfort.samples.empty()) {
    std::fprintf(stderr, "aectool: %s holds no samples\n", argv[1]);
    return 1;
  }
  auto gate = std::make_unique<SpeechGate>();
  SpeechGate_Init(gate.get());
  SpeechGate_SetEnable(gate.get(), 1);
  // Only whole halves are processed, so the output may be shorter than the input by less than
  // SPEECH_GATE_HALF samples.
  std::vector<int16_t> out(input.samples.size() / SPEECH_GATE_HALF * SPEECH_GATE_HALF);
  size_t comfortAt = 0;
  for (size_t at = 0; at < out.size(); at += SPEECH_GATE_HALF) {
    int16_t noise[SPEECH_GATE_HALF];
    for (int16_t& sample : noise) {
      sample = comfort.samples[comfortAt];
      // The position carries over from one half to the next, so the noise runs on without
      // restarting. Three samples would be read as 0, 1, 2, 0, 1 and so on.
      comfortAt = (comfortAt + 1) % comfort.samples.size();
    }
    // The gate changes its buffer in place, so the input is first copied to its spot in the
    // output.
    std::copy(&input.samples[at], &input.samples[at] + SPEECH_GATE_HALF, &out[at]);
    SpeechGate_Process(gate.get(), &out[at], noise);
  }
  std::string error;
  if (!WriteWav(argv[2], WavAudio{kSpeechRate, 1, out}, &error)) {
    std::fprintf(stderr, "aectool: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace aectool
