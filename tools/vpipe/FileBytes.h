#pragma once
// A whole input file in memory, read with one allocation: growing a vector chunk by chunk
// moved and page-faulted hundreds of megabytes of raw frames several times over.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vpipe {

inline bool ReadFileBytes(const std::string& path, std::vector<uint8_t>* out) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  bool ok = std::fseek(file, 0, SEEK_END) == 0;
  const long size = ok ? std::ftell(file) : -1;
  ok = size >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
  if (ok) {
    out->resize(size_t(size));
    ok = std::fread(out->data(), 1, out->size(), file) == out->size();
  }
  std::fclose(file);
  return ok;
}

}  // namespace vpipe
