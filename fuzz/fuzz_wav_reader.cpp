// The WAV reader of aectool over arbitrary files: a parsed file's samples are read to the
// end and written back out, and the written image parses to the same audio.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/aectool/Wav.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of the exact length, so that a read past the image is caught.
  const std::vector<uint8_t> image(data, data + size);
  aectool::WavAudio audio;
  std::string reason;
  if (!aectool::ParseWav(image.data(), image.size(), &audio, &reason)) return 0;
  const std::vector<uint8_t> written = aectool::MakeWav(audio);
  aectool::WavAudio again;
  if (!aectool::ParseWav(written.data(), written.size(), &again, &reason) || again.samples != audio.samples ||
      again.sampleRate != audio.sampleRate || again.channels != audio.channels)
    __builtin_trap();
  return 0;
}
