// aectool: runs blocks of the echo canceller's signal path on files.
//   aectool resample --from RATE --to RATE in.wav out.wav
//   aectool limit in.wav out.wav [--double-talk FROM:TO]
//   aectool bank in.wav out.wav
//   aectool noise in.wav
//   aectool linear [--suppress frames.csv] mic.wav ref.wav out.wav
//   aectool core mic.wav ref.wav out.wav [--csv frames.csv]
//   aectool cancel mic.wav ref.wav out.wav [--state FILE --mic NAME --spk NAME] [--clock-ratio R]
//   aectool fft N
//   aectool speech in.wav
//   aectool gate in.wav comfort.wav out.wav
//   aectool denoise [--tables FILE] in.wav out.wav
//   aectool denoise --features speech.wav noise.wav out.f32
//   aectool pitch in.wav
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "tools/aectool/LimitCommand.h"
#include "tools/aectool/ResamplePath.h"
#include "tools/aectool/BankNoiseCommands.h"
#include "tools/aectool/CancelCommand.h"
#include "tools/aectool/CoreCommand.h"
#include "tools/aectool/DenoiseCommands.h"
#include "tools/aectool/FftCommand.h"
#include "tools/aectool/LinearCommand.h"
#include "tools/aectool/SpeechCommands.h"
#include "tools/aectool/Wav.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: aectool resample --from RATE --to RATE in.wav out.wav\n"
               "       aectool limit in.wav out.wav [--double-talk FROM:TO]\n"
               "       aectool bank in.wav out.wav\n"
               "       aectool noise in.wav\n"
               "       aectool linear [--suppress frames.csv] mic.wav ref.wav out.wav\n"
               "       aectool core mic.wav ref.wav out.wav [--csv frames.csv]\n"
               "       aectool cancel mic.wav ref.wav out.wav [--state FILE --mic NAME --spk NAME]\n"
               "                      [--clock-ratio R]\n"
               "       aectool fft N\n"
               "       aectool speech in.wav\n"
               "       aectool gate in.wav comfort.wav out.wav\n"
               "       aectool denoise [--tables FILE] in.wav out.wav\n"
               "       aectool pitch in.wav\n");
  return 2;
}

int Resample(int argc, char** argv) {
  int from = 0, to = 0;
  const char* files[2] = {nullptr, nullptr};
  int fileCount = 0;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--from") == 0 && i + 1 < argc) from = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--to") == 0 && i + 1 < argc) to = std::atoi(argv[++i]);
    else if (fileCount < 2) files[fileCount++] = argv[i];
    else return Usage();
  }
  if (fileCount != 2) return Usage();
  std::string error;
  std::unique_ptr<ResamplePath> path = ResamplePath::Create(from, to, &error);
  if (!path) {
    std::fprintf(stderr, "aectool: %s\n", error.c_str());
    return 1;
  }
  aectool::WavAudio input;
  if (!aectool::ReadWav(files[0], &input, &error)) {
    std::fprintf(stderr, "aectool: %s: %s\n", files[0], error.c_str());
    return 1;
  }
  if (input.channels != 1) {
    std::fprintf(stderr, "aectool: %s is not mono\n", files[0]);
    return 1;
  }
  if (input.sampleRate != uint32_t(from)) {
    std::fprintf(stderr, "aectool: %s is at %u Hz, not %d Hz\n", files[0], input.sampleRate, from);
    return 1;
  }
  const aectool::WavAudio output{uint32_t(to), 1, path->Convert(input.samples)};
  if (!aectool::WriteWav(files[1], output, &error)) {
    std::fprintf(stderr, "aectool: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "resample") == 0) return Resample(argc - 2, argv + 2);
  if (argc >= 2 && std::strcmp(argv[1], "limit") == 0) return aectool::RunLimit(argc - 2, argv + 2);
  if (argc >= 2 && std::strcmp(argv[1], "bank") == 0) return aectool::RunBank(argc - 2, argv + 2);
  if (argc >= 2 && std::strcmp(argv[1], "noise") == 0) return aectool::RunNoise(argc - 2, argv + 2);
  if (argc >= 2 && std::strcmp(argv[1], "linear") == 0) return aectool::RunLinear(argc - 2, argv + 2);
  if (argc >= 2 && std::strcmp(argv[1], "core") == 0) return aectool::RunCore(argc - 2, argv + 2);
  if (argc >= 2 && std::strcmp(argv[1], "cancel") == 0) return aectool::RunCancel(argc - 2, argv + 2);
  if (argc >= 2 && std::strcmp(argv[1], "fft") == 0) return aectool::RunFft(argc - 2, argv + 2);
  if (argc >= 2 && std::strcmp(argv[1], "speech") == 0) return aectool::RunSpeech(argc - 2, argv + 2);
  if (argc >= 2 && std::strcmp(argv[1], "gate") == 0) return aectool::RunGate(argc - 2, argv + 2);
  if (argc >= 2 && std::strcmp(argv[1], "denoise") == 0) return aectool::RunDenoise(argc - 2, argv + 2);
  if (argc >= 2 && std::strcmp(argv[1], "pitch") == 0) return aectool::RunPitch(argc - 2, argv + 2);
  return Usage();
}
