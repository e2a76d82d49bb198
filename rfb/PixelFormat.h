#pragma once
// The pixel format a server and a client agree on, and its 16-byte wire form.
#include "rdr/InStream.h"
#include "rdr/OutStream.h"

namespace rfb {

class PixelFormat {
 public:
  // 8 bpp, depth 8, little-endian, true colour, maxima 7, 7, 3, shifts 0, 3, 6.
  PixelFormat();
  PixelFormat(int bpp, int depth, bool bigEndian, bool trueColour, int redMax, int greenMax, int blueMax,
              int redShift, int greenShift, int blueShift);

  // Endianness counts only above 8 bpp; colour fields only for true colour.
  bool equal(const PixelFormat& other) const;
  void Read(rdr::InStream* is);
  void Write(rdr::OutStream* os) const;
  // A one-line description, cut to the buffer; nothing when size is 0 or less.
  void Print(char* str, int size) const;

  int bpp;
  int depth;
  bool bigEndian;
  bool trueColour;
  int redMax;
  int greenMax;
  int blueMax;
  int redShift;
  int greenShift;
  int blueShift;
};

}  // namespace rfb
