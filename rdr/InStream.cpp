#include "rdr/InStream.h"

#include <cstring>
#include <memory>

namespace rdr {

size_t InStream::checkedOverrun(size_t itemSize, size_t nItems) {
  const size_t n = overrun(itemSize, nItems);
  // A refill that leaves less than one item would let a reader past end.
  if (n == 0 || size_t(end - ptr) < itemSize) throw EndOfStream();
  return n;
}

char* InStream::readString() {
  const U32 length = readUInt32();
  if (length > maxStringLength) throw Exception("InStream max string length exceeded");
  std::unique_ptr<char[]> text(new char[size_t(length) + 1]);
  readBytes(text.get(), length);
  text[length] = '\0';
  return text.release();
}

void InStream::readBytes(void* data, size_t length) {
  U8* out = static_cast<U8*>(data);
  while (length > 0) {
    const size_t n = check(1, length);
    std::memcpy(out, ptr, n);
    ptr += n;
    out += n;
    length -= n;
  }
}

}  // namespace rdr
