#pragma once
// One rectangle encoded by the server's writer in a client's pixel format and decoded by
// the viewer's reader: the round trip the encoding tests and the fuzz seeds share.
#include <cstdint>
#include <vector>

#include "rdr/MemOutStream.h"
#include "rfb/CMsgReader.h"
#include "rfb/ConnectionParams.h"
#include "rfb/PixelBuffer.h"
#include "rfb/SMsgWriterV3.h"
#include "rfb/TransImageGetter.h"
#include "tests/rfb/RfbMessageFixtures.h"

namespace rfbfix {

struct CodecResult {
  std::vector<uint8_t> wire;      // every byte the server sent
  std::vector<uint8_t> expected;  // the source translated into the client's format
  std::vector<uint8_t> decoded;   // the viewer's frame buffer after reading wire
};

inline CodecResult EncodeAndDecode(rfb::PixelBuffer& source, const rfb::PixelFormat& clientPF, int encoding,
                                   bool economic = false, bool withQualityLevel = false) {
  CodecResult result;
  const rfb::Rect all = source.getRect();
  rdr::MemOutStream out;
  rfb::ConnectionParams cp;
  cp.width = all.width();
  cp.height = all.height();
  cp.setPF(clientPF);
  if (withQualityLevel) {
    const rdr::S32 encodings[] = {encoding, rfb::pseudoEncodingQualityLevel0 + 6};
    cp.setEncodings(2, encodings);
  }
  {
    rfb::SMsgWriterV3 writer(&cp, &out);
    rfb::TransImageGetter tig(economic);
    tig.init(&source, clientPF, &writer);
    result.expected.resize(size_t(all.area()) * size_t(clientPF.bpp / 8));
    tig.getImage(result.expected.data(), all);
    // Counted at the end: Tight and a cut ZRLE rectangle send more than one.
    writer.writeFramebufferUpdateStart();
    rfb::Rect left = all, actual;
    while (!writer.writeRect(left, encoding, &tig, &actual) && actual.br.y > left.tl.y) left.tl.y = actual.br.y;
    writer.writeFramebufferUpdateEnd();
  }
  result.wire = BytesOf(out);

  DrawingHandler viewer(clientPF, all.width(), all.height());
  BlockIn in(result.wire);
  rfb::CMsgReaderV3 reader(&viewer, in.stream());
  while (!in.atEnd()) reader.readMsg();
  result.decoded = viewer.pixels();
  return result;
}

}  // namespace rfbfix
