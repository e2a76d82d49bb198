#pragma once
// An image getter that hands out a frame buffer's pixels converted into a client's pixel
// format, through tables chosen and built by init. One getter belongs to each client
// connection and is used on its thread; init runs again when either format changes.
#include <cstddef>
#include <memory>

#include "rfb/ColourCube.h"
#include "rfb/ImageGetter.h"
#include "rfb/PixelBuffer.h"
#include "rfb/PixelFormat.h"

namespace rfb {

class SMsgWriter;

class TransImageGetter : public ImageGetter {
 public:
  // economic: three small per-component tables instead of one whole-pixel table for
  // 16-bit sources.
  explicit TransImageGetter(bool economic = false);
  ~TransImageGetter() override;
  TransImageGetter(const TransImageGetter&) = delete;
  TransImageGetter& operator=(const TransImageGetter&) = delete;

  // Chooses the translation from pb's format to outPF and builds its tables. A
  // colour-map client without a cube gets the default 6x6x6 cube, sent through writer.
  // Throws on formats it cannot translate, leaving no translation.
  void init(PixelBuffer* pb, const PixelFormat& outPF, SMsgWriter* writer = nullptr, ColourCube* cube = nullptr);
  // The source's colour map changed; count 0 means to its end.
  void setColourMapEntries(int first, int count, SMsgWriter* writer = nullptr);

  // r is read from pb moved by -offset.
  void getImage(void* dest, const Rect& r, int destStride = 0) override;
  void translatePixels(const void* inPtr, void* outPtr, int nPixels) const;

  // Bytes of the tables the chosen translation uses.
  size_t tableSize() const { return tableBytes; }

  typedef void (*TransFnType)(const void* table, const PixelFormat& inPF, const void* inPtr, int inStride,
                              const PixelFormat& outPF, void* outPtr, int outStride, int width, int height);

  PixelBuffer* pb = nullptr;
  Point offset;

 private:
  rdr::U8* newTable(size_t bytes);
  void initSimpleCMtoTC();
  void initSimpleTCtoTC();
  void initRGBTCtoTC();
  void initSimpleTCtoCube(const ColourCube* c);
  void initRGBTCtoCube(const ColourCube* c);
  void initSimpleCMtoCube();

  bool economic;
  PixelFormat outPF;
  std::unique_ptr<rdr::U8[]> table;
  size_t tableBytes = 0;
  TransFnType transFn = nullptr;
  ColourCube* cube = nullptr;
};

}  // namespace rfb
