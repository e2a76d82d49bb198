#pragma once
// The files --dump-received writes: a YUV4MPEG2 stream of I420 pictures of one size, and a
// 16-bit PCM WAV file whose header sizes are right after every append, so what was
// written reads whole even when the program ends without closing it. Each stops growing
// at its byte limit, said once on standard error. One thread at a time.
#include <cstdint>
#include <cstdio>
#include <string>

namespace corvalinkmac {

// 2 GiB: a WAV file's sizes are 32-bit, and some readers take them as signed.
constexpr uint64_t kDumpFileLimit = uint64_t(2) << 30;

class Y4mFile {
 public:
  Y4mFile() = default;
  ~Y4mFile() { Close(); }
  Y4mFile(const Y4mFile&) = delete;
  Y4mFile& operator=(const Y4mFile&) = delete;

  bool Open(const std::string& path, uint32_t width, uint32_t height, uint64_t limit = kDumpFileLimit);
  // y, u and v planes of the open size, rows packed. False once the limit is reached or
  // a write failed.
  bool Append(const uint8_t* y, const uint8_t* u, const uint8_t* v);
  void Flush();
  void Close();
  uint64_t frames() const { return m_frames; }
  uint64_t bytes() const { return m_bytes; }

 private:
  FILE* m_file = nullptr;
  std::string m_path;
  uint32_t m_width = 0, m_height = 0;
  uint64_t m_limit = 0, m_bytes = 0, m_frames = 0;
  bool m_full = false;
};

class WavFile {
 public:
  WavFile() = default;
  ~WavFile() { Close(); }
  WavFile(const WavFile&) = delete;
  WavFile& operator=(const WavFile&) = delete;

  bool Open(const std::string& path, int rate, int channels, uint64_t limit = kDumpFileLimit);
  // Interleaved samples; the header's sizes follow at the next Flush.
  bool Append(const int16_t* samples, size_t count);
  // Writes out what was appended and the header's sizes for it.
  void Flush();
  void Close();
  uint64_t samples() const { return m_dataBytes / 2; }

 private:
  bool WriteHeader();

  FILE* m_file = nullptr;
  std::string m_path;
  int m_rate = 0, m_channels = 0;
  uint64_t m_limit = 0, m_dataBytes = 0, m_headerBytes = 0;
  bool m_full = false;
};

}  // namespace corvalinkmac
