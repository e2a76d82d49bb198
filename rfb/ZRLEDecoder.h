#pragma once
// ZRLE (16): reads a rectangle's compressed body whole, then inflates it tile by tile
// through one zlib stream that lives as long as the decoder. Runs, packed indexes and
// palette indexes are checked against their tile: malformed data is
// BadDataException, and no tile is drawn past its end.
#include <vector>

#include "rdr/ZlibInStream.h"
#include "rfb/Decoder.h"
#include "rfb/ZRLE.h"

namespace rfb {

class ZRLEDecoder : public Decoder {
 public:
  static Decoder* create(CMsgReader* reader) { return new ZRLEDecoder(reader); }
  void readRect(const Rect& r, CMsgHandler* handler) override;

 private:
  explicit ZRLEDecoder(CMsgReader* reader_) : reader(reader_) {}
  template <class T>
  void readTiles(const Rect& r, CMsgHandler* handler, ZrleCPixel cpx, rdr::U32 length);

  CMsgReader* reader;
  rdr::ZlibInStream zis;
  std::vector<rdr::U8> body;
};

}  // namespace rfb
