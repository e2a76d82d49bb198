#pragma once
// Tight (7): solid areas as fills, the rest cut into subrectangles of at most 2,048
// pixels wide and 65,536 pixels, each sent as a fill, a two-colour bitmap, indexed
// colours, JPEG (smooth pictures, for a client that named a quality level) or full
// colour, over four zlib streams that live as
// long as the encoder. Compression 9, quality 6 and LastRect are fixed. Each body is
// built whole before its rectangle header is written; a zlib failure throws.
#include <vector>

#include "rdr/MemOutStream.h"
#include "rdr/types.h"
#include "rfb/Encoder.h"
#include "rfb/PixelFormat.h"
#include "rfb/TightJpeg.h"

typedef struct z_stream_s z_stream;

namespace rfb {

class vncEncodeTight : public Encoder {
 public:
  static Encoder* create(SMsgWriter* writer) { return new vncEncodeTight(writer); }
  ~vncEncodeTight() override;
  bool writeRect(const Rect& r, ImageGetter* ig, Rect* actual) override;
  // 0 from 4,096 pixels up: the solid-area search decides, and the update ends with
  // LastRect.
  int numCodedRects(const Rect& r) override { return codedRects(r); }
  static int codedRects(const Rect& r);

 private:
  explicit vncEncodeTight(SMsgWriter* writer_);

  void encodeArea(int x, int y, int w, int h);
  void simpleSplit(int x, int y, int w, int h);
  bool solidTile(int x, int y, int w, int h, rdr::U32* colour, bool needSame);
  void bestSolidArea(int x, int y, int w, int h, rdr::U32 colour, int* wBest, int* hBest);
  void extendSolidArea(int x, int y, int w, int h, rdr::U32 colour, int* cx, int* cy, int* cw, int* ch);
  void sendSolid(int x, int y, int w, int h, rdr::U32 colour);
  void sendSubrect(int x, int y, int w, int h);

  template <class T>
  void countColours(const T* buf, int n, int maxColours);
  bool paletteInsert(rdr::U32 value, int count, int maxColours);
  int paletteIndex(rdr::U32 value) const;
  int paletteHash(rdr::U32 value) const;

  template <class T>
  bool smooth(const T* buf, int w, int h);

  // Appends v as a TPIXEL.
  void writeTPixel(rdr::U32 native);
  void sendFullColour(int w, int h);
  void sendMono(int w, int h);
  void sendIndexed(int w, int h);
  bool sendJpeg(int w, int h);
  void compressData(int stream, const rdr::U8* data, size_t length);
  void writeCompactLength(size_t length);
  rdr::U32 pixelAt(const rdr::U8* p) const;

  SMsgWriter* writer;
  PixelFormat pf;
  int bytesPerPixel = 0;
  bool mode24 = false;
  // Lossy pictures only for a client that named a quality level; others get them exact.
  bool jpegAllowed = false;
  // The client-format frame image the rectangle is read into, and its row stride.
  rdr::U8* frame = nullptr;
  int frameStride = 0;
  // One subrectangle's pixels as contiguous rows, and its body before it is sent.
  std::vector<rdr::U8> pixels;
  std::vector<rdr::U8> data;
  std::vector<rdr::U8> zout;
  rdr::MemOutStream body;

  z_stream* zs[4] = {};
  int zsLevel[4] = {};

  // The colour count of the current subrectangle: 0 none (too many), 1 solid,
  // 2 background and foreground, more: the palette sorted by count.
  int numColours = 0;
  rdr::U32 monoBackground = 0, monoForeground = 0;
  struct PaletteNode {
    rdr::U32 value;
    int count;
    int next;
    int pos;
  };
  PaletteNode nodes[256];
  int order[256];
  int heads[256];

  TightJpegCompressor jpeg;
};

}  // namespace rfb
