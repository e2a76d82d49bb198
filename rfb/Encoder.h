#pragma once
// A rectangle encoder, and the registry of encoder factories by encoding number
// (0..255). Each connection's message writer creates its encoders on first use and
// keeps them; an encoder belongs to the writer's thread. Registration runs at start-up
// through EncoderInit objects, before any connection exists.
#include "rfb/ImageGetter.h"
#include "rfb/Rect.h"

namespace rfb {

class SMsgWriter;
class Encoder;

typedef Encoder* (*EncoderCreateFnType)(SMsgWriter* writer);

class Encoder {
 public:
  virtual ~Encoder() = default;
  // Encodes r read through ig and writes it. actual, when given, receives what was
  // really sent; false means nothing was written.
  virtual bool writeRect(const Rect& r, ImageGetter* ig, Rect* actual) = 0;
  // The rectangles writeRect will write for r; 0 when it cannot know in advance.
  virtual int numCodedRects(const Rect& /*r*/) { return 1; }

  // Out of 0..255: Exception "Encoder::registerEncoder: encoding out of range". A second
  // registration replaces the first, with a line on standard error.
  static void registerEncoder(int encoding, EncoderCreateFnType createFn);
  static bool supported(int encoding);
  // Null when nothing is registered for encoding.
  static Encoder* createEncoder(int encoding, SMsgWriter* writer);
};

// Registers the library's encoders when the first one is built (Raw, RRE, Hextile, ZRLE, Tight, Video).
class EncoderInit {
 public:
  EncoderInit();
};

}  // namespace rfb
