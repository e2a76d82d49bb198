#pragma once
// Writes a canonical 44-byte RIFF WAVE file with a PCM "fmt " chunk: Open reserves the
// header, the owner appends samples, Finish fills the header from the stored format and
// the file length. One thread at a time.
#include <cstdint>
#include <cstdio>
#include <string>

struct WaveFormat {
  uint16_t formatTag = 1;  // PCM
  uint16_t channels = 1;
  uint32_t samplesPerSec = 16000;
  uint32_t avgBytesPerSec = 32000;
  uint16_t bitsPerSample = 16;
};

class WaveFileWriter {
 public:
  WaveFileWriter() = default;
  ~WaveFileWriter();
  WaveFileWriter(const WaveFileWriter&) = delete;
  WaveFileWriter& operator=(const WaveFileWriter&) = delete;

  // Creates or truncates path (native) and writes 44 zero bytes; false when it cannot.
  bool Open(const std::string& path);
  // Appends sample data; false when nothing is open or the write fails.
  bool Write(const void* data, size_t bytes);
  // Writes the header and closes; false when nothing was open or a write failed.
  bool Finish();

  WaveFormat m_format;

 private:
  std::FILE* m_file = nullptr;
};
