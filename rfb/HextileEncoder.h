#pragma once
// Hextile (5): 16 x 16 tiles, each a background with solid subrectangles, or raw when
// that would be no smaller. Background and foreground are sent only when they change.
#include "rfb/Encoder.h"

namespace rfb {

class HextileEncoder : public Encoder {
 public:
  static Encoder* create(SMsgWriter* writer) { return new HextileEncoder(writer); }
  bool writeRect(const Rect& r, ImageGetter* ig, Rect* actual) override;

 private:
  explicit HextileEncoder(SMsgWriter* writer_) : writer(writer_) {}
  template <class T>
  void writeTiles(const Rect& r, ImageGetter* ig);
  SMsgWriter* writer;
};

}  // namespace rfb
