#pragma once
// ZRLE (16): 64 x 64 tiles, each sent solid, packed, run-length or raw, whichever is
// estimated smallest, through one zlib stream that lives as long as the encoder. A
// rectangle whose body would pass zrleMaxLen is cut after a row of tiles.
#include "rdr/MemOutStream.h"
#include "rdr/ZlibOutStream.h"
#include "rfb/Configuration.h"
#include "rfb/Encoder.h"
#include "rfb/ZRLE.h"

namespace rfb {

class ZRLEEncoder : public Encoder {
 public:
  static Encoder* create(SMsgWriter* writer) { return new ZRLEEncoder(writer); }
  // False when only the upper part *actual fitted into one body.
  bool writeRect(const Rect& r, ImageGetter* ig, Rect* actual) override;

  // Read once, when an encoder is made.
  static IntParameter zlibLevel;

 private:
  explicit ZRLEEncoder(SMsgWriter* writer_);
  template <class T>
  bool writeTiles(const Rect& r, ImageGetter* ig, Rect* actual, ZrleCPixel cpx);
  template <class T>
  void writeTile(T* buf, int w, int h, ZrleCPixel cpx);

  SMsgWriter* writer;
  rdr::ZlibOutStream zos;
  rdr::MemOutStream mos;
};

}  // namespace rfb
