/*
 * Splits an H.264 byte stream into frames by first indexing its NAL units and then walking that
 * index, and reads whole files into memory.
 */
#include "tools/qostool/AnnexB.h"

#include <fstream>
#include <iterator>

namespace qostool {

namespace {

constexpr uint8_t kNalIdr = 5;
constexpr uint8_t kNalDelimiter = 9;

struct NalStart {
  size_t code;     // where its start code begins
  size_t payload;  // its header byte
};

// Every NAL unit start, 3- or 4-byte start codes alike.
std::vector<NalStart> FindNalUnits(const std::vector<uint8_t>& s) {
  std::vector<NalStart> starts;
  // The bound leaves room for a header byte, so a start code that ends the stream is ignored. For
  // 00 00 00 01 09 the match is at i = 1, giving code 0 and payload 4.
  for (size_t i = 0; i + 3 < s.size(); ++i) {
    if (s[i] != 0 || s[i + 1] != 0 || s[i + 2] != 1) continue;
    const size_t code = i > 0 && s[i - 1] == 0 ? i - 1 : i;
    starts.push_back({code, i + 3});
    i += 2;
  }
  return starts;
}

}  // namespace

std::vector<AnnexBFrame> CutAtAccessUnitDelimiters(const std::vector<uint8_t>& stream) {
  std::vector<AnnexBFrame> frames;
  const std::vector<NalStart> nals = FindNalUnits(stream);
  // Starts at the end so that close() adds nothing until a delimiter has set a real start.
  size_t frameStart = stream.size();
  bool key = false;
  auto close = [&](size_t end) {
    if (frameStart >= end) return;
    frames.push_back({std::vector<uint8_t>(stream.begin() + long(frameStart), stream.begin() + long(end)), key});
  };
  for (const NalStart& nal : nals) {
    const uint8_t type = stream[nal.payload] & 0x1f;
    if (type == kNalDelimiter) {
      // Must run before the two resets below, because close() reads both for the frame that ends
      // here.
      close(nal.code);
      frameStart = nal.code;
      key = false;
    } else if (type == kNalIdr) {
      key = true;
    }
  }
  close(stream.size());
  return frames;
}

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>* bytes) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  bytes->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return !file.bad();
}

}  // namespace qostool
