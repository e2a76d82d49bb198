#pragma once
// RRE (2): fills the background, then each subrectangle. A negative count or a
// subrectangle reaching outside the rectangle is BadDataException.
#include "rfb/Decoder.h"

namespace rfb {

class RREDecoder : public Decoder {
 public:
  static Decoder* create(CMsgReader* reader) { return new RREDecoder(reader); }
  void readRect(const Rect& r, CMsgHandler* handler) override;

 private:
  explicit RREDecoder(CMsgReader* reader_) : reader(reader_) {}
  template <class T>
  void read(const Rect& r, CMsgHandler* handler);
  CMsgReader* reader;
};

}  // namespace rfb
