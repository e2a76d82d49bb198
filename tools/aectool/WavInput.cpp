/*
 * Reads a WAV file through ReadWav and then insists on one channel at exactly the given rate,
 * since nothing here resamples or mixes down; each failure prints one line.
 */
#include "tools/aectool/WavInput.h"

#include <cstdio>
#include <string>

namespace aectool {

bool ReadMonoWav(const char* path, uint32_t rate, WavAudio* audio) {
  std::string error;
  if (!ReadWav(path, audio, &error)) {
    std::fprintf(stderr, "aectool: %s: %s\n", path, error.c_str());
    return false;
  }
  if (audio->channels != 1 || audio->sampleRate != rate) {
    std::fprintf(stderr, "aectool: %s is not %u Hz mono (%u Hz, %u channels)\n", path, unsigned(rate),
                 unsigned(audio->sampleRate), unsigned(audio->channels));
    return false;
  }
  return true;
}

}  // namespace aectool
