#include "rfb/Decoder.h"

#include <cstdio>

#include "rdr/Exception.h"
#include "rfb/HextileDecoder.h"
#include "rfb/RREDecoder.h"
#include "rfb/RawDecoder.h"
#include "rfb/TightDecoder.h"
#include "rfb/VideoDecoder.h"
#include "rfb/ZRLEDecoder.h"
#include "rfb/encodings.h"

namespace rfb {

namespace {

DecoderCreateFnType* DecoderTable() {
  static DecoderCreateFnType table[encodingMax + 1] = {};
  return table;
}

}  // namespace

void Decoder::registerDecoder(int encoding, DecoderCreateFnType createFn) {
  if (encoding < 0 || encoding > encodingMax) throw rdr::Exception("Decoder::registerDecoder: encoding out of range");
  if (DecoderTable()[encoding])
    std::fprintf(stderr, "Replacing existing decoder for encoding %s (%d)\n", encodingName(encoding), encoding);
  DecoderTable()[encoding] = createFn;
}

bool Decoder::supported(int encoding) {
  return encoding >= 0 && encoding <= encodingMax && DecoderTable()[encoding] != nullptr;
}

Decoder* Decoder::createDecoder(int encoding, CMsgReader* reader) {
  if (!supported(encoding)) return nullptr;
  return DecoderTable()[encoding](reader);
}

DecoderInit::DecoderInit() {
  static int count = 0;
  if (count++ != 0) return;
  Decoder::registerDecoder(encodingRaw, RawDecoder::create);
  Decoder::registerDecoder(encodingRRE, RREDecoder::create);
  Decoder::registerDecoder(encodingHextile, HextileDecoder::create);
  Decoder::registerDecoder(encodingZRLE, ZRLEDecoder::create);
  Decoder::registerDecoder(encodingTight, vncDecodeTight::create);
  Decoder::registerDecoder(encodingVideo, VideoDecoder::create);
}

}  // namespace rfb
