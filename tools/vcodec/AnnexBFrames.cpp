#include "tools/vcodec/AnnexBFrames.h"

namespace vcodec {

namespace {

// The offset of the next 00 00 01 at or after `from`, or `size`.
size_t NextStartCode(const uint8_t* data, size_t size, size_t from) {
  for (size_t i = from; i + 3 <= size; ++i) {
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) return i;
  }
  return size;
}

}  // namespace

std::vector<Span> SplitPictures(const uint8_t* data, size_t size) {
  std::vector<Span> spans;
  size_t start = 0;
  bool sliceSeen = false;
  for (size_t code = NextStartCode(data, size, 0); code < size; code = NextStartCode(data, size, code + 3)) {
    const size_t header = code + 3;
    if (header >= size) break;
    const int type = data[header] & 0x1F;
    // first_mb_in_slice is ue(v): 0 codes as a single 1 bit.
    const bool firstSlice = (type == 1 || type == 5) && header + 1 < size && (data[header + 1] & 0x80) != 0;
    const bool opensPicture = type == 6 || type == 7 || type == 8 || type == 9 || firstSlice;
    if (opensPicture && sliceSeen) {
      // A four-byte start code's leading zero belongs to the next picture.
      const size_t end = code > start && data[code - 1] == 0 ? code - 1 : code;
      spans.push_back({start, end - start});
      start = end;
      sliceSeen = false;
    }
    if (type >= 1 && type <= 5) sliceSeen = true;
  }
  if (start < size) spans.push_back({start, size - start});
  return spans;
}

}  // namespace vcodec
