#pragma once
// RRE (2): fills the background, then each subrectangle as its bytes arrive, so a long
// list is never held whole. A negative count, a count above the rectangle's area or a
// subrectangle reaching outside the rectangle is BadDataException.
#include "rfb/Decoder.h"

namespace rfb {

class RREDecoder : public Decoder {
 public:
  static Decoder* create(CMsgReader* reader) { return new RREDecoder(reader); }
  void readRect(const Rect& r, CMsgHandler* handler) override;
  bool pending() const override { return left > 0; }
  void resume(CMsgHandler* handler) override;

 private:
  explicit RREDecoder(CMsgReader* reader_) : reader(reader_) {}
  template <class T>
  void start(const Rect& r, CMsgHandler* handler);
  template <class T>
  void readSubrects(CMsgHandler* handler);
  void readSome(CMsgHandler* handler);
  CMsgReader* reader;
  Rect rect;
  rdr::S32 left = 0;  // subrectangles of rect still to read
};

}  // namespace rfb
