#pragma once
// RRE (2): a background pixel and solid subrectangles. Falls back to Raw when the
// subrectangles would take more bytes than the rectangle has pixels, and for pixel
// sizes other than 8, 16 and 32 bits.
#include "rdr/MemOutStream.h"
#include "rfb/Encoder.h"

namespace rfb {

class RREEncoder : public Encoder {
 public:
  static Encoder* create(SMsgWriter* writer) { return new RREEncoder(writer); }
  bool writeRect(const Rect& r, ImageGetter* ig, Rect* actual) override;

 private:
  explicit RREEncoder(SMsgWriter* writer_) : writer(writer_) {}
  // The subrectangle count, or -1 to give up.
  template <class T>
  int encode(T* data, int w, int h);

  SMsgWriter* writer;
  rdr::MemOutStream mos;
};

}  // namespace rfb
