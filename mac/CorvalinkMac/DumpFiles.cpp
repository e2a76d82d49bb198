#include "mac/CorvalinkMac/DumpFiles.h"

#include <algorithm>
#include <cstring>

namespace corvalinkmac {

namespace {

constexpr size_t kWavHeaderBytes = 44;
const char kFrameMark[] = "FRAME\n";

void Le16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void Le32(uint8_t* p, uint32_t v) {
  Le16(p, v);
  Le16(p + 2, v >> 16);
}

void TellFull(const std::string& path, uint64_t limit) {
  std::fprintf(stderr, "dump: %s reached %llu bytes; nothing more is written to it\n", path.c_str(),
               static_cast<unsigned long long>(limit));
}

std::FILE* CreateFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) std::fprintf(stderr, "dump: %s cannot be written\n", path.c_str());
  return file;
}

}  // namespace

bool Y4mFile::Open(const std::string& path, uint32_t width, uint32_t height, uint64_t limit) {
  Close();
  m_file = CreateFile(path);
  if (!m_file) return false;
  m_path = path;
  m_width = width;
  m_height = height;
  m_limit = limit;
  m_frames = 0;
  m_full = false;
  // The rate is the sender's camera rate, which the stream does not carry; players need one.
  char header[96];
  const int length = std::snprintf(header, sizeof header, "YUV4MPEG2 W%u H%u F15:1 Ip A1:1 C420jpeg\n", width, height);
  m_bytes = std::fwrite(header, 1, size_t(length), m_file);
  return m_bytes == size_t(length);
}

bool Y4mFile::Append(const uint8_t* y, const uint8_t* u, const uint8_t* v) {
  if (!m_file || m_full) return false;
  const size_t luma = size_t(m_width) * m_height;
  const size_t chroma = size_t((m_width + 1) / 2) * ((m_height + 1) / 2);
  const uint64_t frameBytes = sizeof kFrameMark - 1 + luma + 2 * chroma;
  if (m_bytes + frameBytes > m_limit) {
    m_full = true;
    TellFull(m_path, m_limit);
    return false;
  }
  const bool written = std::fwrite(kFrameMark, 1, sizeof kFrameMark - 1, m_file) == sizeof kFrameMark - 1 &&
                       std::fwrite(y, 1, luma, m_file) == luma && std::fwrite(u, 1, chroma, m_file) == chroma &&
                       std::fwrite(v, 1, chroma, m_file) == chroma;
  if (!written) {
    m_full = true;
    std::fprintf(stderr, "dump: writing %s failed; nothing more is written to it\n", m_path.c_str());
    return false;
  }
  m_bytes += frameBytes;
  ++m_frames;
  return true;
}

void Y4mFile::Flush() {
  if (m_file) std::fflush(m_file);
}

void Y4mFile::Close() {
  if (m_file) std::fclose(m_file);
  m_file = nullptr;
}

bool WavFile::Open(const std::string& path, int rate, int channels, uint64_t limit) {
  Close();
  m_file = CreateFile(path);
  if (!m_file) return false;
  m_path = path;
  m_rate = rate;
  m_channels = channels;
  m_limit = limit;
  m_dataBytes = 0;
  m_headerBytes = 0;
  m_full = false;
  return WriteHeader();
}

bool WavFile::WriteHeader() {
  uint8_t header[kWavHeaderBytes];
  std::memcpy(header, "RIFF", 4);
  Le32(header + 4, uint32_t(36 + m_dataBytes));
  std::memcpy(header + 8, "WAVEfmt ", 8);
  Le32(header + 16, 16);
  Le16(header + 20, 1);  // PCM
  Le16(header + 22, uint32_t(m_channels));
  Le32(header + 24, uint32_t(m_rate));
  Le32(header + 28, uint32_t(m_rate * m_channels * 2));
  Le16(header + 32, uint32_t(m_channels * 2));
  Le16(header + 34, 16);
  std::memcpy(header + 36, "data", 4);
  Le32(header + 40, uint32_t(m_dataBytes));
  if (std::fseek(m_file, 0, SEEK_SET) != 0 || std::fwrite(header, 1, sizeof header, m_file) != sizeof header ||
      std::fseek(m_file, 0, SEEK_END) != 0)
    return false;
  m_headerBytes = m_dataBytes;
  return true;
}

bool WavFile::Append(const int16_t* samples, size_t count) {
  if (!m_file || m_full) return false;
  // Whole frames only, so the data stays aligned to the channels.
  const uint64_t room = (m_limit - kWavHeaderBytes - m_dataBytes) / (2 * size_t(m_channels)) * size_t(m_channels);
  const size_t take = size_t(std::min<uint64_t>(count, room));
  // Samples are written as little-endian 16-bit, the machine's order.
  if (take > 0 && std::fwrite(samples, 2, take, m_file) != take) {
    m_full = true;
    std::fprintf(stderr, "dump: writing %s failed; nothing more is written to it\n", m_path.c_str());
    return false;
  }
  m_dataBytes += uint64_t(take) * 2;
  if (take < count) {
    m_full = true;
    TellFull(m_path, m_limit);
    return false;
  }
  return true;
}

void WavFile::Flush() {
  if (!m_file) return;
  if (m_headerBytes != m_dataBytes) WriteHeader();
  std::fflush(m_file);
}

void WavFile::Close() {
  if (!m_file) return;
  Flush();
  std::fclose(m_file);
  m_file = nullptr;
}

}  // namespace corvalinkmac
