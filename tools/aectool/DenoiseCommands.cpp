#include "tools/aectool/DenoiseCommands.h"

#include <cstdio>
#include <string>

#include "media_processor/algorithm/audio/aec/common/RnnDenoise.h"
#include "media_processor/algorithm/audio/aec/common/RnnPitchAnalysis.h"
#include "tools/aectool/Wav.h"

namespace aectool {
namespace {

constexpr uint32_t kDenoiseRate = 48000;

bool ReadDenoiseInput(const char* path, WavAudio* audio) {
  std::string error;
  if (!ReadWav(path, audio, &error)) {
    std::fprintf(stderr, "aectool: %s: %s\n", path, error.c_str());
    return false;
  }
  if (audio->channels != 1 || audio->sampleRate != kDenoiseRate) {
    std::fprintf(stderr, "aectool: %s is not 48000 Hz mono\n", path);
    return false;
  }
  return true;
}

}  // namespace

int RunDenoise(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr,
                 "usage: aectool denoise in.wav out.wav\n"
                 "  runs the capture path's noise suppressor on a 48 kHz mono file\n");
    return 2;
  }
  WavAudio audio;
  if (!ReadDenoiseInput(argv[0], &audio)) return 1;
  RnnDenoiseState* state = RnnDenoise_Create();
  if (state == nullptr) {
    std::fprintf(stderr, "aectool: the noise suppressor could not be set up\n");
    return 1;
  }
  const size_t length = audio.samples.size();
  audio.samples.resize((length + RNN_PITCH_FRAME - 1) / RNN_PITCH_FRAME * RNN_PITCH_FRAME);
  for (size_t at = 0; at < audio.samples.size(); at += RNN_PITCH_FRAME)
    RnnDenoiseFrame(state, &audio.samples[at], RNN_PITCH_FRAME * 2, &audio.samples[at]);
  RnnDenoise_Destroy(state);
  audio.samples.resize(length);
  std::string error;
  if (!WriteWav(argv[1], audio, &error)) {
    std::fprintf(stderr, "aectool: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

int RunPitch(int argc, char** argv) {
  if (argc != 1) {
    std::fprintf(stderr,
                 "usage: aectool pitch in.wav\n"
                 "  prints the noise suppressor's pitch period (48 kHz samples) and gain per\n"
                 "  960-sample frame of a 48 kHz mono file as CSV\n");
    return 2;
  }
  WavAudio audio;
  if (!ReadDenoiseInput(argv[0], &audio)) return 1;
  RnnPitchAnalysis analysis;
  RnnPitchAnalysis_Init(&analysis);
  float frame[RNN_PITCH_FRAME];
  std::printf("frame,period,gain\n");
  for (size_t at = 0, index = 0; at + RNN_PITCH_FRAME <= audio.samples.size(); at += RNN_PITCH_FRAME, ++index) {
    for (int n = 0; n < RNN_PITCH_FRAME; ++n) frame[n] = float(audio.samples[at + size_t(n)]);
    RnnPitchAnalysis_Frame(frame, &analysis);
    std::printf("%zu,%d,%.4f\n", index, analysis.period, double(analysis.gain));
  }
  return 0;
}

}  // namespace aectool
