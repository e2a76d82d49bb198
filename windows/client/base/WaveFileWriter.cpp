#include "windows/client/base/WaveFileWriter.h"

#include <cstring>

namespace {

constexpr long kWaveHeaderBytes = 44;

void PutU16(uint8_t* at, uint16_t v) {
  at[0] = uint8_t(v);
  at[1] = uint8_t(v >> 8);
}
void PutU32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = uint8_t(v >> (8 * i));
}

}  // namespace

WaveFileWriter::~WaveFileWriter() {
  if (m_file != nullptr) std::fclose(m_file);
}

bool WaveFileWriter::Open(const std::string& path) {
  if (m_file != nullptr) std::fclose(m_file);
  m_file = std::fopen(path.c_str(), "wb");
  if (m_file == nullptr) return false;
  const uint8_t zeros[kWaveHeaderBytes] = {};
  return std::fwrite(zeros, 1, sizeof zeros, m_file) == sizeof zeros;
}

bool WaveFileWriter::Write(const void* data, size_t bytes) {
  if (m_file == nullptr) return false;
  return std::fwrite(data, 1, bytes, m_file) == bytes;
}

bool WaveFileWriter::Finish() {
  if (m_file == nullptr) return false;
  bool ok = std::fseek(m_file, 0, SEEK_END) == 0;
  const long length = std::ftell(m_file);
  ok = ok && length >= kWaveHeaderBytes;
  uint8_t header[kWaveHeaderBytes] = {};
  std::memcpy(header, "RIFF", 4);
  PutU32(header + 4, uint32_t(length - 8));
  std::memcpy(header + 8, "WAVEfmt ", 8);
  PutU32(header + 16, 16);
  PutU16(header + 20, m_format.formatTag);
  PutU16(header + 22, m_format.channels);
  PutU32(header + 24, m_format.samplesPerSec);
  PutU32(header + 28, m_format.avgBytesPerSec);
  PutU16(header + 32, uint16_t(m_format.channels * m_format.bitsPerSample / 8));
  PutU16(header + 34, m_format.bitsPerSample);
  std::memcpy(header + 36, "data", 4);
  PutU32(header + 40, uint32_t(length - kWaveHeaderBytes));
  ok = ok && std::fseek(m_file, 0, SEEK_SET) == 0 && std::fwrite(header, 1, sizeof header, m_file) == sizeof header;
  ok = std::fclose(m_file) == 0 && ok;
  m_file = nullptr;
  return ok;
}
