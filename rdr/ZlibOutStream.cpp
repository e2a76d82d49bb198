/*
 * Written bytes gather in a block, and deflateBuffered compresses them straight into the sink's
 * own buffer, moving the sink's ptr on. overrun does this without a zlib flush, just to win room,
 * so deflate may keep data back; flush then forces all of it out. The sink itself is not flushed
 * here.
 */
#include "rdr/ZlibOutStream.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>

namespace rdr {

namespace {
constexpr size_t kDefaultZlibOutBuf = 16384;
}

ZlibOutStream::ZlibOutStream(OutStream* os, size_t bufSize_, int compressLevel)
    : underlying(os), bufSize(bufSize_ ? bufSize_ : kDefaultZlibOutBuf), zs(new z_stream) {
  std::memset(zs.get(), 0, sizeof(z_stream));
  if (deflateInit_(zs.get(), compressLevel, "1.1.4", int(sizeof(z_stream))) != Z_OK)
    throw Exception("ZlibOutStream: deflateInit failed");
  start = new U8[bufSize];
  ptr = start;
  end = start + bufSize;
}

ZlibOutStream::~ZlibOutStream() {
  // Nothing may leave a destructor, whatever the sink throws.
  try {
    // With bytes still waiting, this writes to the sink, so the sink must outlive this stream.
    flush();
  } catch (...) {
  }
  delete[] start;
  deflateEnd(zs.get());
}

size_t ZlibOutStream::deflateBuffered(int flushMode) {
  if (!underlying) throw Exception("ZlibOutStream: no underlying stream");
  zs->next_in = start;
  zs->avail_in = uInt(ptr - start);
  do {
    // Each round uses whatever room the sink has. If 10 bytes are free and deflate fills them,
    // avail_out is 0, and the next round has the sink make more room.
    underlying->check(1);
    zs->next_out = underlying->ptr;
    zs->avail_out = uInt(underlying->end - underlying->ptr);
    const int rc = deflate(zs.get(), flushMode);
    underlying->ptr = zs->next_out;
    // No input left and nothing more to write out: deflate has nothing to do.
    if (rc == Z_BUF_ERROR && zs->avail_in == 0) break;
    if (rc != Z_OK) throw Exception("ZlibOutStream: deflate failed");
  } while (zs->avail_out == 0 || (flushMode != Z_NO_FLUSH && zs->avail_in != 0));
  return size_t(zs->next_in - start);
}

void ZlibOutStream::flush() {
  // Nothing new since the last full flush: no bytes at all, and length stays.
  if (ptr == start && !pending) return;
  offset += deflateBuffered(Z_FULL_FLUSH);
  ptr = start;
  pending = false;
}

size_t ZlibOutStream::overrun(size_t itemSize, size_t nItems) {
  if (itemSize > bufSize) throw Exception("ZlibOutStream overrun: max itemSize exceeded");
  while (size_t(end - ptr) < itemSize) {
    const size_t used = size_t(ptr - start);
    const size_t consumed = deflateBuffered(Z_NO_FLUSH);
    // Even when ptr is back at start, deflate may hold input it has not written out; this makes
    // the next flush run anyway.
    pending = true;
    if (consumed < used) {
      std::fprintf(stderr, "z out buf not full, but in data not consumed\n");
      // Input that deflate left moves to the front, so it goes in first next time.
      std::memmove(start, start + consumed, used - consumed);
    }
    offset += consumed;
    ptr = start + (used - consumed);
  }
  const size_t fit = size_t(end - ptr) / itemSize;
  return nItems < fit ? nItems : fit;
}

}  // namespace rdr
