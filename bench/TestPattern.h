#pragma once
// FFmpeg's moving test pattern as raw frames: the input several benchmarks share with
// the peer programs they are measured against.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace bench {

// Writes `frames` frames of testsrc2 at width x height in the given FFmpeg pixel format
// (e.g. "yuv420p", "bgra") to path; false when ffmpeg fails.
inline bool WriteTestPattern(const std::string& path, int width, int height, int frames, const char* pixelFormat) {
  const std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=s=" + std::to_string(width) + "x" +
                              std::to_string(height) + ":r=30 -frames:v " + std::to_string(frames) + " -pix_fmt " +
                              pixelFormat + " -f rawvideo " + path;
  return std::system(command.c_str()) == 0;
}

inline std::vector<uint8_t> ReadAll(const std::string& path) {
  std::vector<uint8_t> bytes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return bytes;
  uint8_t chunk[1 << 16];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  std::fclose(file);
  return bytes;
}

}  // namespace bench
