#include "tools/aectool/Wav.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace aectool {
namespace {

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

void PutLe32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(char(v >> (8 * i)));
}
void PutLe16(std::string& out, uint16_t v) {
  out.push_back(char(v));
  out.push_back(char(v >> 8));
}

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;

}  // namespace

bool ParseWav(const uint8_t* bytes, size_t size, WavAudio* out, std::string* reason) {
  if (size < 12 || memcmp(bytes, "RIFF", 4) != 0 || memcmp(bytes + 8, "WAVE", 4) != 0) {
    *reason = "not a RIFF WAVE file";
    return false;
  }
  bool haveFormat = false;
  size_t at = 12;
  while (at <= size && size - at >= 8) {
    const uint8_t* chunk = bytes + at;
    const size_t body = at + 8;
    const size_t length = std::min<size_t>(Le32(chunk + 4), size - body);
    if (memcmp(chunk, "fmt ", 4) == 0) {
      if (length < 16) {
        *reason = "format chunk too short";
        return false;
      }
      const uint16_t tag = Le16(bytes + body);
      const uint16_t bits = Le16(bytes + body + 14);
      out->channels = Le16(bytes + body + 2);
      out->sampleRate = Le32(bytes + body + 4);
      if ((tag != kFormatPcm && tag != kFormatExtensible) || bits != 16 || out->channels == 0) {
        *reason = "not 16-bit PCM";
        return false;
      }
      haveFormat = true;
    } else if (memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat) {
        *reason = "data before the format chunk";
        return false;
      }
      out->samples.resize(length / 2);
      if (!out->samples.empty()) memcpy(out->samples.data(), bytes + body, out->samples.size() * 2);
      return true;
    }
    at = body + length + (length & 1);
  }
  *reason = haveFormat ? "no data chunk" : "no format chunk";
  return false;
}

bool ReadWav(const std::string& path, WavAudio* out, std::string* reason) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *reason = "cannot open " + path;
    return false;
  }
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ParseWav(bytes.data(), bytes.size(), out, reason);
}

bool WriteWav(const std::string& path, const WavAudio& audio, std::string* reason) {
  const uint32_t dataBytes = uint32_t(audio.samples.size() * 2);
  std::string file = "RIFF";
  PutLe32(file, 36 + dataBytes);
  file += "WAVEfmt ";
  PutLe32(file, 16);
  PutLe16(file, kFormatPcm);
  PutLe16(file, audio.channels);
  PutLe32(file, audio.sampleRate);
  PutLe32(file, audio.sampleRate * audio.channels * 2);
  PutLe16(file, uint16_t(audio.channels * 2));
  PutLe16(file, 16);
  file += "data";
  PutLe32(file, dataBytes);
  file.append(reinterpret_cast<const char*>(audio.samples.data()), dataBytes);
  std::ofstream outFile(path, std::ios::binary | std::ios::trunc);
  if (!outFile.write(file.data(), std::streamsize(file.size())) || !outFile.flush()) {
    *reason = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace aectool
