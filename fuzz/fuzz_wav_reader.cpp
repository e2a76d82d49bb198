// The WAV reader of aectool over arbitrary files.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/aectool/Wav.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  aectool::WavAudio audio;
  std::string reason;
  aectool::ParseWav(data, size, &audio, &reason);
  return 0;
}
