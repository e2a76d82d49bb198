#include "tools/audiotool/WavWrite.h"

#include <cstdio>
#include <fstream>

void PutLe(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(char((value >> (8 * i)) & 0xFF));
}

bool SaveWav(const char* path, const WAVEFORMATEX& format, const uint8_t* data, uint32_t bytes) {
  std::string out = "RIFF";
  PutLe(out, 36 + bytes, 4);
  out += "WAVEfmt ";
  PutLe(out, 16, 4);
  PutLe(out, format.wFormatTag, 2);
  PutLe(out, format.nChannels, 2);
  PutLe(out, format.nSamplesPerSec, 4);
  PutLe(out, format.nAvgBytesPerSec, 4);
  PutLe(out, format.nBlockAlign, 2);
  PutLe(out, format.wBitsPerSample, 2);
  out += "data";
  PutLe(out, bytes, 4);
  out.append(reinterpret_cast<const char*>(data), bytes);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << out;
  if (!file) std::fprintf(stderr, "audiotool: cannot write %s\n", path);
  return bool(file);
}
