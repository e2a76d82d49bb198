/*
 * Converts between 16-bit PCM WAV images and WavAudio. ParseWav walks the chunks of an image in
 * memory and MakeWav builds one with a 44-byte header; ReadWav and WriteWav add the file access
 * around them. Failures come back as false with a reason, which does not always include the path.
 */
#include "tools/aectool/Wav.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace aectool {
namespace {

// Builds the value byte by byte, so the host's byte order does not matter: 44 AC 00 00 in hex is
// 44100. The top byte is made unsigned before the shift, because 0x80 and up would not fit a
// signed int.
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

void PutLe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void PutLe16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void PutTag(std::vector<uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(tag[i]));
}

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// What writers that cannot seek back put as the data size (sox and espeak-ng 0x7FFFF000,
// ffmpeg 0xFFFFFFFF): the samples run to the end of the file.
constexpr uint32_t kStreamedDataSize = 0x7FFFF000;

}  // namespace

// Stops at the first data chunk, and the format chunk must come before it. Use out only after a
// true result, since its format fields are filled in before they are checked.
bool ParseWav(const uint8_t* bytes, size_t size, WavAudio* out, std::string* reason) {
  if (size < 12 || memcmp(bytes, "RIFF", 4) != 0 || memcmp(bytes + 8, "WAVE", 4) != 0) {
    *reason = "not a RIFF WAVE file";
    return false;
  }
  bool haveFormat = false;
  size_t at = 12;
  // The pad byte of an odd last chunk can put at one past the end, so at <= size is tested before
  // the unsigned subtraction.
  while (at <= size && size - at >= 8) {
    const uint8_t* chunk = bytes + at;
    const size_t body = at + 8;
    const uint32_t declared = Le32(chunk + 4);
    // The declared length is cut to the bytes present, so no chunk is read beyond the image.
    const size_t length = std::min<size_t>(declared, size - body);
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
      // A declared 1000 bytes with 600 present is refused, while 0xFFFFFFFF with 600 present is a
      // streamed file and gives 300 samples.
      if (length < declared && declared < kStreamedDataSize) {
        *reason = "cut short: its data chunk holds " + std::to_string(declared) + " bytes, the file " +
                  std::to_string(length);
        return false;
      }
      // An odd last byte is dropped. The count covers all channels, so 300 samples in stereo are
      // 150 per channel.
      out->samples.resize(length / 2);
      for (size_t i = 0; i < out->samples.size(); ++i) out->samples[i] = int16_t(Le16(bytes + body + 2 * i));
      return true;
    }
    // Chunks start at even offsets: a body of 5 bytes takes up 6.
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
  // A path that opens but fails to read (a directory, an I/O error) throws from the
  // stream buffer.
  std::vector<uint8_t> bytes;
  try {
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    *reason = "cannot read " + path;
    return false;
  }
  // An empty file arrives with size 0, and ParseWav's size test rejects it before touching the
  // pointer.
  return ParseWav(bytes.data(), bytes.size(), out, reason);
}

std::vector<uint8_t> MakeWav(const WavAudio& audio) {
  const uint32_t dataBytes = uint32_t(audio.samples.size() * 2);
  std::vector<uint8_t> file;
  file.reserve(44 + dataBytes);
  PutTag(file, "RIFF");
  // The RIFF size leaves out its own tag and size field, so it is 44 - 8 = 36 plus the data. For
  // 480 mono samples that is 996, in a file of 1004 bytes.
  PutLe32(file, 36 + dataBytes);
  PutTag(file, "WAVE");
  PutTag(file, "fmt ");
  PutLe32(file, 16);
  PutLe16(file, kFormatPcm);
  PutLe16(file, audio.channels);
  PutLe32(file, audio.sampleRate);
  // Bytes per second, then bytes per sample of all channels together: 96000 and 2 for 48 kHz mono.
  PutLe32(file, audio.sampleRate * audio.channels * 2);
  PutLe16(file, uint16_t(audio.channels * 2));
  PutLe16(file, 16);
  PutTag(file, "data");
  PutLe32(file, dataBytes);
  for (int16_t sample : audio.samples) PutLe16(file, uint16_t(sample));
  return file;
}

bool WriteWav(const std::string& path, const WavAudio& audio, std::string* reason) {
  const std::vector<uint8_t> file = MakeWav(audio);
  // Truncates an existing file. A failed open leaves the stream in a failed state, so the one
  // check after close covers opening, writing and closing.
  std::ofstream outFile(path, std::ios::binary | std::ios::trunc);
  outFile.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  // A short file sits in the stream's buffer until it is closed: only then is a failed write seen.
  outFile.close();
  if (!outFile) {
    *reason = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace aectool
