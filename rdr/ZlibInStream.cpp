/*
 * Readers take inflated bytes from a fixed block; when it runs short, overrun moves the unread
 * part to the front and calls decompress until one item fits. decompress advances the source's own
 * ptr and counts compressedLeft down, so the source stands right behind the item once that reaches
 * 0. Call setSource before reading an item and reset after it.
 */
#include "rdr/ZlibInStream.h"

#include <zlib.h>

#include <cstring>

namespace rdr {

namespace {
constexpr size_t kDefaultZlibInBuf = 16384;
}

ZlibInStream::ZlibInStream(size_t bufSize_) : bufSize(bufSize_ ? bufSize_ : kDefaultZlibInBuf), zs(new z_stream) {
  // Zeroed allocator fields make zlib use its own default allocator.
  std::memset(zs.get(), 0, sizeof(z_stream));
  if (inflateInit_(zs.get(), "1.1.4", int(sizeof(z_stream))) != Z_OK)
    throw Exception("ZlibInStream: inflateInit failed");
  start = new U8[bufSize];
  ptr = end = start;
}

ZlibInStream::~ZlibInStream() {
  delete[] start;
  inflateEnd(zs.get());
}

void ZlibInStream::setSource(InStream* is, size_t bytesIn) {
  underlying = is;
  compressedLeft = bytesIn;
  // Inflated bytes of the previous item that nobody read are dropped here.
  offset += size_t(ptr - start);
  ptr = end = start;
}

void ZlibInStream::reset() {
  offset += size_t(ptr - start);
  ptr = end = start;
  // The rest must be inflated, not just skipped, because later items may refer back to this data
  // through the shared inflate state.
  while (compressedLeft > 0) {
    if (!decompress()) throw EndOfStream();
    offset += size_t(end - start);
    ptr = end = start;
  }
  underlying = nullptr;
}

bool ZlibInStream::decompress() {
  if (!underlying) throw Exception("ZlibInStream overrun: no underlying stream");
  if (compressedLeft == 0) return false;
  // Throws EndOfStream when the source holds no more bytes.
  underlying->check(1);
  size_t avail = size_t(underlying->end - underlying->ptr);
  // The source may already hold bytes of the next message, which must not reach inflate.
  if (avail > compressedLeft) avail = compressedLeft;
  if (streamEnded) {
    // Bytes after the end of a finished stream carry nothing: drop them.
    underlying->ptr += avail;
    compressedLeft -= avail;
    return true;
  }
  U8* const bufferEnd = start + bufSize;
  zs->next_out = const_cast<U8*>(end);
  zs->avail_out = uInt(bufferEnd - end);
  zs->next_in = const_cast<U8*>(underlying->ptr);
  zs->avail_in = uInt(avail);
  const int rc = inflate(zs.get(), Z_SYNC_FLUSH);
  if (rc == Z_STREAM_END) {
    streamEnded = true;
  } else if (rc != Z_OK) {
    throw Exception("ZlibInStream: inflate failed");
  }
  // inflate may stop early when the block is full, so only what it really took is charged to the
  // item.
  const size_t consumed = avail - zs->avail_in;
  compressedLeft -= consumed;
  underlying->ptr += consumed;
  end = zs->next_out;
  return true;
}

size_t ZlibInStream::overrun(size_t itemSize, size_t nItems) {
  if (itemSize > bufSize) throw Exception("ZlibInStream overrun: max itemSize exceeded");
  if (!underlying) throw Exception("ZlibInStream overrun: no underlying stream");
  const size_t unread = size_t(end - ptr);
  U8* const mutableStart = start;
  if (unread > 0) std::memmove(mutableStart, ptr, unread);
  offset += size_t(ptr - start);
  ptr = start;
  end = start + unread;
  // One step can take input without yielding output, hence a loop rather than a single call.
  while (size_t(end - ptr) < itemSize) {
    if (!decompress()) throw EndOfStream();
  }
  const size_t fit = size_t(end - ptr) / itemSize;
  return nItems < fit ? nItems : fit;
}

}  // namespace rdr
