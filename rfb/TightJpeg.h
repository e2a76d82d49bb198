#pragma once
// libjpeg compression and decompression state owned by one Tight encoder or decoder:
// nothing is process-wide, and libjpeg's errors come back as a false result instead of
// ending the process, so connections on several threads may use JPEG at once.
#include <cstddef>
#include <memory>

#include "rdr/types.h"

namespace rfb {

class TightJpegCompressor {
 public:
  TightJpegCompressor();
  ~TightJpegCompressor();
  TightJpegCompressor(const TightJpegCompressor&) = delete;
  TightJpegCompressor& operator=(const TightJpegCompressor&) = delete;
  // rgb: w x h pixels of R, G, B bytes. Writes a baseline JPEG of quality into dest;
  // false (and *length undefined) when it needs more than room bytes or libjpeg fails.
  bool compress(const rdr::U8* rgb, int w, int h, int quality, rdr::U8* dest, size_t room, size_t* length);

 private:
  struct State;
  std::unique_ptr<State> state;
};

class TightJpegDecompressor {
 public:
  TightJpegDecompressor();
  ~TightJpegDecompressor();
  TightJpegDecompressor(const TightJpegDecompressor&) = delete;
  TightJpegDecompressor& operator=(const TightJpegDecompressor&) = delete;
  // Decodes data into rgb (w x h x 3 bytes); false, without reading past data + length,
  // when the picture is not exactly w x h with three components or is malformed.
  bool decompress(const rdr::U8* data, size_t length, int w, int h, rdr::U8* rgb);

 private:
  struct State;
  std::unique_ptr<State> state;
};

}  // namespace rfb
