#pragma once
// A rectangle decoder, and the registry of decoder factories by encoding number
// (0..255). Each connection's message reader creates its decoders on first use and
// keeps them; a decoder belongs to the reader's thread. Registration runs at start-up
// through DecoderInit objects.
#include "rfb/Rect.h"

namespace rfb {

class CMsgReader;
class CMsgHandler;
class Decoder;

typedef Decoder* (*DecoderCreateFnType)(CMsgReader* reader);

class Decoder {
 public:
  virtual ~Decoder() = default;
  // Reads the body of r and draws it through handler. Content that reaches outside r
  // throws BadDataException before anything of it is drawn.
  virtual void readRect(const Rect& r, CMsgHandler* handler) = 0;
  // A decoder that draws its rectangle as the bytes arrive returns from readRect with
  // part of it still due: pending() is then true and resume() reads on from there.
  virtual bool pending() const { return false; }
  virtual void resume(CMsgHandler* handler) { (void)handler; }

  static void registerDecoder(int encoding, DecoderCreateFnType createFn);
  static bool supported(int encoding);
  static Decoder* createDecoder(int encoding, CMsgReader* reader);
};

// Registers the library's decoders when the first one is built (Raw, RRE, Hextile, ZRLE, Tight, Video).
class DecoderInit {
 public:
  DecoderInit();
};

}  // namespace rfb
