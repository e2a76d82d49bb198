#pragma once
// 16-bit mono PCM WAV files, as the resampling tool reads and writes them.
#include <cstdint>
#include <string>
#include <vector>

struct WavAudio {
  int rate = 0;
  std::vector<int16_t> samples;
};

// Parses a RIFF/WAVE image; false (with the reason in `error`) unless it holds 16-bit
// mono PCM with its data chunk inside the image.
bool ParseWav(const uint8_t* data, size_t size, WavAudio* audio, std::string* error);
// The image of a 16-bit mono PCM WAV file.
std::vector<uint8_t> MakeWav(const WavAudio& audio);
