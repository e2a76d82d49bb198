#pragma once
// The overlay texts of one picture stream. Each item owns a text drawer made by the
// platform's factory; the writer keeps the items in index order, hands them the picture
// format and asks them to draw. This system's factory makes no drawer, so items keep only
// their scale and pictures pass unchanged. Any thread; m_lock guards the items and format.
#include <cstdint>
#include <map>
#include <memory>

#include "Sonvix/WVideo/VideoDefs.h"
#include "base/WLock.h"

namespace WVideo {

// What a platform text drawer offers (slot order kept).
class IVideoTextDrawer {
 public:
  virtual ~IVideoTextDrawer() = default;
  virtual void DrawScaled(uint8_t* picture, int stride, int32_t placeA, int32_t placeB, int32_t size,
                          float sizeF) = 0;
  virtual void Draw(uint8_t* picture, int width) = 0;
  // colour 0xRRGGBB; position in pixels of the picture.
  virtual void SetText(const wchar_t* text, uint32_t colour, int32_t x, int32_t y) = 0;
  virtual void Reserved() = 0;
  virtual void SetFormat(const BITMAPINFOHEADER& format) = 0;
};

// The platform's drawer factory. This system installs none, so it makes no drawer; tests
// install one to watch what the writer asks of its drawers.
using VideoTextDrawerFactory = std::unique_ptr<IVideoTextDrawer> (*)();
void SetVideoTextDrawerFactory(VideoTextDrawerFactory factory);
std::unique_ptr<IVideoTextDrawer> CreateVideoTextDrawer();

class CVideoTextWriter {
 public:
  CVideoTextWriter() = default;
  virtual ~CVideoTextWriter();
  CVideoTextWriter(const CVideoTextWriter&) = delete;
  CVideoTextWriter& operator=(const CVideoTextWriter&) = delete;

  // A text sets or adds the item; null removes it.
  void SetText(int32_t index, const wchar_t* text, uint32_t colour, int32_t x, int32_t y, float scale);
  void SetText(const wchar_t* text, uint32_t colour, int32_t x, int32_t y, float scale) {
    SetText(0, text, colour, x, y, scale);
  }
  void Clear();
  void SetFormat(const BITMAPINFOHEADER& format);
  // Every drawer in index order.
  void Draw(uint8_t* picture, int width);
  // Each drawer with size = its scale x size (truncated for the integer size).
  void DrawScaled(uint8_t* picture, int stride, int32_t placeA, int32_t placeB, int32_t size);
  int GetCount();

 private:
  struct Item {
    std::unique_ptr<IVideoTextDrawer> drawer;  // may be none
    float scale = 1.0f;
  };

  WBASELIB::WLock m_lock;
  std::map<int32_t, Item> m_items;  // guarded by m_lock
  BITMAPINFOHEADER m_format{};      // guarded by m_lock
};

}  // namespace WVideo
