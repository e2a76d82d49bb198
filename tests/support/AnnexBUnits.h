#pragma once
// Cuts an H.264 Annex B stream of one slice per picture (as ffmpeg's libx264 makes test
// clips) into access units: the parameter sets and SEI ahead of a slice go with it.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testsupport {

struct AccessUnit {
  std::vector<uint8_t> bytes;  // Annex B, start codes included
  bool key = false;
};

inline std::vector<AccessUnit> AccessUnitsOf(const std::vector<uint8_t>& stream) {
  std::vector<size_t> starts;  // of each start code
  for (size_t i = 0; i + 3 <= stream.size(); ++i) {
    if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1) {
      starts.push_back(i > 0 && stream[i - 1] == 0 ? i - 1 : i);
      i += 2;
    }
  }
  std::vector<AccessUnit> units;
  AccessUnit unit;
  for (size_t n = 0; n < starts.size(); ++n) {
    const size_t begin = starts[n];
    const size_t end = n + 1 < starts.size() ? starts[n + 1] : stream.size();
    const size_t header = stream[begin + 2] == 1 ? begin + 3 : begin + 4;
    if (header >= end) continue;
    const int type = stream[header] & 0x1F;
    unit.bytes.insert(unit.bytes.end(), stream.begin() + long(begin), stream.begin() + long(end));
    if (type == 1 || type == 5) {
      unit.key = type == 5;
      units.push_back(std::move(unit));
      unit = AccessUnit{};
    }
  }
  return units;
}

inline std::vector<AccessUnit> AccessUnitsOfFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<uint8_t> stream((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return AccessUnitsOf(stream);
}

}  // namespace testsupport
