#pragma once
// Hextile (5): tile by tile into a 16 x 16 buffer handed on with imageRect. Background
// and foreground persist from tile to tile. A subrectangle reaching outside its tile is
// BadDataException.
#include "rfb/Decoder.h"

namespace rfb {

class HextileDecoder : public Decoder {
 public:
  static Decoder* create(CMsgReader* reader) { return new HextileDecoder(reader); }
  void readRect(const Rect& r, CMsgHandler* handler) override;

 private:
  explicit HextileDecoder(CMsgReader* reader_) : reader(reader_) {}
  template <class T>
  void readTiles(const Rect& r, CMsgHandler* handler);
  CMsgReader* reader;
};

}  // namespace rfb
