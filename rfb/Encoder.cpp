#include "rfb/Encoder.h"

#include <cstdio>

#include "rdr/Exception.h"
#include "rfb/HextileEncoder.h"
#include "rfb/RREEncoder.h"
#include "rfb/RawEncoder.h"
#include "rfb/TightEncoder.h"
#include "rfb/VideoEncoder.h"
#include "rfb/ZRLEEncoder.h"
#include "rfb/encodings.h"

namespace rfb {

namespace {

EncoderCreateFnType* EncoderTable() {
  static EncoderCreateFnType table[encodingMax + 1] = {};
  return table;
}

}  // namespace

void Encoder::registerEncoder(int encoding, EncoderCreateFnType createFn) {
  if (encoding < 0 || encoding > encodingMax) throw rdr::Exception("Encoder::registerEncoder: encoding out of range");
  if (EncoderTable()[encoding])
    std::fprintf(stderr, "Replacing existing encoder for encoding %s (%d)\n", encodingName(encoding), encoding);
  EncoderTable()[encoding] = createFn;
}

bool Encoder::supported(int encoding) {
  return encoding >= 0 && encoding <= encodingMax && EncoderTable()[encoding] != nullptr;
}

Encoder* Encoder::createEncoder(int encoding, SMsgWriter* writer) {
  if (!supported(encoding)) return nullptr;
  return EncoderTable()[encoding](writer);
}

EncoderInit::EncoderInit() {
  static int count = 0;
  if (count++ != 0) return;
  Encoder::registerEncoder(encodingRaw, RawEncoder::create);
  Encoder::registerEncoder(encodingRRE, RREEncoder::create);
  Encoder::registerEncoder(encodingHextile, HextileEncoder::create);
  Encoder::registerEncoder(encodingZRLE, ZRLEEncoder::create);
  Encoder::registerEncoder(encodingTight, vncEncodeTight::create);
  Encoder::registerEncoder(encodingVideo, VideoEncoder::create);
}

}  // namespace rfb
