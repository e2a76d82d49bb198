// WAV files the resampling tool reads: a parsed file's samples are read to the end and
// written back out, and the written image parses to the same audio.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/aectool/WavFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of the exact length, so that a read past the image is caught.
  const std::vector<uint8_t> image(data, data + size);
  WavAudio audio;
  std::string error;
  if (!ParseWav(image.data(), image.size(), &audio, &error)) return 0;
  const std::vector<uint8_t> written = MakeWav(audio);
  WavAudio again;
  if (!ParseWav(written.data(), written.size(), &again, &error) || again.samples != audio.samples ||
      again.rate != audio.rate)
    __builtin_trap();
  return 0;
}
