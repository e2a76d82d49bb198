#pragma once
// Tight (7): fills, JPEG pictures, and zlib-compressed pixel data through the copy,
// palette or gradient filter, over four inflate streams that live as long as the
// decoder. Every buffer is sized from the rectangle, which the reader has already
// bounded by the frame buffer. Malformed data is BadDataException; a JPEG picture of
// the wrong size is dropped after its bytes were read.
#include <vector>

#include "rdr/types.h"
#include "rfb/Decoder.h"
#include "rfb/PixelFormat.h"
#include "rfb/TightJpeg.h"

typedef struct z_stream_s z_stream;

namespace rdr {
class InStream;
}

namespace rfb {

class vncDecodeTight : public Decoder {
 public:
  static Decoder* create(CMsgReader* reader) { return new vncDecodeTight(reader); }
  ~vncDecodeTight() override;
  void readRect(const Rect& r, CMsgHandler* handler) override;

 private:
  explicit vncDecodeTight(CMsgReader* reader_) : reader(reader_) {}

  rdr::U32 readTPixel(rdr::InStream* is);
  size_t readCompactLength(rdr::InStream* is);
  void readJpeg(const Rect& r, CMsgHandler* handler, rdr::InStream* is);
  // Turns rows of received data into rows of client pixels in out.
  void filterRows(const rdr::U8* in, int rows, rdr::U8* out);
  void gradientRow(const rdr::U8* in, rdr::U8* out);
  void inflateRows(const Rect& r, CMsgHandler* handler, rdr::InStream* is, int stream, size_t rowSize);

  CMsgReader* reader;
  PixelFormat pf;
  int bytesPerPixel = 0;
  bool mode24 = false;
  z_stream* zs[4] = {};

  int filter = 0;
  int width = 0;
  int bitsPerPixel = 0;
  int paletteSize = 0;
  rdr::U32 palette[256] = {};
  // The gradient filter's previous row: three components a pixel.
  std::vector<int> prevRow;
  std::vector<int> thisRow;

  std::vector<rdr::U8> compressed;
  std::vector<rdr::U8> band;
  std::vector<rdr::U8> out;
  std::vector<rdr::U8> rgb;

  TightJpegDecompressor jpeg;
};

}  // namespace rfb
