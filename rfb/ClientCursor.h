#pragma once
// A viewer's drawing of the server's pointer, for pictures that do not hold it: the shape
// from the cursor pseudo-encoding at the position the server last sent. Draw puts it over
// the frame buffer and keeps what it covered; Erase puts that back before more is decoded.
#include <cstdint>
#include <vector>

#include "rfb/PixelBuffer.h"
#include "rfb/Rect.h"

namespace rfb {

class ClientCursor {
 public:
  // data: width x height pixels of bytesPerPixel bytes; mask: (width + 7) / 8 bytes a row.
  void SetShape(int width, int height, const Point& hotspot, const void* data, const void* mask, int bytesPerPixel);
  void SetPosition(const Point& pos);
  bool HasShape() const { return m_hasShape; }
  bool HasPosition() const { return m_hasPosition; }
  Point Position() const { return m_pos; }
  void Draw(FullFramePixelBuffer* fb);
  void Erase(FullFramePixelBuffer* fb);

 private:
  int m_width = 0, m_height = 0, m_bytesPerPixel = 0;
  Point m_hotspot, m_pos;
  bool m_hasShape = false, m_hasPosition = false;
  std::vector<uint8_t> m_pixels, m_mask, m_under;
  Rect m_underRect;
};

}  // namespace rfb
