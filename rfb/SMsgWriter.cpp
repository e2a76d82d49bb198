#include "rfb/SMsgWriter.h"

#include <vector>

#include "rfb/Encoder.h"
#include "rfb/LogWriter.h"

namespace rfb {

namespace {
LogWriter smsgWriterLog("SMsgWriter");
EncoderInit smsgWriterEncoders;
}  // namespace

SMsgWriter::SMsgWriter(ConnectionParams* cp_, rdr::OutStream* os) : cp(cp_), out(os) {}

SMsgWriter::~SMsgWriter() {
  smsgWriterLog.info("framebuffer updates %d", updateCount);
  long long bytes = 0;
  for (int i = 0; i <= encodingMax; ++i) {
    encoders[i].reset();
    if (rectsByEncoding[i] == 0) continue;
    smsgWriterLog.info("  %s rects %d, bytes %lld", encodingName(i), rectsByEncoding[i], bytesByEncoding[i]);
    if (i != encodingCopyRect) bytes += bytesByEncoding[i];
  }
  const double ratio = bytes ? double(rawEquivalentBytes) / double(bytes) : 0.0;
  smsgWriterLog.info("  raw bytes equivalent %lld, compression ratio %f", rawEquivalentBytes, ratio);
}

void SMsgWriter::writeSetColourMapEntries(int first, int count, ColourMap* cm) {
  startMsg(1);
  out->pad(1);
  out->writeUInt16(rdr::U16(first));
  out->writeUInt16(rdr::U16(count));
  for (int i = first; i < first + count; ++i) {
    int r = 0, g = 0, b = 0;
    cm->lookup(i, &r, &g, &b);
    out->writeUInt16(rdr::U16(r));
    out->writeUInt16(rdr::U16(g));
    out->writeUInt16(rdr::U16(b));
  }
  endMsg();
}

void SMsgWriter::writeBell() {
  startMsg(2);
  endMsg();
}

void SMsgWriter::writeServerCutText(const char* str, int len) {
  startMsg(3);
  out->pad(3);
  out->writeUInt32(rdr::U32(len));
  out->writeBytes(str, size_t(len));
  endMsg();
}

void SMsgWriter::writeFramebufferUpdate(const UpdateRecord& ui, ImageGetter* ig, Region* updatedRegion) {
  writeFramebufferUpdateStart(ui.copied.numRects() + ui.changed.numRects());
  writeUpdateRects(ui, ig, updatedRegion);
  writeFramebufferUpdateEnd();
}

void SMsgWriter::writeUpdateRects(const UpdateRecord& ui, ImageGetter* ig, Region* updatedRegion) {
  *updatedRegion = ui.changed;
  updatedRegion->assign_union(ui.copied);

  std::vector<Rect> rects;
  ui.copied.listRects(&rects, ui.copyDelta.x <= 0, ui.copyDelta.y <= 0);
  for (const Rect& r : rects) writeCopyRect(r, r.tl.x - ui.copyDelta.x, r.tl.y - ui.copyDelta.y);

  rects.clear();
  ui.changed.listRects(&rects);
  for (const Rect& r : rects) {
    Rect actual;
    if (!writeRect(r, ig, &actual)) {
      updatedRegion->assign_subtract(Region(r));
      updatedRegion->assign_union(Region(actual));
    }
  }
}

bool SMsgWriter::writeRect(const Rect& r, ImageGetter* ig, Rect* actual) {
  return writeRect(r, cp->preferredEncoding, ig, actual);
}

bool SMsgWriter::writeRect(const Rect& r, int encoding, ImageGetter* ig, Rect* actual) {
  if (encoding < 0 || encoding > encodingMax) throw rdr::Exception("SMsgWriter::writeRect: encoding out of range");
  if (!encoders[encoding]) {
    encoders[encoding].reset(Encoder::createEncoder(encoding, this));
    if (!encoders[encoding]) throw rdr::Exception("SMsgWriter::writeRect: no encoder for encoding");
  }
  return encoders[encoding]->writeRect(r, ig, actual);
}

void SMsgWriter::writeCopyRect(const Rect& r, int srcX, int srcY) {
  startRect(r, encodingCopyRect);
  out->writeUInt16(rdr::U16(srcX));
  out->writeUInt16(rdr::U16(srcY));
  EndRect();
}

void SMsgWriter::WriteVideoRect(const Rect& r, const void* data, int length, int frameType) {
  startRect(r, encodingVideo);
  out->writeUInt32(rdr::U32(length) + 1);
  out->writeUInt8(rdr::U8(frameType | 48));
  out->writeBytes(data, size_t(length));
  EndRect();
}

rdr::U8* SMsgWriter::getScratch(int required, int requested, int* nPixels) {
  const size_t bytesPerPixel = size_t(bitsPerPixel() / 8);
  if (bytesPerPixel == 0 || required < 0 || requested < 0) throw rdr::Exception("getScratch: no pixel size");
  size_t want = size_t(requested) * bytesPerPixel;
  if (want > size_t(scratchIdealSize)) want = size_t(scratchIdealSize);
  const size_t minimum = size_t(required) * bytesPerPixel;
  if (want < minimum) want = minimum;
  if (scratchSize < want) {
    scratch.reset(new rdr::U8[want]);
    scratchSize = want;
  }
  *nPixels = int(scratchSize / bytesPerPixel);
  return scratch.get();
}

}  // namespace rfb
