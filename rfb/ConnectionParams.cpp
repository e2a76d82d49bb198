#include "rfb/ConnectionParams.h"

#include <cstdio>

#include "rfb/Encoder.h"
#include "rfb/encodings.h"

namespace rfb {

namespace {
EncoderInit connectionParamsEncoders;
}

bool ConnectionParams::readVersion(rdr::InStream* is, bool* done) {
  if (verStrPos >= 12) return false;
  while (verStrPos < 12 && is->ptr < is->end) verStr[verStrPos++] = char(*is->ptr++);
  if (verStrPos < 12) {
    *done = false;
    return true;
  }
  verStr[12] = '\0';
  *done = true;
  return std::sscanf(verStr, "RFB %03d.%03d\n", &majorVersion, &minorVersion) == 2;
}

void ConnectionParams::writeVersion(rdr::OutStream* os) const {
  char str[16];
  std::snprintf(str, sizeof(str), "RFB %03d.%03d\n", majorVersion % 1000, minorVersion % 1000);
  os->writeBytes(str, 12);
  os->flush();
}

void ConnectionParams::setPF(const PixelFormat& pf) {
  pixelFormat = pf;
  if (pf.bpp != 8 && pf.bpp != 16 && pf.bpp != 32) throw rdr::Exception("setPF: not 8, 16 or 32 bpp?");
}

void ConnectionParams::setEncodings(int nEncodings, const rdr::S32* encodings) {
  if (nEncodings < 0) nEncodings = 0;
  encodingList.assign(encodings, encodings + nEncodings);
  acceptsCopyRect = false;
  acceptsCursorShape = false;
  acceptsDesktopSize = false;
  acceptsJpeg = false;
  preferredEncoding = encodingRaw;
  for (int i = nEncodings - 1; i >= 0; --i) {
    const rdr::S32 e = encodings[i];
    if (e == pseudoEncodingCursor) {
      acceptsCursorShape = true;
    } else if (e == pseudoEncodingDesktopSize) {
      acceptsDesktopSize = true;
    } else if (e == encodingCopyRect) {
      acceptsCopyRect = true;
    } else if (e >= pseudoEncodingQualityLevel0 && e <= pseudoEncodingQualityLevel9) {
      acceptsJpeg = true;
    } else if (e >= 0 && e <= encodingMax && Encoder::supported(e)) {
      if (e == encodingVideo && !videoOptIn) continue;
      preferredEncoding = e;
    }
  }
}

}  // namespace rfb
