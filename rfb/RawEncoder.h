#pragma once
// Raw (0): the rectangle's pixels in the client's format, rows top down.
#include "rfb/Encoder.h"

namespace rfb {

class RawEncoder : public Encoder {
 public:
  static Encoder* create(SMsgWriter* writer) { return new RawEncoder(writer); }
  bool writeRect(const Rect& r, ImageGetter* ig, Rect* actual) override;

 private:
  explicit RawEncoder(SMsgWriter* writer_) : writer(writer_) {}
  SMsgWriter* writer;
};

}  // namespace rfb
