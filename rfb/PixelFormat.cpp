#include "rfb/PixelFormat.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace rfb {

namespace {

// Appends text to str as far as the buffer of size bytes has room.
void AppendCut(char* str, int size, const char* text) {
  const size_t used = std::strlen(str);
  if (used + 1 >= size_t(size)) return;
  const size_t room = size_t(size) - 1 - used;
  const size_t n = std::min(room, std::strlen(text));
  std::memcpy(str + used, text, n);
  str[used + n] = '\0';
}

void AppendNumber(char* str, int size, int v) {
  char number[16];
  std::snprintf(number, sizeof(number), "%d", v);
  AppendCut(str, size, number);
}

// 2^bits - 1, for the component checks of Print; false outside 0..31 bits.
bool IsMaxOfBits(int max, int bits) { return bits >= 0 && bits < 31 && max == (1 << bits) - 1; }

}  // namespace

PixelFormat::PixelFormat()
    : bpp(8), depth(8), bigEndian(false), trueColour(true), redMax(7), greenMax(7), blueMax(3), redShift(0),
      greenShift(3), blueShift(6) {}

PixelFormat::PixelFormat(int b, int d, bool e, bool t, int rm, int gm, int bm, int rs, int gs, int bs)
    : bpp(b), depth(d), bigEndian(e), trueColour(t), redMax(rm), greenMax(gm), blueMax(bm), redShift(rs),
      greenShift(gs), blueShift(bs) {}

bool PixelFormat::equal(const PixelFormat& other) const {
  if (bpp != other.bpp || depth != other.depth) return false;
  if (bpp != 8 && bigEndian != other.bigEndian) return false;
  if (trueColour != other.trueColour) return false;
  if (!trueColour) return true;
  return redMax == other.redMax && greenMax == other.greenMax && blueMax == other.blueMax &&
         redShift == other.redShift && greenShift == other.greenShift && blueShift == other.blueShift;
}

void PixelFormat::Read(rdr::InStream* is) {
  bpp = is->readUInt8();
  depth = is->readUInt8();
  bigEndian = is->readUInt8() != 0;
  trueColour = is->readUInt8() != 0;
  redMax = is->readUInt16();
  greenMax = is->readUInt16();
  blueMax = is->readUInt16();
  redShift = is->readUInt8();
  greenShift = is->readUInt8();
  blueShift = is->readUInt8();
  is->skip(3);
}

void PixelFormat::Write(rdr::OutStream* os) const {
  os->writeUInt8(rdr::U8(bpp));
  os->writeUInt8(rdr::U8(depth));
  os->writeUInt8(bigEndian ? 1 : 0);
  os->writeUInt8(trueColour ? 1 : 0);
  os->writeUInt16(rdr::U16(redMax));
  os->writeUInt16(rdr::U16(greenMax));
  os->writeUInt16(rdr::U16(blueMax));
  os->writeUInt8(rdr::U8(redShift));
  os->writeUInt8(rdr::U8(greenShift));
  os->writeUInt8(rdr::U8(blueShift));
  os->pad(3);
}

void PixelFormat::Print(char* str, int size) const {
  if (size <= 0) return;
  str[0] = '\0';
  char head[64];
  std::snprintf(head, sizeof(head), "depth %d (%dbpp)", depth, bpp);
  AppendCut(str, size, head);
  if (bpp != 8) AppendCut(str, size, bigEndian ? " big-endian" : " little-endian");
  if (!trueColour) {
    AppendCut(str, size, " colour-map");
    return;
  }
  if (blueShift == 0 && greenShift > 0 && redShift > greenShift && IsMaxOfBits(blueMax, greenShift) &&
      IsMaxOfBits(greenMax, redShift - greenShift) && IsMaxOfBits(redMax, depth - redShift)) {
    AppendCut(str, size, " rgb");
    AppendNumber(str, size, depth - redShift);
    AppendNumber(str, size, redShift - greenShift);
    AppendNumber(str, size, greenShift);
    return;
  }
  if (redShift == 0 && greenShift > 0 && blueShift > greenShift && IsMaxOfBits(redMax, greenShift) &&
      IsMaxOfBits(greenMax, blueShift - greenShift) && IsMaxOfBits(blueMax, depth - blueShift)) {
    AppendCut(str, size, " bgr");
    AppendNumber(str, size, depth - blueShift);
    AppendNumber(str, size, blueShift - greenShift);
    AppendNumber(str, size, greenShift);
    return;
  }
  AppendCut(str, size, " rgb max ");
  AppendNumber(str, size, redMax);
  AppendCut(str, size, ",");
  AppendNumber(str, size, greenMax);
  AppendCut(str, size, ",");
  AppendNumber(str, size, blueMax);
  AppendCut(str, size, " shift ");
  AppendNumber(str, size, redShift);
  AppendCut(str, size, ",");
  AppendNumber(str, size, greenShift);
  AppendCut(str, size, ",");
  AppendNumber(str, size, blueShift);
}

}  // namespace rfb
