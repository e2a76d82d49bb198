#pragma once
// PCM WAV files of 16-bit samples: the reader takes what sox, espeak-ng and ffmpeg write
// (RIFF chunks in any order, odd chunks padded, the data size of a streamed file taken
// as "to the end") and refuses everything else, a file cut short included, with a reason.
#include <cstdint>
#include <string>
#include <vector>

namespace aectool {

struct WavAudio {
  uint32_t sampleRate = 0;
  uint16_t channels = 0;
  std::vector<int16_t> samples;  // interleaved
};

// False with *reason on a file that is not 16-bit PCM WAV.
bool ParseWav(const uint8_t* bytes, size_t size, WavAudio* out, std::string* reason);
bool ReadWav(const std::string& path, WavAudio* out, std::string* reason);
// The image of a 16-bit PCM WAV file holding `audio`.
std::vector<uint8_t> MakeWav(const WavAudio& audio);
bool WriteWav(const std::string& path, const WavAudio& audio, std::string* reason);

}  // namespace aectool
