#include "rfb/Cursor.h"

#include <cstring>
#include <memory>

#include "rfb/LogWriter.h"

namespace rfb {

namespace {
LogWriter cursorLog("Cursor");
}

Cursor::~Cursor() { delete[] mask; }

void Cursor::setSize(int width, int height) {
  ManagedPixelBuffer::setSize(width, height);
  if (maskLen() > maskSize) {
    delete[] mask;
    maskSize = maskLen();
    mask = new uint8_t[maskSize];
  }
}

void Cursor::crop() {
  Rect busy = Rect(hotspot, hotspot.translate(Point(1, 1))).intersect(getRect());
  const size_t maskStride = (size_t(width_) + 7) / 8;
  if (mask) {
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        if (!(mask[size_t(y) * maskStride + size_t(x) / 8] & (0x80 >> (x % 8)))) continue;
        busy.tl.x = std::min(busy.tl.x, x);
        busy.tl.y = std::min(busy.tl.y, y);
        busy.br.x = std::max(busy.br.x, x + 1);
        busy.br.y = std::max(busy.br.y, y + 1);
      }
    }
  }
  if (busy.width() == width_ && busy.height() == height_) return;
  if (busy.tl.x < 0 || busy.tl.y < 0 || busy.br.x > width_ || busy.br.y > height_) {
    cursorLog.error("invalid crop rect,x = %d,y = %d,width = %d,height = %d.", busy.tl.x, busy.tl.y, busy.width(),
                    busy.height());
    return;
  }
  const int bpp = bytesPerPixel();
  const size_t newDataSize = size_t(busy.area()) * size_t(bpp > 0 ? bpp : 0);
  std::unique_ptr<uint8_t[]> newData(new uint8_t[newDataSize ? newDataSize : 1]);
  getImage(newData.get(), busy);
  const size_t newMaskStride = (size_t(busy.width()) + 7) / 8;
  const size_t newMaskSize = newMaskStride * size_t(busy.height());
  std::unique_ptr<uint8_t[]> newMask(new uint8_t[newMaskSize ? newMaskSize : 1]());
  if (mask) {
    for (int y = 0; y < busy.height(); ++y) {
      for (int x = 0; x < busy.width(); ++x) {
        const int sx = x + busy.tl.x, sy = y + busy.tl.y;
        if (mask[size_t(sy) * maskStride + size_t(sx) / 8] & (0x80 >> (sx % 8)))
          newMask[size_t(y) * newMaskStride + size_t(x) / 8] |= uint8_t(0x80 >> (x % 8));
      }
    }
  }
  width_ = busy.width();
  height_ = busy.height();
  hotspot = hotspot.subtract(busy.tl);
  if (ownsData) delete[] data;
  data = newData.release();
  ownsData = true;
  datasize = newDataSize;
  delete[] mask;
  mask = newMask.release();
  maskSize = newMaskSize;
}

}  // namespace rfb
