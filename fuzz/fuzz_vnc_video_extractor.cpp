// What a screen-share host sends through the relay, as the relay's dump reads it: VncData
// media messages of any content, each given as a u16 little-endian length and its bytes.
// The reader joins, skips the opening and takes Video payloads; every length it meets is
// checked, and what it hands out lies within what it was given.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/support/VncVideoExtractor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  testsupport::VncVideoExtractor extractor;
  std::vector<testsupport::VncVideoPayload> out;
  size_t given = 0;
  while (size >= 2) {
    const size_t length = size_t(data[0] | data[1] << 8);
    data += 2;
    size -= 2;
    const size_t take = length < size ? length : size;
    extractor.Feed(data, take, &out);
    given += take;
    data += take;
    size -= take;
  }
  size_t taken = 0;
  for (const auto& p : out) taken += p.data.size();
  if (taken > given) __builtin_trap();
  return 0;
}
