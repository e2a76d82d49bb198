#include "rfb/TransImageGetter.h"

#include <cstring>

#include "rdr/Exception.h"
#include "rfb/SMsgWriter.h"

namespace rfb {

namespace {

using rdr::U16;
using rdr::U32;
using rdr::U8;

template <class T>
inline T LoadAs(const U8* p) {
  T v;
  std::memcpy(&v, p, sizeof(T));
  return v;
}

void TransNone(const void*, const PixelFormat& inPF, const void* inPtr, int inStride, const PixelFormat&,
               void* outPtr, int outStride, int width, int height) {
  const size_t bpp = size_t(inPF.bpp / 8);
  const U8* ip = static_cast<const U8*>(inPtr);
  U8* op = static_cast<U8*>(outPtr);
  for (int y = 0; y < height; ++y) {
    std::memcpy(op, ip, size_t(width) * bpp);
    ip += size_t(inStride) * bpp;
    op += size_t(outStride) * bpp;
  }
}

template <class InT, class OutT>
void TransSimple(const void* table, const PixelFormat&, const void* inPtr, int inStride, const PixelFormat&,
                 void* outPtr, int outStride, int width, int height) {
  const OutT* t = static_cast<const OutT*>(table);
  const U8* ip = static_cast<const U8*>(inPtr);
  OutT* op = static_cast<OutT*>(outPtr);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) op[x] = t[LoadAs<InT>(ip + size_t(x) * sizeof(InT))];
    ip += size_t(inStride) * sizeof(InT);
    op += outStride;
  }
}

template <class InT, class OutT>
void TransRGB(const void* table, const PixelFormat& inPF, const void* inPtr, int inStride, const PixelFormat&,
              void* outPtr, int outStride, int width, int height) {
  const OutT* redTable = static_cast<const OutT*>(table);
  const OutT* greenTable = redTable + inPF.redMax + 1;
  const OutT* blueTable = greenTable + inPF.greenMax + 1;
  const int rs = inPF.redShift, gs = inPF.greenShift, bs = inPF.blueShift;
  const U32 rm = U32(inPF.redMax), gm = U32(inPF.greenMax), bm = U32(inPF.blueMax);
  const U8* ip = static_cast<const U8*>(inPtr);
  OutT* op = static_cast<OutT*>(outPtr);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const U32 p = LoadAs<InT>(ip + size_t(x) * sizeof(InT));
      op[x] = OutT(redTable[(p >> rs) & rm] + greenTable[(p >> gs) & gm] + blueTable[(p >> bs) & bm]);
    }
    ip += size_t(inStride) * sizeof(InT);
    op += outStride;
  }
}

template <class InT>
void TransRGBCube(const void* table, const PixelFormat& inPF, const void* inPtr, int inStride, const PixelFormat&,
                  void* outPtr, int outStride, int width, int height) {
  const U8* redTable = static_cast<const U8*>(table);
  const U8* greenTable = redTable + inPF.redMax + 1;
  const U8* blueTable = greenTable + inPF.greenMax + 1;
  const U8* cubeTable = blueTable + inPF.blueMax + 1;
  const int rs = inPF.redShift, gs = inPF.greenShift, bs = inPF.blueShift;
  const U32 rm = U32(inPF.redMax), gm = U32(inPF.greenMax), bm = U32(inPF.blueMax);
  const U8* ip = static_cast<const U8*>(inPtr);
  U8* op = static_cast<U8*>(outPtr);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const U32 p = LoadAs<InT>(ip + size_t(x) * sizeof(InT));
      op[x] = cubeTable[redTable[(p >> rs) & rm] + greenTable[(p >> gs) & gm] + blueTable[(p >> bs) & bm]];
    }
    ip += size_t(inStride) * sizeof(InT);
    op += outStride;
  }
}

template <class InT>
TransImageGetter::TransFnType SimpleFn(int outBpp) {
  switch (outBpp) {
    case 8: return TransSimple<InT, U8>;
    case 16: return TransSimple<InT, U16>;
    default: return TransSimple<InT, U32>;
  }
}

TransImageGetter::TransFnType SimpleFnFor(int inBpp, int outBpp) {
  return inBpp == 8 ? SimpleFn<U8>(outBpp) : SimpleFn<U16>(outBpp);
}

template <class InT>
TransImageGetter::TransFnType RGBFn(int outBpp) {
  switch (outBpp) {
    case 8: return TransRGB<InT, U8>;
    case 16: return TransRGB<InT, U16>;
    default: return TransRGB<InT, U32>;
  }
}

TransImageGetter::TransFnType RGBFnFor(int inBpp, int outBpp) {
  return inBpp == 16 ? RGBFn<U16>(outBpp) : RGBFn<U32>(outBpp);
}

// Stores entry i of a table of the client's pixel size, in the client's byte order.
void StoreEntry(U8* table, size_t i, const PixelFormat& outPF, U32 v) {
  switch (outPF.bpp) {
    case 8: table[i] = U8(v); break;
    case 16: {
      U16 e = U16(v);
      if (outPF.bigEndian) e = U16((e >> 8) | (e << 8));
      std::memcpy(table + i * 2, &e, 2);
      break;
    }
    default: {
      U32 e = outPF.bigEndian ? __builtin_bswap32(v) : v;
      std::memcpy(table + i * 4, &e, 4);
      break;
    }
  }
}

void CheckNativeEndian(const PixelFormat& inPF) {
  if (inPF.bpp != 8 && inPF.bigEndian) throw rdr::Exception("Internal error: inPF is not native endian");
}

// A true-colour format whose fields cannot be shifted into a 32-bit pixel is refused
// before any table is sized or indexed by it.
void CheckFields(const PixelFormat& pf) {
  if (!pf.trueColour) return;
  const bool bad = pf.redShift < 0 || pf.redShift > 31 || pf.greenShift < 0 || pf.greenShift > 31 ||
                   pf.blueShift < 0 || pf.blueShift > 31 || pf.redMax < 0 || pf.greenMax < 0 || pf.blueMax < 0 ||
                   pf.redMax > 65535 || pf.greenMax > 65535 || pf.blueMax > 65535;
  if (bad) throw rdr::Exception("TransImageGetter: unusable pixel format");
}

// (inMax / 2 + outMax * c) / inMax; a component without levels reads as 0.
inline U32 Scale(U32 c, U32 inMax, U32 outMax) { return inMax ? (inMax / 2 + outMax * c) / inMax : 0; }

}  // namespace

TransImageGetter::TransImageGetter(bool economic_) : economic(economic_) {}

TransImageGetter::~TransImageGetter() = default;

U8* TransImageGetter::newTable(size_t bytes) {
  CheckNativeEndian(pb->getPF());
  table.reset(new U8[bytes]);
  tableBytes = bytes;
  return table.get();
}

void TransImageGetter::init(PixelBuffer* pb_, const PixelFormat& out, SMsgWriter* writer, ColourCube* cube_) {
  pb = pb_;
  outPF = out;
  cube = cube_;
  transFn = nullptr;
  const PixelFormat& inPF = pb->getPF();
  if (inPF.bpp != 8 && inPF.bpp != 16 && inPF.bpp != 32)
    throw rdr::Exception("TransImageGetter: bpp in not 8, 16 or 32");
  if (outPF.bpp != 8 && outPF.bpp != 16 && outPF.bpp != 32)
    throw rdr::Exception("TransImageGetter: bpp out not 8, 16 or 32");
  CheckFields(inPF);
  CheckFields(outPF);

  if (outPF.trueColour) {
    if (inPF.equal(outPF)) {
      transFn = TransNone;
    } else if (!inPF.trueColour) {
      if (inPF.bpp != 8) throw rdr::Exception("TransImageGetter: inPF has colourMap but not 8bpp");
      initSimpleCMtoTC();
      transFn = SimpleFnFor(8, outPF.bpp);
    } else if (inPF.bpp == 32 || (inPF.bpp == 16 && economic)) {
      initRGBTCtoTC();
      transFn = RGBFnFor(inPF.bpp, outPF.bpp);
    } else {
      initSimpleTCtoTC();
      transFn = SimpleFnFor(inPF.bpp, outPF.bpp);
    }
    return;
  }

  if (outPF.bpp != 8) throw rdr::Exception("TransImageGetter: outPF has colour map but not 8bpp");
  if (inPF.trueColour) {
    ColourCube defaultCube(6, 6, 6);
    const bool useDefault = cube == nullptr;
    const ColourCube* c = useDefault ? &defaultCube : cube;
    if (c->size() > 256) throw rdr::Exception("TransImageGetter: colour cube larger than 256 entries");
    if (inPF.bpp == 32 || (inPF.bpp == 16 && economic)) {
      initRGBTCtoCube(c);
      transFn = inPF.bpp == 16 ? TransRGBCube<U16> : TransRGBCube<U32>;
    } else {
      initSimpleTCtoCube(c);
      transFn = SimpleFnFor(inPF.bpp, 8);
    }
    if (useDefault) {
      if (writer) writer->writeSetColourMapEntries(0, 216, &defaultCube);
      cube = nullptr;
    }
    return;
  }
  if (inPF.bpp != 8) throw rdr::Exception("TransImageGetter: inPF has colourMap but not 8bpp");
  if (cube) {
    initSimpleCMtoCube();
    transFn = SimpleFnFor(8, 8);
  } else {
    transFn = TransNone;
    setColourMapEntries(0, 256, writer);
  }
}

void TransImageGetter::setColourMapEntries(int first, int count, SMsgWriter* writer) {
  // After a refused init outPF is the refused format: no table may be built for it.
  if (!pb || !transFn) return;
  const PixelFormat& inPF = pb->getPF();
  if (count == 0) count = (1 << (inPF.depth < 16 ? inPF.depth : 16)) - first;
  if (inPF.trueColour) return;
  if (outPF.trueColour) {
    initSimpleCMtoTC();
  } else if (cube) {
    initSimpleCMtoCube();
  } else if (writer && pb->getColourMap()) {
    writer->writeSetColourMapEntries(first, count, pb->getColourMap());
  }
}

void TransImageGetter::getImage(void* dest, const Rect& r, int destStride) {
  if (!transFn) throw rdr::Exception("TransImageGetter: not initialised yet");
  const Rect src = r.translate(offset.negate());
  if (src.is_empty()) return;
  if (!src.enclosed_by(pb->getRect())) throw rdr::Exception("TransImageGetter: rectangle outside the pixel buffer");
  int inStride = 0;
  const U8* in = pb->getPixelsR(src, &inStride);
  if (!in) throw rdr::Exception("TransImageGetter: pixel buffer has no pixels");
  if (destStride == 0) destStride = r.width();
  transFn(table.get(), pb->getPF(), in, inStride, outPF, dest, destStride, r.width(), r.height());
}

void TransImageGetter::translatePixels(const void* inPtr, void* outPtr, int nPixels) const {
  if (!transFn) throw rdr::Exception("TransImageGetter: not initialised yet");
  transFn(table.get(), pb->getPF(), inPtr, nPixels, outPF, outPtr, nPixels, nPixels, 1);
}

void TransImageGetter::initSimpleCMtoTC() {
  const PixelFormat& inPF = pb->getPF();
  ColourMap* cm = pb->getColourMap();
  const size_t n = size_t(1) << inPF.bpp;
  U8* t = newTable(n * size_t(outPF.bpp / 8));
  for (size_t i = 0; i < n; ++i) {
    int r = 0, g = 0, b = 0;
    if (cm) cm->lookup(int(i), &r, &g, &b);
    const U32 v = ((U32(r) * U32(outPF.redMax) + 32767) / 65535) << outPF.redShift |
                  ((U32(g) * U32(outPF.greenMax) + 32767) / 65535) << outPF.greenShift |
                  ((U32(b) * U32(outPF.blueMax) + 32767) / 65535) << outPF.blueShift;
    StoreEntry(t, i, outPF, v);
  }
}

void TransImageGetter::initSimpleTCtoTC() {
  const PixelFormat& inPF = pb->getPF();
  const size_t n = size_t(1) << inPF.bpp;
  U8* t = newTable(n * size_t(outPF.bpp / 8));
  for (size_t i = 0; i < n; ++i) {
    const U32 p = U32(i);
    const U32 r = Scale((p >> inPF.redShift) & U32(inPF.redMax), U32(inPF.redMax), U32(outPF.redMax));
    const U32 g = Scale((p >> inPF.greenShift) & U32(inPF.greenMax), U32(inPF.greenMax), U32(outPF.greenMax));
    const U32 b = Scale((p >> inPF.blueShift) & U32(inPF.blueMax), U32(inPF.blueMax), U32(outPF.blueMax));
    StoreEntry(t, i, outPF, r << outPF.redShift | g << outPF.greenShift | b << outPF.blueShift);
  }
}

void TransImageGetter::initRGBTCtoTC() {
  const PixelFormat& inPF = pb->getPF();
  const size_t nr = size_t(inPF.redMax) + 1, ng = size_t(inPF.greenMax) + 1, nb = size_t(inPF.blueMax) + 1;
  U8* t = newTable((nr + ng + nb) * size_t(outPF.bpp / 8));
  for (size_t c = 0; c < nr; ++c)
    StoreEntry(t, c, outPF, Scale(U32(c), U32(inPF.redMax), U32(outPF.redMax)) << outPF.redShift);
  for (size_t c = 0; c < ng; ++c)
    StoreEntry(t, nr + c, outPF, Scale(U32(c), U32(inPF.greenMax), U32(outPF.greenMax)) << outPF.greenShift);
  for (size_t c = 0; c < nb; ++c)
    StoreEntry(t, nr + ng + c, outPF, Scale(U32(c), U32(inPF.blueMax), U32(outPF.blueMax)) << outPF.blueShift);
}

void TransImageGetter::initSimpleTCtoCube(const ColourCube* c) {
  const PixelFormat& inPF = pb->getPF();
  const size_t n = size_t(1) << inPF.bpp;
  U8* t = newTable(n);
  for (size_t i = 0; i < n; ++i) {
    const U32 p = U32(i);
    const int r = int(Scale((p >> inPF.redShift) & U32(inPF.redMax), U32(inPF.redMax), U32(c->nRed - 1)));
    const int g = int(Scale((p >> inPF.greenShift) & U32(inPF.greenMax), U32(inPF.greenMax), U32(c->nGreen - 1)));
    const int b = int(Scale((p >> inPF.blueShift) & U32(inPF.blueMax), U32(inPF.blueMax), U32(c->nBlue - 1)));
    t[i] = U8(c->lookup(r, g, b));
  }
}

void TransImageGetter::initRGBTCtoCube(const ColourCube* c) {
  const PixelFormat& inPF = pb->getPF();
  const size_t nr = size_t(inPF.redMax) + 1, ng = size_t(inPF.greenMax) + 1, nb = size_t(inPF.blueMax) + 1;
  U8* t = newTable(nr + ng + nb + size_t(c->size()));
  for (size_t v = 0; v < nr; ++v)
    t[v] = U8(c->redMult() * int(Scale(U32(v), U32(inPF.redMax), U32(c->nRed - 1))));
  for (size_t v = 0; v < ng; ++v)
    t[nr + v] = U8(c->greenMult() * int(Scale(U32(v), U32(inPF.greenMax), U32(c->nGreen - 1))));
  for (size_t v = 0; v < nb; ++v) t[nr + ng + v] = U8(Scale(U32(v), U32(inPF.blueMax), U32(c->nBlue - 1)));
  for (int i = 0; i < c->size(); ++i) t[nr + ng + nb + size_t(i)] = U8(c->table[i]);
}

void TransImageGetter::initSimpleCMtoCube() {
  const PixelFormat& inPF = pb->getPF();
  ColourMap* cm = pb->getColourMap();
  const size_t n = size_t(1) << inPF.bpp;
  U8* t = newTable(n * size_t(outPF.bpp / 8));
  auto coord = [](int v, int levels) { return int((U32(v) * U32(levels - 1) + 32767) / 65535); };
  for (size_t i = 0; i < n; ++i) {
    int r = 0, g = 0, b = 0;
    if (cm) cm->lookup(int(i), &r, &g, &b);
    StoreEntry(t, i, outPF, cube->lookup(coord(r, cube->nRed), coord(g, cube->nGreen), coord(b, cube->nBlue)));
  }
}

}  // namespace rfb
