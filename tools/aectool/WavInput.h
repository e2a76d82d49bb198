#pragma once
// A command's input file: 16-bit PCM WAV, mono, at the rate its block runs at.
#include <cstdint>

#include "tools/aectool/Wav.h"

namespace aectool {

// False, with the reason on standard error, when the file cannot be read or is not mono
// at `rate`.
bool ReadMonoWav(const char* path, uint32_t rate, WavAudio* audio);

}  // namespace aectool
