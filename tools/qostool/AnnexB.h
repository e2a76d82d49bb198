#pragma once
// H.264 Annex-B streams cut into access units: a frame runs from one access-unit
// delimiter (NAL type 9) to the next, so what an encoder writes between two delimiters
// travels as one sample.
#include <cstdint>
#include <string>
#include <vector>

namespace qostool {

struct AnnexBFrame {
  std::vector<uint8_t> bytes;
  bool key = false;  // holds an IDR slice
};

// Frames in stream order; bytes before the first delimiter are dropped.
std::vector<AnnexBFrame> CutAtAccessUnitDelimiters(const std::vector<uint8_t>& stream);
// The whole file, false when it cannot be read.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>* bytes);

}  // namespace qostool
