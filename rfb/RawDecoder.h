#pragma once
// Raw (0): rows of pixels in the client's format, handed on in chunks of rows.
#include "rfb/Decoder.h"

namespace rfb {

class RawDecoder : public Decoder {
 public:
  static Decoder* create(CMsgReader* reader) { return new RawDecoder(reader); }
  void readRect(const Rect& r, CMsgHandler* handler) override;

 private:
  explicit RawDecoder(CMsgReader* reader_) : reader(reader_) {}
  CMsgReader* reader;
};

}  // namespace rfb
