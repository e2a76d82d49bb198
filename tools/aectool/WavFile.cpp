/*
 * A mono-only parser and writer for 16-bit PCM WAV images in memory, with no file access of its
 * own. ParseWav takes each chunk size literally and fails if one runs past the image, and MakeWav
 * writes a fixed 44-byte header followed by the samples. The WavAudio here has a rate but no
 * channel count.
 */
#include "tools/aectool/WavFile.h"

#include <cstring>

namespace {

uint32_t ReadLe32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t ReadLe16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

void PutLe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void PutLe16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

}  // namespace

bool ParseWav(const uint8_t* data, size_t size, WavAudio* audio, std::string* error) {
  if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
    *error = "not a RIFF/WAVE file";
    return false;
  }
  bool haveFormat = false;
  // Skipping an odd chunk's pad byte can leave at beyond size, so the first test guards the
  // subtraction.
  for (size_t at = 12; at <= size && size - at >= 8;) {
    const uint8_t* chunk = data + at;
    const uint32_t length = ReadLe32(chunk + 4);
    // The loop condition guarantees at least 8 bytes after at, so this cannot wrap below zero.
    if (length > size - at - 8) {
      *error = "a chunk runs past the end of the file";
      return false;
    }
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (length < 16) {
        *error = "format chunk too short";
        return false;
      }
      // Offsets count from the chunk's tag, so the 8-byte chunk header is included: the channel
      // count at 10 is byte 2 of the body.
      const uint16_t format = ReadLe16(chunk + 8);
      const uint16_t channels = ReadLe16(chunk + 10);
      const uint16_t bits = ReadLe16(chunk + 22);
      // 0xFFFE is the extensible form sox writes for some files; its sub-format is PCM here.
      if ((format != 1 && format != 0xFFFE) || channels != 1 || bits != 16) {
        *error = "not 16-bit mono PCM";
        return false;
      }
      audio->rate = static_cast<int>(ReadLe32(chunk + 12));
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat) {
        *error = "data before the format chunk";
        return false;
      }
      // Two bytes make a sample, so an odd last byte is ignored.
      audio->samples.resize(length / 2);
      for (size_t i = 0; i < audio->samples.size(); ++i)
        audio->samples[i] = static_cast<int16_t>(ReadLe16(chunk + 8 + 2 * i));
      return true;
    }
    at += 8 + length + (length & 1);
  }
  *error = "no data chunk";
  return false;
}

std::vector<uint8_t> MakeWav(const WavAudio& audio) {
  const uint32_t bytes = static_cast<uint32_t>(audio.samples.size() * 2);
  std::vector<uint8_t> out{'R', 'I', 'F', 'F'};
  PutLe32(out, 36 + bytes);
  // The space after fmt belongs to its four-character tag.
  for (char c : std::string("WAVEfmt ")) out.push_back(uint8_t(c));
  PutLe32(out, 16);
  PutLe16(out, 1);
  PutLe16(out, 1);
  PutLe32(out, static_cast<uint32_t>(audio.rate));
  // One channel of 2 bytes per sample: a rate of 16000 gives 32000 bytes per second.
  PutLe32(out, static_cast<uint32_t>(audio.rate) * 2);
  PutLe16(out, 2);
  PutLe16(out, 16);
  for (char c : std::string("data")) out.push_back(uint8_t(c));
  PutLe32(out, bytes);
  for (int16_t s : audio.samples) PutLe16(out, static_cast<uint16_t>(s));
  return out;
}
